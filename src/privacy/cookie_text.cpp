#include "privacy/cookie_text.h"

#include <windows.h>

#include "frame/strings.h"

namespace vtl {

namespace {

// Text lines the way the cookie files are written: CR LF, LF or CR ends a line, and a
// break at the very end does not start another one.
std::vector<std::wstring> TextLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'\r' && text[i] != L'\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

std::vector<std::wstring> CookieTextLines(std::string_view bytes) {
  return TextLines(CodePageToWide(bytes, CP_ACP));
}

}  // namespace vtl
