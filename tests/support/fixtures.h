#pragma once
// Small helpers that build fixtures on the real file system of the test prefix.
#include <cstdint>
#include <string>
#include <string_view>

#include <windows.h>

#include "frame/door_registry.h"
#include "frame/journal.h"
#include "frame/tables.h"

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

// A key of its own under HKCU\Software, deleted with everything below it at the end.
class TestRegKey {
public:
  // firstLevel: right below the hive root instead of below "Software".
  explicit TestRegKey(bool firstLevel = false);
  ~TestRegKey();
  TestRegKey(const TestRegKey&) = delete;
  TestRegKey& operator=(const TestRegKey&) = delete;
  const std::wstring& path() const { return path_; }  // below HKEY_CURRENT_USER
  std::wstring operator/(std::wstring_view rel) const { return path_ + L"\\" + std::wstring(rel); }

private:
  std::wstring path_;
};

// Creates the key (and its parents) under the root and sets one value.
void SetRegValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD type,
                 const void* data, size_t bytes);
void SetRegString(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& text,
                  DWORD type = REG_SZ);
bool RegKeyExists(HKEY root, const std::wstring& key);
bool RegValueExists(HKEY root, const std::wstring& key, const std::wstring& name);
// Every key below root\key with its values (type and data bytes), sorted by name, as one
// text: two trees are equal when their dumps are. Empty when the key does not exist.
std::wstring RegistryDump(HKEY root, const std::wstring& key);

// Values with exactly the bytes given (NtSetValueKey): RegSetValueExW may add a terminator
// to a string value that has none. Throws when the value does not read back exactly.
void SetExactRegValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD type,
                      const std::string& bytes);
std::string ReadExactRegValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD* type = nullptr);

// A table store of its own holding the record of registry backups, and a backups folder.
class TestRegBackups {
public:
  TestRegBackups();
  door::RegOptions Options(door::RegSource source = door::RegSource::RegistryCleaner);
  door::RegBackupBook& book() { return book_; }
  Table& table() { return store_.RegistryBackups(); }
  std::wstring folder() const { return dir_ / L"Registry"; }
  // The .reg files of the folder.
  size_t FileCount() const;

private:
  TempDir dir_;
  TableStore store_;
  door::RegBackupBook book_;
};

// A change journal on a table store of its own, its registry backups in its own folder.
class TestJournal {
public:
  TestJournal();
  journal::ChangeJournal& journal() { return journal_; }
  TableStore& store() { return store_; }
  // The newest record's id (0: none).
  long long LastId();

private:
  TempDir dir_;
  TableStore store_;
  journal::ChangeJournal journal_;
};

// A Unix symbolic link made with the host's own "ln -s", as a user's files may hold one
// under Wine: at link (a Windows path inside the test prefix's drives or temp folder) to
// target. Removed with "rm" when the object ends, never through Windows (which would
// delete the target). made() is false on Windows, where there is no host to ask.
class UnixLink {
public:
  UnixLink(const std::wstring& target, const std::wstring& link);
  ~UnixLink();
  UnixLink(const UnixLink&) = delete;
  UnixLink& operator=(const UnixLink&) = delete;
  bool made() const { return made_; }

private:
  std::wstring link_;
  std::string unixLink_;
  bool made_ = false;
};

}  // namespace vtl::test
