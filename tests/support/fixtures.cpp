/*
 * Builds and removes test fixtures on the real file system and registry: uniquely named temp
 * folders deleted recursively, whole files written and read, Unix symbolic links made and removed
 * through the host's ln and rm, scratch keys under HKEY_CURRENT_USER, values set byte for byte
 * through NtSetValueKey and then read back to check them, and a sorted text dump of a key tree so
 * two trees can be compared as strings. TempDir and TestRegKey own their folder or key and delete
 * it in their destructors, so a test must keep the object alive while it uses the path.
 * TestRegBackups and TestJournal each open a TableStore of their own inside their own TempDir when
 * they are constructed.
 */
#include "support/fixtures.h"

#include <windows.h>

#include "frame/regfile.h"
#include "frame/win/handles.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>

#include "frame/fsutil.h"

namespace vtl::test {

// Tries names until CreateDirectoryW makes a new folder. A name that is already taken only moves
// the counter on, and any other failure throws. A name looks like vtltest_1234_56789012_1 under
// the temp path, which GetTempPathW returns with a trailing backslash.
TempDir::TempDir() {
  wchar_t base[MAX_PATH + 1];
  ::GetTempPathW(MAX_PATH, base);
  // Shared by every TempDir in the process, so two folders made in the same tick by the same
  // process still get different names.
  static unsigned counter = 0;
  // Keeping only the tick count modulo 100000000 holds that part of the name to at most eight
  // digits.
  for (;;) {
    // The moment goes into the name too: Wine hands out the same process ids run after
    // run, and records a test leaves in the program's tables may name an earlier folder.
    path_ = std::wstring(base) + L"vtltest_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
            std::to_wstring(::GetTickCount64() % 100000000) + L"_" + std::to_wstring(++counter);
    if (::CreateDirectoryW(path_.c_str(), nullptr)) break;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("temp dir");
  }
}

TempDir::~TempDir() { RemoveTree(path_); }

// Creates each ancestor in turn by cutting the path at every backslash, then creates the path
// itself. Failures, including folders that already exist, are ignored. The search starts at index
// 3 to step past the drive root: for C:\a\b it creates C:\a, then C:\a\b.
void MakeDirs(const std::wstring& path) {
  size_t pos = path.find(L'\\', 3);
  while (pos != std::wstring::npos) {
    ::CreateDirectoryW(path.substr(0, pos).c_str(), nullptr);
    pos = path.find(L'\\', pos + 1);
  }
  ::CreateDirectoryW(path.c_str(), nullptr);
}

// CREATE_ALWAYS truncates a file that already exists, and the parent folders are made before the
// file is opened.
void WriteFile(const std::wstring& path, std::string_view bytes) {
  MakeDirs(path.substr(0, path.find_last_of(L'\\')));
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("create fixture file");
  DWORD done = 0;
  // WriteFile is skipped for empty data, but the file has already been created, so the result is
  // an empty file.
  if (!bytes.empty()) ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  ::CloseHandle(h);
}

// A file that cannot be opened reads as empty, the same as an empty file. Both read and write
// sharing are allowed so that a file still held open by the code under test can be read.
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
  // Trims the result to the bytes actually read, in case the file shrank after its size was taken.
  out.resize(done);
  return out;
}

