// The backup list member: lines, never an empty one, never one holding a line break.
#include "backup/archive_read.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto lines = vtl::ParseBackupList(std::string(fuzz::Bytes(data, size)));
  for (const std::wstring& l : lines) {
    FUZZ_EXPECT(!l.empty());
    FUZZ_EXPECT(l.find(L'\n') == std::wstring::npos);
  }
  return 0;
}
