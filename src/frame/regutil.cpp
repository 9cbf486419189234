#include "frame/regutil.h"

#include <vector>

#include "frame/win/handles.h"

namespace vtl {

void DeleteAllValues(HKEY root, const std::wstring& keyPath) {
  win::RegKey key;
  if (::RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS)
    return;
  DWORD count = 0, longest = 0;
  if (::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                         &longest, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return;
  // Names first, deletions after: deleting while enumerating shifts the indices.
  std::vector<std::wstring> names;
  std::vector<wchar_t> buf(static_cast<size_t>(longest) + 1);
  for (DWORD i = 0;;) {
    DWORD len = static_cast<DWORD>(buf.size());
    LONG rc = ::RegEnumValueW(key.get(), i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA && buf.size() < 32768) {  // a longer name came in meanwhile
      buf.resize(32768);
      continue;
    }
    if (rc != ERROR_SUCCESS) break;
    names.emplace_back(buf.data(), len);
    ++i;
  }
  for (const auto& name : names) ::RegDeleteValueW(key.get(), name.c_str());
}

}  // namespace vtl
