#include "frame/inifile.h"

#include <windows.h>

#include <limits>
#include <vector>

#include "frame/strings.h"
#include "frame/win/handles.h"

namespace vtl {

namespace {

// Creates the file with a UTF-16 byte-order mark when it does not exist. The profile
// functions keep writing a file in the encoding they find it in, and an ANSI file would
// turn characters outside the code page (account names, folder paths) into "?".
void StartAsUnicode(const std::wstring& path) {
  win::FileHandle f(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return;  // exists already, or the folder is missing: the write itself reports
  static const BYTE bom[2] = {0xFF, 0xFE};
  DWORD done = 0;
  ::WriteFile(f.get(), bom, sizeof bom, &done, nullptr);
}

int IntegerOr(const std::wstring& text, int def) {
  long long v = 0;
  if (!TryParseInt64(text, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    return def;
  return static_cast<int>(v);
}

}  // namespace

const std::wstring* IniSection::Find(std::wstring_view key) const {
  for (const auto& [k, v] : entries_)
    if (EqualsNoCase(k, key)) return &v;
  return nullptr;
}

std::wstring IniSection::ReadString(std::wstring_view key, std::wstring_view def) const {
  const std::wstring* v = Find(key);
  return v ? *v : std::wstring(def);
}

int IniSection::ReadInteger(std::wstring_view key, int def) const {
  return IntegerOr(ReadString(key, L""), def);
}

bool IniSection::ReadBool(std::wstring_view key, bool def) const { return ReadInteger(key, def ? 1 : 0) != 0; }

IniSection IniFile::ReadSection(std::wstring_view section) const {
  const std::wstring s(section);
  std::vector<wchar_t> buf(4096);
  DWORD n = 0;
  for (;;) {
    n = ::GetPrivateProfileSectionW(s.c_str(), buf.data(), static_cast<DWORD>(buf.size()), path_.c_str());
    // Too small a buffer is answered with its size less two.
    if (n + 2 < buf.size() || buf.size() >= (1u << 26)) break;
    buf.resize(buf.size() * 4);
  }
  IniSection out;
  for (size_t pos = 0; pos < n && buf[pos];) {
    const std::wstring_view line(&buf[pos]);
    pos += line.size() + 1;
    const size_t eq = line.find(L'=');
    if (eq == std::wstring_view::npos) continue;
    std::wstring key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    // As the single-key reader does: a value in matching quotes is read without them.
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    if (!out.Find(key)) out.entries_.emplace_back(std::move(key), std::move(value));
  }
  return out;
}

std::wstring IniFile::ReadString(std::wstring_view section, std::wstring_view key,
                                 std::wstring_view def) const {
  const std::wstring s(section), k(key), d(def);
  std::vector<wchar_t> buf(256);
  for (;;) {
    const DWORD n = ::GetPrivateProfileStringW(s.c_str(), k.c_str(), d.c_str(), buf.data(),
                                               static_cast<DWORD>(buf.size()), path_.c_str());
    // A value that fills the buffer may have been cut; try again with room to spare.
    if (n + 1 < buf.size() || buf.size() >= (1u << 24)) return std::wstring(buf.data(), n);
    buf.resize(buf.size() * 4);
  }
}

int IniFile::ReadInteger(std::wstring_view section, std::wstring_view key, int def) const {
  return IntegerOr(ReadString(section, key, L""), def);
}

long long IniFile::ReadInt64(std::wstring_view section, std::wstring_view key,
                             long long def) const {
  long long v = 0;
  return TryParseInt64(ReadString(section, key, L""), v) ? v : def;
}

bool IniFile::ReadBool(std::wstring_view section, std::wstring_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::WriteString(std::wstring_view section, std::wstring_view key,
                          std::wstring_view value) const {
  // A line break inside a value would end it there and turn the rest into keys or
  // sections of their own; such a value is refused rather than stored damaged.
  if (value.find_first_of(L"\r\n") != std::wstring_view::npos) return false;
  StartAsUnicode(path_);
  const std::wstring s(section), k(key), v(value);
  return ::WritePrivateProfileStringW(s.c_str(), k.c_str(), v.c_str(), path_.c_str()) != FALSE;
}

bool IniFile::WriteInteger(std::wstring_view section, std::wstring_view key, int value) const {
  return WriteString(section, key, ToWString(value));
}

bool IniFile::WriteInt64(std::wstring_view section, std::wstring_view key,
                         long long value) const {
  return WriteString(section, key, ToWString(value));
}

bool IniFile::WriteBool(std::wstring_view section, std::wstring_view key, bool value) const {
  return WriteString(section, key, value ? L"1" : L"0");
}

}  // namespace vtl
