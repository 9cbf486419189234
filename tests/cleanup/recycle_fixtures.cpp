/*
 * Provides the fixtures for the recycle store tests. DriveDir makes a uniquely named folder at a
 * drive root and removes it with its content at the end. StoreGuard lists the names in a drive's
 * recycle folder when it is built, and on destruction deletes every name that appeared since, plus
 * the folder itself if it was absent at the start. TestTables opens a table store over its own
 * temp folder, first overwriting the recycle database with random bytes when asked. LockedFile
 * holds a file open with no sharing.
 */
#include "recycle_fixtures.h"

#include <stdexcept>

#include "cleanup/disposal.h"

namespace vtl::test {

namespace {

std::set<std::wstring> Entries(const std::wstring& folder) {
  std::set<std::wstring> names;
  WIN32_FIND_DATAW fd;
  // The folder path always ends in a backslash, so appending "*" lists its contents rather than
  // matching the folder itself.
  HANDLE h = ::FindFirstFileW((folder + L"*").c_str(), &fd);
  // A missing folder gives an empty set, so a store that does not exist yet counts as holding
  // nothing.
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = fd.cFileName;
    if (name != L"." && name != L"..") names.insert(name);
  } while (::FindNextFileW(h, &fd));
  ::FindClose(h);
  return names;
}

}  // namespace

DriveDir::DriveDir(wchar_t drive) {
  // The counter is shared by every DriveDir in the process and is joined with the process id, so
  // two folders never get the same name.
  static unsigned counter = 0;
  for (;;) {
    path_ = std::wstring(1, drive) + L":\\vtltest_recycle_" +
            std::to_wstring(::GetCurrentProcessId()) + L"_" + std::to_wstring(++counter);
    if (::CreateDirectoryW(path_.c_str(), nullptr)) break;
    // Only a name clash leads to a retry with the next counter; any other failure, such as a
    // missing drive, ends construction with an exception.
    if (::GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("drive dir");
  }
}

DriveDir::~DriveDir() { RemoveTree(path_); }

StoreGuard::StoreGuard(wchar_t drive)
    : folder_(std::wstring(1, drive) + L":\\" + std::wstring(kRecycleFolderName) + L"\\") {
  existed_ = Exists(folder_);
  before_ = Entries(folder_);
}

std::vector<std::wstring> StoreGuard::NewEntries() const {
  std::vector<std::wstring> added;
  for (const std::wstring& name : Entries(folder_))
    if (!before_.count(name)) added.push_back(name);
  return added;
}

StoreGuard::~StoreGuard() {
  for (const std::wstring& name : NewEntries()) {
    const std::wstring full = folder_ + name;
    ::SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!::DeleteFileW(full.c_str())) RemoveTree(full);
  }
  // The trailing backslash is cut for RemoveDirectoryW, which only removes the folder if it is
  // empty by now.
  if (!existed_) ::RemoveDirectoryW(folder_.substr(0, folder_.size() - 1).c_str());
}

TestTables::TestTables() : TestTables(false) {}

TestTables::TestTables(bool damagedRecycle) {
  // The damaged file must be in place before Open, so the store meets it while opening.
  if (damagedRecycle) WriteFile(dir_ / L"Recycled\\RecoveryFiles.db", RandomBytes(8192, 3));
  store_.Open({dir_ / L"Data", dir_ / L"Recycled"});
}

SYSTEMTIME At(int year, int month, int day, int hour, int minute, int second, int ms) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(year);
  t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day);
  t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute);
  t.wSecond = static_cast<WORD>(second);
  t.wMilliseconds = static_cast<WORD>(ms);
  return t;
}

// A share mode of 0 makes other opens of the file fail while the handle lives; a failed open
// leaves INVALID_HANDLE_VALUE, which ok() reports.
LockedFile::LockedFile(const std::wstring& path)
    : h_(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr)) {}

LockedFile::~LockedFile() {
  if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
}

}  // namespace vtl::test
