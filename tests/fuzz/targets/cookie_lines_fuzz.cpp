// A cookie file's text in lines: no line keeps a line break.
#include "fuzz_input.h"
#include "privacy/cookie_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto lines = vtl::CookieTextLines(fuzz::Bytes(data, size));
  FUZZ_EXPECT(lines.size() <= size);
  for (const std::wstring& l : lines) FUZZ_EXPECT(l.find_first_of(L"\r\n") == std::wstring::npos);
  return 0;
}
