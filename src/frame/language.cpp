// The parse and the lookups: no file access, so the same code is fuzzed natively.
#include "frame/language.h"

#include <windows.h>

#include "frame/strings.h"

namespace vtl {

// A UTF-16 little-endian BOM (FF FE) is checked first; units after it are built low byte first and
// an odd trailing byte is dropped, so 5 bytes give (5 - 2) / 2 = 1 unit. Otherwise a UTF-8 BOM is
// stripped and the rest read as UTF-8 when valid, else in the ANSI code page.
std::wstring TLanguage::DecodeText(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::wstring out((bytes.size() - 2) / 2, L'\0');
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                    (static_cast<unsigned char>(bytes[3 + 2 * i]) << 8));
    return out;
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (IsValidUtf8(bytes)) return Utf8ToWide(bytes);
  return CodePageToWide(bytes, CP_ACP);
}

// Lines break at each CR or LF alone, so CR LF leaves an empty line that is skipped; looping while
// pos <= size still reads a last line with no break. Key lines before any section are dropped.
void TLanguage::LoadFromBytes(std::string_view bytes) {
  sections_.clear();
  loaded_ = true;
  const std::wstring text = DecodeText(bytes);
  Keys* current = nullptr;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find_first_of(L"\r\n", pos);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring line = Trim(std::wstring_view(text).substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == L';') continue;
    if (line.front() == L'[' && line.back() == L']') {
      // The first section of a name wins, as do the first key of a name within it.
      auto [it, inserted] = sections_.try_emplace(ToLower(Trim(line.substr(1, line.size() - 2))));
      // A repeated section sets current to null, so its keys are dropped rather than merged.
      current = inserted ? &it->second : nullptr;
      continue;
    }
    const size_t eq = line.find(L'=');
    if (current == nullptr || eq == std::wstring::npos) continue;
    // Only the key is trimmed again; the value keeps the spaces after the equal sign, so Caption =
    // Hi stores caption with the value " Hi".
    current->try_emplace(ToLower(Trim(line.substr(0, eq))), line.substr(eq + 1));
  }
}

const TLanguage::Keys* TLanguage::FindSection(std::wstring_view section) const {
  if (!loaded_) return nullptr;
  auto it = sections_.find(ToLower(section));
  return it == sections_.end() ? nullptr : &it->second;
}

bool TLanguage::HasSection(std::wstring_view section) const {
  return FindSection(section) != nullptr;
}

std::wstring TLanguage::GetText(std::wstring_view section, std::wstring_view key) const {
  if (const Keys* keys = FindSection(section)) {
    auto it = keys->find(ToLower(key));
    if (it != keys->end()) return it->second;
  }
  // A miss returns the section name, not the key.
  return std::wstring(section);
}

std::wstring TLanguage::GetMessage(std::wstring_view key) const {
  if (!loaded_) return {};
  if (const Keys* keys = FindSection(L"Messages")) {
    auto it = keys->find(ToLower(key));
    if (it != keys->end()) return it->second;
  }
  return std::wstring(key);
}

std::optional<std::wstring> TLanguage::LabelCaption(std::wstring_view name) const {
  if (!loaded_ || !HasSection(name)) return std::nullopt;
  std::wstring text = GetText(name, L"Caption");
  std::wstring out;
  out.reserve(text.size() + 4);
  // Win32 static controls and buttons break lines on CR LF.
  for (wchar_t c : text) {
    if (c == L'|') out += L"\r\n";
    else out += c;
  }
  return out;
}

// Only a missing file or an empty name gives nothing; a missing section still yields text, the
// name itself through GetText.
std::optional<std::wstring> TLanguage::ButtonCaption(std::wstring_view name) const {
  if (!loaded_ || name.empty()) return std::nullopt;
  return GetText(name, L"Caption");
}

}  // namespace vtl