// True for a folder as well as for a file.
bool Exists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Works depth first. It clears attributes so that read-only entries can be deleted, recurses into
// subfolders, deletes files, and finally removes the emptied folder itself. Every failure along
// the way is ignored.
void RemoveTree(const std::wstring& given) {
  // The exact form: a fixture may hold names ending in a dot or a space.
  const std::wstring path = LongPath(given);
  WIN32_FIND_DATAW fd;
  HANDLE h = ::FindFirstFileW((path + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = fd.cFileName;
      // Skips the dot entries; recursing into them would walk the folder itself or its parent.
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

// Runs a host program (Wine starts Unix programs too) and waits for it.
bool RunHost(const wchar_t* program, std::wstring commandLine) {
  // Returns false only when the process cannot be started. A timeout after 30 seconds and a
  // failing exit code still return true.
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // The command line is taken by value because CreateProcessW may write into the command-line
  // buffer it is given.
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
  // Polls up to 200 times at 25 ms, about five seconds in all, until the path's existence matches
  // present.
  for (int i = 0; i < 200; ++i) {
    if ((::GetFileAttributesW(LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES) == present) return true;
    ::Sleep(25);
  }
  return false;
}

// Widens each byte to a wchar_t one for one, which keeps only ASCII paths intact. The quotes keep
// a path with spaces as a single argument.
std::wstring Quoted(const std::string& unixPath) {
  return L"\"" + std::wstring(unixPath.begin(), unixPath.end()) + L"\"";
}

}  // namespace

// Maps the link's folder and the target to Unix names and stops if either comes back empty; made_
// then stays false. The leaf name is appended to the Unix folder, so folder /tmp/x and the name
// a.lnk give /tmp/x/a.lnk. made_ becomes true only once Windows can see the link.
UnixLink::UnixLink(const std::wstring& target, const std::wstring& link) : link_(link) {
  const size_t slash = link.find_last_of(L'\\');
  const std::string folder = UnixNameOf(link.substr(0, slash));
  const std::string to = UnixNameOf(target);
  if (folder.empty() || to.empty()) return;
  std::string name;
  for (wchar_t c : link.substr(slash + 1)) name += static_cast<char>(c);  // ASCII fixture names
  // Leaves out the extra slash when the folder already ends in one, as the root / does.
  unixLink_ = folder + (folder.back() == '/' ? "" : "/") + name;
  if (!RunHost(L"Z:\\bin\\ln", L"ln -s " + Quoted(to) + L" " + Quoted(unixLink_))) return;
  made_ = WaitFor(link, true);
}

// Runs rm only when a Unix path was built, then waits for the link to disappear from the Windows
// side.
UnixLink::~UnixLink() {
  if (!unixLink_.empty() && RunHost(L"Z:\\bin\\rm", L"rm -f " + Quoted(unixLink_))) WaitFor(link_, false);
}

// Deterministic: the same n and seed always give the same bytes, each one the low byte of one
// mt19937 draw.
std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (auto& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

// The name is made from the process id and a per-process counter. Any key left with the same name
// by an earlier run that had the same process id is deleted first, so the test starts from
// nothing.
TestRegKey::TestRegKey(bool firstLevel) {
  static unsigned counter = 0;
  path_ = std::wstring(firstLevel ? L"" : L"Software\\") + L"VantrelTest_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
          std::to_wstring(++counter);
  ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
}

TestRegKey::~TestRegKey() { ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str()); }

// Throws if the key cannot be created or opened or the value cannot be set; parents missing on the
// way are created by RegCreateKeyExW.
void SetRegValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD type,
                 const void* data, size_t bytes) {
  win::RegKey k;
  if (::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, k.put(), nullptr) !=
      ERROR_SUCCESS)
    throw std::runtime_error("create fixture key");
  if (::RegSetValueExW(k.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data),
                       static_cast<DWORD>(bytes)) != ERROR_SUCCESS)
    throw std::runtime_error("set fixture value");
}

void SetRegString(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& text,
                  DWORD type) {
  // The size includes the terminating null: L"ab" gives 6 bytes.
  SetRegValue(root, key, name, type, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

bool RegKeyExists(HKEY root, const std::wstring& key) {
  win::RegKey k;
  return ::RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, k.put()) == ERROR_SUCCESS;
}

bool RegValueExists(HKEY root, const std::wstring& key, const std::wstring& name) {
  win::RegKey k;
  if (::RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, k.put()) != ERROR_SUCCESS) return false;
  return ::RegQueryValueExW(k.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

namespace {
using NtSetValueKeyFn = LONG(NTAPI*)(HANDLE, void*, ULONG, ULONG, const void*, ULONG);
// Has the layout of a UNICODE_STRING: both lengths are byte counts with no terminator.
struct CountedName {
  USHORT Length, MaximumLength;
  const wchar_t* Buffer;
};
}  // namespace

void SetExactRegValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD type,
                      const std::string& bytes) {
  win::RegKey k;
  // KEY_QUERY_VALUE is not used through this handle; the read-back reopens the key.
  if (::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, k.put(),
                        nullptr) != ERROR_SUCCESS)
    throw std::runtime_error("create fixture key");
  // Looked up once per process; it is null if ntdll does not export the function, and that case
  // throws below.
  static const auto set = reinterpret_cast<NtSetValueKeyFn>(
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtSetValueKey"));
  // The lengths are byte counts stored in USHORT fields, twice the name's character count.
  const CountedName n{static_cast<USHORT>(name.size() * 2), static_cast<USHORT>(name.size() * 2), name.c_str()};
  // Empty data still passes a valid pointer, together with a length of 0.
  static const char nothing = 0;
  // A negative NTSTATUS means failure.
  if (!set || set(k.get(), const_cast<CountedName*>(&n), 0, type, bytes.empty() ? &nothing : bytes.data(),
                  static_cast<ULONG>(bytes.size())) < 0)
    throw std::runtime_error("set exact fixture value");
  DWORD got = 0;
  // Reads the value back and requires both the bytes and the type to match what was asked for.
  if (ReadExactRegValue(root, key, name, &got) != bytes || got != type)
    throw std::runtime_error("fixture value did not read back exactly");
}

// Returns marker strings rather than an empty string, so a missing key or value never compares
// equal to an empty value.
std::string ReadExactRegValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD* type) {
  win::RegKey k;
  if (::RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE, k.put()) != ERROR_SUCCESS) return "<no key>";
  DWORD t = 0;
  std::vector<BYTE> data;
  if (!ReadRegValue(k.get(), name, t, data)) return "<no value>";
  if (type) *type = t;
  return std::string(data.begin(), data.end());
}

