#pragma once
// Small helpers that build fixtures on the real file system of the test prefix.
#include <cstdint>
#include <string>
#include <string_view>

namespace vtl::test {

// A fresh folder under %TEMP%, removed with everything in it when the object ends.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::wstring& path() const { return path_; }  // no trailing backslash
  std::wstring operator/(std::wstring_view rel) const { return path_ + L"\\" + std::wstring(rel); }

private:
  std::wstring path_;
};

void WriteFile(const std::wstring& path, std::string_view bytes);  // makes parent folders
std::string ReadFile(const std::wstring& path);
bool Exists(const std::wstring& path);
void MakeDirs(const std::wstring& path);
void RemoveTree(const std::wstring& path);  // clears read-only attributes on the way
std::string RandomBytes(size_t n, uint32_t seed);

}  // namespace vtl::test
