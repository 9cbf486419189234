// The split format: the first volume's header and the volume names.
#include <cwctype>

#include "backup/splitter.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  unsigned count = 0;
  if (vtl::ReadSplitHeader(data, size, count)) {
    uint8_t again[vtl::kSplitHeaderSize];
    vtl::MakeSplitHeader(count, again);
    unsigned back = 0;
    FUZZ_EXPECT(vtl::ReadSplitHeader(again, sizeof again, back) && back == count);
    FUZZ_EXPECT(std::equal(again, again + vtl::kSplitHeaderSize, data));
  }
  auto [a, b] = fuzz::TwoParts(data, size);
  const std::wstring name = fuzz::UnitsOf(a), folder = fuzz::UnitsOf(b);
  const unsigned k = size ? 1 + data[0] * 37u : 1;
  const std::wstring volume = vtl::VolumeName(name, k);
  // The number stands after the last dot, in at least three digits, and the name before
  // it is kept.
  const size_t dot = volume.rfind(L'.');
  FUZZ_EXPECT(dot != std::wstring::npos && volume.size() - dot - 1 >= 3);
  FUZZ_EXPECT(std::stoul(volume.substr(dot + 1)) == k);
  FUZZ_EXPECT(volume.compare(0, dot, name, 0, dot) == 0);
  const std::wstring first = vtl::FirstVolumeName(folder, name);
  FUZZ_EXPECT(first.size() >= 4 && first.compare(first.size() - 4, 4, L".spl") == 0);
  (void)vtl::ChangeFileExt(name, L".SPL");
  return 0;
}
