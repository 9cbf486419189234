#pragma once
// Fixtures for the recycle store: folders at the root of the extra drives of the test
// prefix, a guard that gives a drive's "Vantrel Recycled" back as it found it, a table
// store of our own, and a clock the tests set.
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "frame/tables.h"
#include "support/fixtures.h"

namespace vtl::test {

// A fresh folder at the root of a drive (no trailing backslash), removed with its content
// at the end.
class DriveDir {
public:
  explicit DriveDir(wchar_t drive);
  ~DriveDir();
  DriveDir(const DriveDir&) = delete;
  DriveDir& operator=(const DriveDir&) = delete;
  const std::wstring& path() const { return path_; }
  std::wstring operator/(std::wstring_view rel) const { return path_ + L"\\" + std::wstring(rel); }

private:
  std::wstring path_;
};

// Notes what the recycle store of a drive holds and, at the end, removes every entry that
// arrived since, and the folder itself when it was not there before.
class StoreGuard {
public:
  explicit StoreGuard(wchar_t drive);
  ~StoreGuard();
  StoreGuard(const StoreGuard&) = delete;
  StoreGuard& operator=(const StoreGuard&) = delete;
  const std::wstring& folder() const { return folder_; }  // with a trailing backslash
  // Names in the store that were not there when the guard began.
  std::vector<std::wstring> NewEntries() const;

private:
  std::wstring folder_;
  bool existed_ = false;
  std::set<std::wstring> before_;
};

// A table store in a temp folder: the restore table every test works on.
class TestTables {
public:
  TestTables();
  // With damagedRecycle, the recycle database file holds bytes that are no database, so
  // the restore table refuses every write.
  explicit TestTables(bool damagedRecycle);
  Table& Recovery() { return store_.RecoveryFiles(); }
  TableStore& Store() { return store_; }
  const std::wstring& RecycleFile() const { return store_.RecycleFile(); }

private:
  TempDir dir_;
  TableStore store_;
};

SYSTEMTIME At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
              int ms = 0);

// A file held open without any sharing, as a program that is using it does.
class LockedFile {
public:
  explicit LockedFile(const std::wstring& path);
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }

private:
  HANDLE h_;
};

}  // namespace vtl::test
