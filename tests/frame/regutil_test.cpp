/*
 * Checks DeleteAllValues on a test key under HKCU. It must remove every value of the key and leave
 * subkeys and their values alone. The removed values must first be saved to a single backup that
 * is recorded in the backup book. A key that does not exist must not be created.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "frame/regutil.h"
#include "frame/win/handles.h"
#include "support/fixtures.h"

using namespace vtl;

namespace {

// A key of its own under HKCU\Software, removed with everything below it at the end.
class RegistryKey : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id in the name keeps concurrent test runs out of each other's keys.
    base = L"Software\\VantrelTest_" + std::to_wstring(::GetCurrentProcessId());
    path = base + L"\\Values";
  }
  // Removes the base key and everything below it, including Values and Sub.
  void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, base.c_str()); }

  // Opens the key, or creates it if it is missing; the returned RegKey owns the handle.
  win::RegKey Create(const std::wstring& sub) {
    win::RegKey key;
    EXPECT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    return key;
  }
  static void SetString(HKEY key, const wchar_t* name, const std::wstring& value) {
    ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  static DWORD ValueCount(HKEY key) {
    DWORD values = 0;
    ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                       nullptr, nullptr, nullptr, nullptr);
    return values;
  }
  static bool Exists(const std::wstring& sub) {
    win::RegKey key;
    return ::RegOpenKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, KEY_READ, key.put()) ==
           ERROR_SUCCESS;
  }

  std::wstring base, path;
  // Records the backups DeleteAllValues makes, so the test can count the files and read the book.
  test::TestRegBackups backups;
};

}  // namespace

TEST_F(RegistryKey, DeletesEveryValueButNoSubKey) {
  {
    // The enclosing block closes both handles before DeleteAllValues runs.
    win::RegKey key = Create(path);
    SetString(key.get(), nullptr, L"default");
    SetString(key.get(), L"a", L"1");
    DWORD number = 5;
    ::RegSetValueExW(key.get(), L"b", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                     sizeof(number));
    for (int i = 0; i < 40; ++i)  // enough to go wrong if deleting shifted the listing
      SetString(key.get(), (L"value " + std::to_wstring(i)).c_str(), std::wstring(i, L'x'));
    // A 300-character value name.
    SetString(key.get(), std::wstring(300, L'n').c_str(), L"a long name");
    win::RegKey sub = Create(path + L"\\Sub");
    SetString(sub.get(), L"c", L"kept");
  }

  const door::RegResult r = DeleteAllValues(HKEY_CURRENT_USER, path, backups.Options(door::RegSource::PrivacyCleaner));
  // 44 outcomes: the default value, "a", "b", the 40 numbered values and the long name.
  EXPECT_EQ(r.outcomes.size(), 44u);
  for (const door::Outcome& o : r.outcomes) EXPECT_TRUE(o.Done());

  // Create reopens the existing key here, after the deletion.
  win::RegKey key = Create(path);
  EXPECT_EQ(ValueCount(key.get()), 0u);
  // Everything that went was saved to one recorded backup first.
  EXPECT_EQ(backups.FileCount(), 1u);
  ASSERT_EQ(backups.book().Records().size(), 1u);
  EXPECT_EQ(backups.book().Records()[0].file, r.backupFile);
  EXPECT_EQ(backups.book().Records()[0].source, door::RegSource::PrivacyCleaner);
  win::RegKey sub = Create(path + L"\\Sub");
  // The subkey still holds its one value.
  EXPECT_EQ(ValueCount(sub.get()), 1u);
}

TEST_F(RegistryKey, MissingKeyIsNotCreated) {
  const door::RegResult r = DeleteAllValues(HKEY_CURRENT_USER, path, backups.Options());
  // Done overall with no outcomes, no backup file, and neither Values nor its parent created.
  EXPECT_TRUE(r.overall.Done());
  EXPECT_TRUE(r.outcomes.empty());
  EXPECT_EQ(backups.FileCount(), 0u);
  EXPECT_FALSE(Exists(path));
  EXPECT_FALSE(Exists(base));
}
