/*
 * Small wrappers over the Win32 registry and a few system calls for the tweak pages. OpenKey
 * applies a RegPlace's view flag to every open or create. The readers fetch a value whole through
 * QueryRaw and then check its type, returning nothing on a missing value or the wrong type. The
 * writers and enumerators return false or an empty list when given a null key.
 */
#include "sysconfig/sysreg.h"

#include "frame/door_registry.h"

namespace vtl {

win::RegKey OpenKey(const RegPlace& place, REGSAM access, bool create) {
  win::RegKey key;
  // The view bits, such as KEY_WOW64_32KEY, are added to the requested access, so a place of the
  // 32-bit view opens there.
  const REGSAM sam = access | place.view;
  // Create makes a missing key. On failure of either call the key stays empty, and callers test
  // it.
  if (create)
    ::RegCreateKeyExW(place.root, place.path.c_str(), 0, nullptr, 0, sam, nullptr, key.put(), nullptr);
  else
    ::RegOpenKeyExW(place.root, place.path.c_str(), 0, sam, key.put());
  return key;
}

namespace {

// Reads any value whole, growing the buffer as the value asks.
bool QueryRaw(HKEY key, const std::wstring& name, DWORD& type, std::vector<BYTE>& data) {
  DWORD size = 0;
  // The first call asks only for the size; a missing value fails here.
  if (::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  for (int attempt = 0; attempt < 4; ++attempt) {
    // The buffer is one character larger than asked, and is then cut to the bytes actually
    // returned.
    data.assign(size + sizeof(wchar_t), 0);
    DWORD got = size;
    LONG rc = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &got);
    if (rc == ERROR_SUCCESS) {
      data.resize(got);
      return true;
    }
    // Only a value that grew between the calls is retried, with the newly reported size, for at
    // most four tries in all.
    if (rc != ERROR_MORE_DATA) return false;
    size = got;
  }
  return false;
}

}  // namespace

// A null key or an unreadable value gives nothing with wrongType false; typeOut is set only after
// a successful read.
std::optional<std::wstring> QueryString(HKEY key, const std::wstring& name, bool* wrongType, DWORD* typeOut) {
  if (wrongType) *wrongType = false;
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!key || !QueryRaw(key, name, type, data)) return std::nullopt;
  if (typeOut) *typeOut = type;
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    if (wrongType) *wrongType = true;
    return std::nullopt;
  }
  // Dividing by the character size drops an odd trailing byte.
  std::wstring s(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
  // Stored strings may or may not carry their terminator.
  while (!s.empty() && s.back() == L'\0') s.pop_back();
  return s;
}

std::optional<DWORD> QueryDword(HKEY key, const std::wstring& name, bool* wrongType) {
  if (wrongType) *wrongType = false;
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!key || !QueryRaw(key, name, type, data)) return std::nullopt;
  // A REG_DWORD whose data is not exactly four bytes also counts as the wrong type.
  if (type != REG_DWORD || data.size() != sizeof(DWORD)) {
    if (wrongType) *wrongType = true;
    return std::nullopt;
  }
  DWORD v = 0;
  memcpy(&v, data.data(), sizeof v);
  return v;
}

bool ValueExists(HKEY key, const std::wstring& name) {
  return key && ::RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool SetString(HKEY key, const std::wstring& name, const std::wstring& value, DWORD type) {
  // Any other type is written as REG_SZ, and the size includes the terminator.
  if (type != REG_EXPAND_SZ) type = REG_SZ;
  return key && ::RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool SetDword(HKEY key, const std::wstring& name, DWORD value) {
  return key && ::RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                 sizeof value) == ERROR_SUCCESS;
}

bool DeleteValue(HKEY key, const std::wstring& name) {
  // The tweaks' own settings: through the registry door's form for them (no backup).
  return key && door::RemoveOwnValue(key, name).Done();
}

std::vector<std::wstring> ValueNames(HKEY key) {
  std::vector<std::wstring> out;
  if (!key) return out;
  for (DWORD i = 0;; ++i) {
    // This buffer holds the longest value name the registry allows, plus its terminator; len is
    // reset on each pass because the call overwrites it.
    wchar_t name[16384];
    DWORD len = 16384;
    LONG rc = ::RegEnumValueW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr);
    // A name that does not fit is skipped and the listing goes on; any other error ends it.
    if (rc == ERROR_NO_MORE_ITEMS || (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)) break;
    if (rc == ERROR_SUCCESS) out.emplace_back(name, len);
  }
  return out;
}

std::vector<std::wstring> SubkeyNames(HKEY key) {
  std::vector<std::wstring> out;
  if (!key) return out;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD len = 256;
    LONG rc = ::RegEnumKeyExW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr);
    // Any error, including a name too long for the 256-character buffer, ends the listing.
    if (rc != ERROR_SUCCESS) break;
    out.emplace_back(name, len);
  }
  return out;
}

std::wstring ExpandVariables(const std::wstring& text) {
  std::wstring out(text.size() + 256, L'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD n = ::ExpandEnvironmentStringsW(text.c_str(), out.data(), static_cast<DWORD>(out.size()));
    // If expansion fails, the text is returned unexpanded.
    if (n == 0) return text;
    if (n <= out.size()) {
      out.resize(n - 1);  // n counts the terminator
      return out;
    }
    // The result did not fit, and n is the size it needs, terminator included; the next try uses
    // that size.
    out.assign(n, L'\0');
  }
  return text;
}

bool HasWow64Views() {
#if defined(_WIN64)
  return true;
#else
  BOOL wow = FALSE;
  // Only a 32-bit process on 64-bit Windows reports true here; 32-bit Windows has a single view.
  return ::IsWow64Process(::GetCurrentProcess(), &wow) && wow;
#endif
}

std::wstring SystemErrorText(DWORD code) {
  wchar_t* buf = nullptr;
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring text = n ? std::wstring(buf, n) : std::wstring();
  if (buf) ::LocalFree(buf);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  // A code the system has no text for is shown as 0x followed by eight hex digits.
  if (text.empty()) {
    wchar_t number[32];
    swprintf(number, 32, L"0x%08lX", static_cast<unsigned long>(code));
    text = number;
  }
  return text;
}


}  // namespace vtl
