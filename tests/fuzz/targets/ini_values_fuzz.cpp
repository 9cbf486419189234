// The settings files: the check that decides whether a file is INI text at all, and the
// reading of whole numbers from values.
#include "frame/settings.h"
#include "frame/strings.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)vtl::LooksLikeIniText(fuzz::Bytes(data, size));
  const std::wstring value = fuzz::Units(data, size);
  long long v = 0;
  if (vtl::TryParseInt64(value, v)) {
    // A number read back is the number written.
    long long back = 0;
    FUZZ_EXPECT(vtl::TryParseInt64(vtl::ToWString(v), back) && back == v);
    FUZZ_EXPECT(!vtl::Trim(value).empty());
  }
  return 0;
}
