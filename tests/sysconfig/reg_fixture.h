#pragma once
// A registry key of the test's own under HKEY_CURRENT_USER\Software\VantrelTest, removed
// with everything below it when the object ends.
#include <windows.h>

#include <string>

#include "sysconfig/sysreg.h"

namespace vtl::test {

class TestKey {
public:
  explicit TestKey(const std::wstring& name) : path_(L"Software\\VantrelTest\\" + name) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    HKEY k = nullptr;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    key_ = k;
  }
  ~TestKey() {
    ::RegCloseKey(key_);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  }
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;

  HKEY get() const { return key_; }
  const std::wstring& path() const { return path_; }
  RegPlace Place(const std::wstring& sub = {}) const {
    return {HKEY_CURRENT_USER, sub.empty() ? path_ : path_ + L"\\" + sub, 0};
  }
  // Makes a subkey (and its parents) and returns it open for every access.
  win::RegKey Make(const std::wstring& sub) const { return OpenKey(Place(sub), KEY_ALL_ACCESS, true); }

private:
  std::wstring path_;
  HKEY key_ = nullptr;
};

}  // namespace vtl::test