TestRegBackups::TestRegBackups() : book_(store_.RegistryBackups()) {
  store_.Open({dir_ / L"Data", dir_ / L"Recycled"});
}

// Ties the options to this fixture's book and backups folder; the last field is left default.
door::RegOptions TestRegBackups::Options(door::RegSource source) {
  return door::RegOptions{source, &book_, folder(), {}};
}

// The session is named test, and registry backups go to the Registry folder inside this fixture's
// own folder.
TestJournal::TestJournal() : journal_(store_, journal::NewSession(L"test")) {
  store_.Open({dir_ / L"Data", dir_ / L"Recycled"});
  journal_.SetRegistryBackupFolder(dir_ / L"Registry");
}

// Takes the id of the last entry in the order Entries() returns them, and 0 when there are none.
long long TestJournal::LastId() {
  const std::vector<journal::Entry> all = journal_.Entries();
  return all.empty() ? 0 : all.back().id;
}

// Counts the *.reg matches, and returns 0 when the folder is missing or holds none.
size_t TestRegBackups::FileCount() const {
  size_t n = 0;
  WIN32_FIND_DATAW fd;
  HANDLE h = ::FindFirstFileW((folder() + L"\\*.reg").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return 0;
  do ++n;
  while (::FindNextFileW(h, &fd));
  ::FindClose(h);
  return n;
}

// Collects the tree through RegBackup, then sorts the keys by path and each key's values by name,
// and prints a bracketed line per key and an indented line per value with its name, type and data.
std::wstring RegistryDump(HKEY root, const std::wstring& key) {
  RegBackup tree;
  if (!tree.AddKey(root, key)) return {};
  auto keys = tree.Keys();
  auto lower = [](std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(::towlower(c));
    return s;
  };
  // Sorts case-insensitively, as registry names are matched.
  std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) { return lower(a.path) < lower(b.path); });
  std::wstring out;
  for (auto& k : keys) {
    std::sort(k.values.begin(), k.values.end(),
              [&](const auto& a, const auto& b) { return lower(a.name) < lower(b.name); });
    out += L"[" + k.path + L"]\n";
    for (const auto& v : k.values) {
      out += L"  " + v.name + L" type " + std::to_wstring(v.type) + L":";
      // Long data as its size and a hash, so a failing comparison stays readable.
      wchar_t hex[40];
      // Data over 48 bytes is shown as its size and a 64-bit FNV-1a hash, for example 49 bytes #,
      // then 16 hex digits.
      if (v.data.size() > 48) {
        unsigned long long h = 1469598103934665603ull;
        for (BYTE b : v.data) h = (h ^ b) * 1099511628211ull;
        std::swprintf(hex, 40, L"%zu bytes #%016llx", v.data.size(), h);
        out += hex;
      } else {
        for (BYTE b : v.data) {
          // A buffer of 4 holds two hex digits and the terminating null.
          std::swprintf(hex, 4, L"%02x", b);
          out += hex;
        }
      }
      out += L"\n";
    }
  }
  return out;
}

}  // namespace vtl::test
