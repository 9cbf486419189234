// The report page's text: escaping and filling the template, without file access (also
// fuzzed natively).
#include "backup/report.h"

#include "frame/strings.h"

namespace vtl {

std::wstring HtmlEscape(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'"': out += L"&quot;"; break;
      case L'\'': out += L"&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::wstring FillTemplate(std::wstring_view page, const std::vector<std::wstring>& values) {
  std::wstring out;
  size_t from = 0;
  for (const std::wstring& v : values) {
    const size_t at = page.find(L"%s", from);
    if (at == std::wstring_view::npos) break;
    out.append(page.substr(from, at - from));
    out += v;
    from = at + 2;
  }
  out.append(page.substr(from));
  return out;
}

std::string FillTemplateBytes(std::string bytes, const std::vector<std::wstring>& values) {
  // The template is UTF-8, as is the page written from it.
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  return WideToUtf8(FillTemplate(Utf8ToWide(bytes), values));
}

}  // namespace vtl
