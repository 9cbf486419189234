// The .reg importer's parse: a file is taken whole or not at all, and what it takes names
// only the registry's roots.
#include <vector>

#include "frame/regfile.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  std::vector<vtl::RegFileKey> keys;
  int line = 0;
  vtl::RegImportResult r = vtl::ParseRegBytes(bytes, keys, &line);
  if (r != vtl::RegImportResult::Ok) {
    FUZZ_EXPECT(keys.empty());
  } else {
    for (const auto& k : keys) FUZZ_EXPECT(vtl::RegRootFromName(k.path.substr(0, k.path.find(L'\\'))) != nullptr);
  }
  // The same text behind the header, so the fuzzer need not find the header itself.
  std::wstring text = std::wstring(vtl::kRegFileHeader) + L"\r\n" + fuzz::Units(data, size);
  r = vtl::ParseRegText(text, keys, &line);
  if (r != vtl::RegImportResult::Ok) FUZZ_EXPECT(keys.empty() && line >= 1);
  return 0;
}
