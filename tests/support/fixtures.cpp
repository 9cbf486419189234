#include "support/fixtures.h"

#include <windows.h>

#include <random>
#include <stdexcept>

#include "frame/fsutil.h"

namespace vtl::test {

TempDir::TempDir() {
  wchar_t base[MAX_PATH + 1];
  ::GetTempPathW(MAX_PATH, base);
  static unsigned counter = 0;
  for (;;) {
    path_ = std::wstring(base) + L"vtltest_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
            std::to_wstring(++counter);
    if (::CreateDirectoryW(path_.c_str(), nullptr)) break;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("temp dir");
  }
}

TempDir::~TempDir() { RemoveTree(path_); }

void MakeDirs(const std::wstring& path) {
  size_t pos = path.find(L'\\', 3);
  while (pos != std::wstring::npos) {
    ::CreateDirectoryW(path.substr(0, pos).c_str(), nullptr);
    pos = path.find(L'\\', pos + 1);
  }
  ::CreateDirectoryW(path.c_str(), nullptr);
}

void WriteFile(const std::wstring& path, std::string_view bytes) {
  MakeDirs(path.substr(0, path.find_last_of(L'\\')));
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("create fixture file");
  DWORD done = 0;
  if (!bytes.empty()) ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  ::CloseHandle(h);
}

std::string ReadFile(const std::wstring& path) {
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  LARGE_INTEGER size{};
  ::GetFileSizeEx(h, &size);
  std::string out(static_cast<size_t>(size.QuadPart), '\0');
  DWORD done = 0;
  if (!out.empty()) ::ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &done, nullptr);
  ::CloseHandle(h);
  out.resize(done);
  return out;
}

bool Exists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void RemoveTree(const std::wstring& given) {
  // The exact form: a fixture may hold names ending in a dot or a space.
  const std::wstring path = LongPath(given);
  WIN32_FIND_DATAW fd;
  HANDLE h = ::FindFirstFileW((path + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring full = path + L"\\" + name;
      ::SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(full);
      else ::DeleteFileW(full.c_str());
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
  }
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  ::RemoveDirectoryW(path.c_str());
}

namespace {

using UnixNameFn = char*(CDECL*)(const wchar_t*);

std::string UnixName(const std::wstring& path) {
  const auto fn = reinterpret_cast<UnixNameFn>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!fn) return {};
  char* name = fn(path.c_str());
  if (!name) return {};
  std::string out(name);
  ::HeapFree(::GetProcessHeap(), 0, name);
  return out;
}

// Runs a host program (Wine starts Unix programs too) and waits for it.
bool RunHost(const wchar_t* program, std::wstring commandLine) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi))
    return false;
  ::WaitForSingleObject(pi.hProcess, 30000);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return true;
}

// Wine does not wait for a host program: the test waits for its effect instead.
bool WaitFor(const std::wstring& path, bool present) {
  for (int i = 0; i < 200; ++i) {
    if ((::GetFileAttributesW(LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES) == present) return true;
    ::Sleep(25);
  }
  return false;
}

std::wstring Quoted(const std::string& unixPath) {
  return L"\"" + std::wstring(unixPath.begin(), unixPath.end()) + L"\"";
}

}  // namespace

UnixLink::UnixLink(const std::wstring& target, const std::wstring& link) : link_(link) {
  const size_t slash = link.find_last_of(L'\\');
  const std::string folder = UnixName(link.substr(0, slash));
  const std::string to = UnixName(target);
  if (folder.empty() || to.empty()) return;
  std::string name;
  for (wchar_t c : link.substr(slash + 1)) name += static_cast<char>(c);  // ASCII fixture names
  unixLink_ = folder + (folder.back() == '/' ? "" : "/") + name;
  if (!RunHost(L"Z:\\bin\\ln", L"ln -s " + Quoted(to) + L" " + Quoted(unixLink_))) return;
  made_ = WaitFor(link, true);
}

UnixLink::~UnixLink() {
  if (!unixLink_.empty() && RunHost(L"Z:\\bin\\rm", L"rm -f " + Quoted(unixLink_))) WaitFor(link_, false);
}

std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (auto& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

}  // namespace vtl::test
