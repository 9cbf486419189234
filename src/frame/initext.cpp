// Whether a settings file's bytes are INI text at all; no file access, so this check of
// outside bytes is fuzzed natively.
#include "frame/language.h"
#include "frame/settings.h"

namespace vtl {

bool LooksLikeIniText(std::string_view bytes) {
  const std::wstring text = TLanguage::DecodeText(bytes);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of(L"\r\n", pos);
    if (end == std::wstring::npos) end = text.size();
    std::wstring_view line = std::wstring_view(text).substr(pos, end - pos);
    pos = end + 1;
    for (wchar_t c : line)
      if (c < 0x20 && c != L'\t') return false;
    while (!line.empty() && (line.front() == L' ' || line.front() == L'\t' || line.front() == 0xFEFF))
      line.remove_prefix(1);
    while (!line.empty() && (line.back() == L' ' || line.back() == L'\t')) line.remove_suffix(1);
    if (line.empty() || line.front() == L';' || line.front() == L'#') continue;
    if (line.front() == L'[' && line.back() == L']') continue;
    if (line.find(L'=') == std::wstring_view::npos) return false;
  }
  return true;
}

}  // namespace vtl
