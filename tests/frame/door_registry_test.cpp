// The registry half of the removal door: its rules, its recorded backups, and backups that
// give back every byte, on keys of the test's own under HKCU.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "frame/door_registry.h"
#include "frame/regfile.h"
#include "frame/strings.h"
#include "frame/tables.h"
#include "support/fixtures.h"

using namespace vtl;
using namespace vtl::test;
using door::Refusal;
using door::RegItem;

namespace {

std::string Utf8(const std::wstring& s) { return WideToUtf8(s); }

std::string W(std::wstring_view text, bool terminated) {
  std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
  if (terminated) bytes.append(2, '\0');
  return bytes;
}

struct TypedValue {
  const wchar_t* name;
  DWORD type;
  std::string bytes;
};

// Every type, strings without their terminator, odd lengths, empty data, big values.
std::vector<TypedValue> EveryKind() {
  std::string big(600000, '\0');  // UTF-16 letters, no terminator
  for (size_t i = 0; i < big.size(); i += 2) big[i] = static_cast<char>('a' + (i / 2) % 26);
  std::string binary = RandomBytes(1 << 20, 7);
  const DWORD d = 0x01020304;
  const unsigned long long q = 0x1122334455667788ull;
  return {
      {L"sz unterminated", REG_SZ, W(L"C:\\Old\\app.exe", false)},
      {L"sz terminated", REG_SZ, W(L"C:\\Old\\app.exe", true)},
      {L"sz two terminators", REG_SZ, W(std::wstring_view(L"x\0\0", 3), false)},
      {L"sz odd length", REG_SZ, std::string("abcdefg", 7)},
      {L"sz one byte", REG_SZ, std::string("\x41", 1)},
      {L"sz empty", REG_SZ, ""},
      {L"sz big unterminated", REG_SZ, big},
      {L"expand unterminated", REG_EXPAND_SZ, W(L"%TEMP%\\x", false)},
      {L"expand empty", REG_EXPAND_SZ, ""},
      {L"multi unterminated", REG_MULTI_SZ, W(std::wstring_view(L"one\0two", 7), false)},
      {L"multi single terminator", REG_MULTI_SZ, W(std::wstring_view(L"one\0two\0", 8), false)},
      {L"multi empty", REG_MULTI_SZ, ""},
      {L"none empty", REG_NONE, ""},
      {L"none data", REG_NONE, std::string("\0\1\2", 3)},
      {L"binary", REG_BINARY, std::string("\0\xff\x10", 3)},
      {L"binary big", REG_BINARY, binary},
      {L"binary empty", REG_BINARY, ""},
      {L"dword", REG_DWORD, std::string(reinterpret_cast<const char*>(&d), 4)},
      {L"dword short", REG_DWORD, std::string("\x01\x02\x03", 3)},
      {L"dword big endian", REG_DWORD_BIG_ENDIAN, std::string("\x00\x00\x00\x07", 4)},
      {L"qword", REG_QWORD, std::string(reinterpret_cast<const char*>(&q), 8)},
      {L"link", REG_LINK, W(L"\\Registry\\Machine\\x", false)},
      {L"resource list", REG_RESOURCE_LIST, std::string("\x01\x00\x00", 3)},
      {L"own type", 0x12345, std::string("own", 3)},
      {L"", REG_SZ, W(L"the default value, unterminated", false)},
  };
}

void WriteAll(const std::wstring& key, const std::vector<TypedValue>& values) {
  for (const TypedValue& v : values) SetExactRegValue(HKEY_CURRENT_USER, key, v.name, v.type, v.bytes);
}

void ExpectExactly(const std::wstring& key, const std::vector<TypedValue>& values) {
  for (const TypedValue& v : values) {
    SCOPED_TRACE(Utf8(v.name));
    DWORD type = 0;
    const std::string now = ReadExactRegValue(HKEY_CURRENT_USER, key, v.name, &type);
    EXPECT_EQ(type, v.type);
    EXPECT_EQ(now.size(), v.bytes.size());
    EXPECT_TRUE(now == v.bytes);
  }
}

}  // namespace

// A backup written and read back by the importer gives every value back with its type and
// exactly its bytes, however often: a string without its terminator came back two bytes
// longer each time, and small ones now and then.
TEST(RegistryBackupFiles, EveryTypeComesBackByteForByteEveryTime) {
  TestRegKey key;
  const std::wstring k = key / L"Values";
  const std::vector<TypedValue> values = EveryKind();
  WriteAll(k, values);
  TempDir dir;
  for (int cycle = 0; cycle < 3; ++cycle) {
    SCOPED_TRACE(cycle);
    RegBackup backup;
    ASSERT_TRUE(backup.AddKey(HKEY_CURRENT_USER, k));
    const std::wstring file = dir / (L"cycle" + std::to_wstring(cycle) + L".reg");
    ASSERT_TRUE(backup.WriteTo(file));
    ASSERT_EQ(::RegDeleteTreeW(HKEY_CURRENT_USER, k.c_str()), ERROR_SUCCESS);
    ASSERT_EQ(ImportRegFile(file), RegImportResult::Ok);
    ExpectExactly(k, values);
  }
}

// Many small unterminated strings: the importer's memory behind each value differs, and
// none of them may gain a terminator.
TEST(RegistryBackupFiles, SmallUnterminatedStringsNeverGainATerminator) {
  TestRegKey key;
  std::vector<TypedValue> values;
  std::vector<std::wstring> names;
  for (int i = 0; i < 65; ++i) names.push_back(L"v" + std::to_wstring(i));
  for (int i = 0; i < 65; ++i)
    values.push_back({names[static_cast<size_t>(i)].c_str(), static_cast<DWORD>(i % 3 == 0 ? REG_SZ : i % 3 == 1 ? REG_EXPAND_SZ : REG_MULTI_SZ),
                      W(std::wstring(static_cast<size_t>(i % 7 + 1), static_cast<wchar_t>(L'a' + i % 26)), false)});
  WriteAll(key.path(), values);
  TempDir dir;
  for (int cycle = 0; cycle < 4; ++cycle) {
    RegBackup backup;
    ASSERT_TRUE(backup.AddKey(HKEY_CURRENT_USER, key.path()));
    ASSERT_TRUE(backup.WriteTo(dir / L"small.reg"));
    ASSERT_EQ(::RegDeleteTreeW(HKEY_CURRENT_USER, key.path().c_str()), ERROR_SUCCESS);
    ASSERT_EQ(ImportRegFile(dir / L"small.reg"), RegImportResult::Ok);
  }
  ExpectExactly(key.path(), values);
}

// The door's own round trip: removal saves to a recorded backup, the replay of that record
// gives back every byte, and the record knows where the backup came from.
TEST(RegistryDoor, RemovalAndReplayOfEveryType) {
  TestRegKey key;
  const std::vector<TypedValue> values = EveryKind();
  WriteAll(key.path(), values);
  SetRegString(HKEY_CURRENT_USER, key / L"Sub", L"kept", L"a sub-key stays");
  TestRegBackups backups;
  const door::RegResult r = door::RemoveAllValues(HKEY_CURRENT_USER, key.path(), backups.Options(door::RegSource::PrivacyCleaner));
  ASSERT_EQ(r.outcomes.size(), values.size());
  for (const door::Outcome& o : r.outcomes) EXPECT_TRUE(o.Done()) << Utf8(door::Describe(o));
  for (const TypedValue& v : values) EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, key.path(), v.name));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key / L"Sub", L"kept"));

  const auto records = backups.book().Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].file, r.backupFile);
  EXPECT_EQ(records[0].source, door::RegSource::PrivacyCleaner);
  EXPECT_TRUE(records[0].state.empty());
  EXPECT_EQ(door::ReplayRegistryBackup(records[0], nullptr), door::RegReplay::Done);
  ExpectExactly(key.path(), values);
}

// The rules, item by item: a hostile name never reaches the registry, each refusal has its
// reason, and a refused call writes no backup.
TEST(RegistryDoor, HostileNamesAreRefusedWithTheirReason) {
  TestRegKey key, top(true);
  SetRegString(HKEY_CURRENT_USER, key / L"A\\B", L"v", L"value");
  SetRegString(HKEY_CURRENT_USER, top.path(), L"v", L"first level");
  const std::wstring before = RegistryDump(HKEY_CURRENT_USER, key.path()) + RegistryDump(HKEY_CURRENT_USER, top.path());
  const std::wstring cv = L"Software\\Microsoft\\Windows\\CurrentVersion";
  struct Case {
    RegItem item;
    Refusal want;
  } cases[] = {
      {RegItem::Key(nullptr, key / L"A"), Refusal::BadName},
      {RegItem::Key(HKEY_PERFORMANCE_DATA, key / L"A"), Refusal::BadName},
      {RegItem::Key(reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x1234)), key / L"A"), Refusal::BadName},
      {RegItem::Key(HKEY_CURRENT_USER, L""), Refusal::BadName},
      {RegItem::Value(HKEY_CURRENT_USER, L"", L"v"), Refusal::BadName},
      {RegItem::Key(HKEY_CURRENT_USER, L"\\" + key.path() + L"\\A"), Refusal::BadName},
      {RegItem::Key(HKEY_CURRENT_USER, key.path() + L"\\A\\"), Refusal::BadName},
      {RegItem::Key(HKEY_CURRENT_USER, key.path() + L"\\\\A"), Refusal::BadName},
      {RegItem::Key(HKEY_CURRENT_USER, key.path() + L"\\A\\.."), Refusal::BadName},
      {RegItem::Key(HKEY_CURRENT_USER, key.path() + L"\\..\\" + key.path().substr(9)), Refusal::BadName},
      {RegItem::Key(HKEY_CURRENT_USER, key.path() + L"\\.\\A"), Refusal::BadName},
      {RegItem::Key(HKEY_CURRENT_USER, key.path() + L"\\A\nB"), Refusal::BadName},
      {RegItem::Key(HKEY_CURRENT_USER, key.path() + std::wstring(L"\\A\0B", 4)), Refusal::BadName},
      {RegItem::Value(HKEY_CURRENT_USER, key / L"A\\B", L"v\r\n"), Refusal::BadName},
      {RegItem::Key(HKEY_CURRENT_USER, key / L"A", 0x4000), Refusal::BadName},
      {RegItem::ChildKey(HKEY_CURRENT_USER, key / L"A", L""), Refusal::BadName},
      {RegItem::ChildKey(HKEY_CURRENT_USER, key / L"A", L"B\\C"), Refusal::BadName},
      {RegItem::ChildKey(HKEY_CURRENT_USER, key / L"A", L".."), Refusal::BadName},
      {RegItem::ChildKey(HKEY_CURRENT_USER, key / L"A", std::wstring(256, L'k')), Refusal::BadName},
      {RegItem::Key(HKEY_CURRENT_USER, key.path() + L"\\" + std::wstring(5000, L'k') + L"\\A"), Refusal::BadName},
      {RegItem::Value(HKEY_CURRENT_USER, key / L"A", std::wstring(16384, L'v')), Refusal::BadName},
      // First-level keys, a user's hive, the keys the system is built on.
      {RegItem::Key(HKEY_CURRENT_USER, top.path()), Refusal::ProtectedKey},
      {RegItem::Key(HKEY_CURRENT_USER, L"Software"), Refusal::ProtectedKey},
      {RegItem::Key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft"), Refusal::ProtectedKey},
      {RegItem::Key(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows"), Refusal::ProtectedKey},
      {RegItem::Key(HKEY_LOCAL_MACHINE, cv), Refusal::ProtectedKey},
      {RegItem::Key(HKEY_CURRENT_USER, cv + L"\\Run"), Refusal::ProtectedKey},
      {RegItem::Key(HKEY_LOCAL_MACHINE, cv + L"\\RunOnce"), Refusal::ProtectedKey},
      {RegItem::Key(HKEY_LOCAL_MACHINE, cv + L"\\Uninstall"), Refusal::ProtectedKey},
      {RegItem::ChildKey(HKEY_LOCAL_MACHINE, cv, L"Uninstall", KEY_WOW64_32KEY), Refusal::ProtectedKey},
      {RegItem::Key(HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"),
       Refusal::ProtectedKey},
      {RegItem::Key(HKEY_LOCAL_MACHINE, L"Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run"),
       Refusal::ProtectedKey},
      {RegItem::Key(HKEY_LOCAL_MACHINE, L"Software\\Classes"), Refusal::ProtectedKey},
      {RegItem::Key(HKEY_LOCAL_MACHINE, L"Software\\Classes\\CLSID"), Refusal::ProtectedKey},
      {RegItem::Key(HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node\\Classes\\CLSID"), Refusal::ProtectedKey},
      {RegItem::Key(HKEY_CLASSES_ROOT, L"CLSID"), Refusal::ProtectedKey},
      {RegItem::Key(HKEY_CLASSES_ROOT, L".txt"), Refusal::ProtectedKey},
      {RegItem::Key(HKEY_LOCAL_MACHINE, L"System"), Refusal::ProtectedKey},
      {RegItem::Key(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet"), Refusal::ProtectedKey},
      {RegItem::Key(HKEY_LOCAL_MACHINE, L"SYSTEM\\ControlSet001"), Refusal::ProtectedKey},
      {RegItem::Key(HKEY_USERS, L".DEFAULT"), Refusal::ProtectedKey},
      {RegItem::Key(HKEY_USERS, L".DEFAULT\\Software"), Refusal::ProtectedKey},
      {RegItem::Key(HKEY_USERS, L"S-1-5-21-1\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"), Refusal::ProtectedKey},
  };
  TestRegBackups backups;
  std::vector<RegItem> items;
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.item.Text()));
    EXPECT_EQ(door::CheckRegItem(c.item).refusal, c.want);
    items.push_back(c.item);
  }
  const door::RegResult r = door::RemoveRegistry(items, backups.Options());
  ASSERT_EQ(r.outcomes.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(r.outcomes[i].refusal, cases[i].want) << i;
  EXPECT_EQ(RegistryDump(HKEY_CURRENT_USER, key.path()) + RegistryDump(HKEY_CURRENT_USER, top.path()), before);
  EXPECT_TRUE(r.backupFile.empty());
  EXPECT_EQ(backups.FileCount(), 0u);
  EXPECT_TRUE(backups.book().Records().empty());
  // A value may go from any key, a first-level or a structural one included.
  EXPECT_TRUE(door::CheckRegItem(RegItem::Value(HKEY_CURRENT_USER, cv + L"\\Run", L"x")).Done());
  EXPECT_TRUE(door::CheckRegItem(RegItem::Value(HKEY_CURRENT_USER, top.path(), L"")).Done());
  EXPECT_TRUE(door::CheckRegItem(RegItem::Key(HKEY_CURRENT_USER, key / L"A")).Done());
  // RemoveAllValues on a damaged key refuses the whole call.
  EXPECT_EQ(door::RemoveAllValues(HKEY_CURRENT_USER, L"", backups.Options()).overall.refusal, Refusal::BadName);
  EXPECT_EQ(door::RemoveAllValues(HKEY_CURRENT_USER, L"..", backups.Options()).overall.refusal, Refusal::BadName);
}

// Good and bad items in one call: the good ones go after one backup, the bad ones stay,
// each with its own outcome; an item that is not there is Missing.
TEST(RegistryDoor, EachItemHasItsOwnOutcome) {
  TestRegKey key;
  SetRegString(HKEY_CURRENT_USER, key.path(), L"a", L"1");
  SetRegString(HKEY_CURRENT_USER, key / L"Tree\\Deeper", L"b", L"2");
  TestRegBackups backups;
  const door::RegResult r = door::RemoveRegistry(
      {RegItem::Value(HKEY_CURRENT_USER, key.path(), L"a"), RegItem::Key(HKEY_CURRENT_USER, L"Software"),
       RegItem::Value(HKEY_CURRENT_USER, key.path(), L"not there"), RegItem::ChildKey(HKEY_CURRENT_USER, key.path(), L"Tree")},
      backups.Options(door::RegSource::RegistryCleaner));
  ASSERT_EQ(r.outcomes.size(), 4u);
  EXPECT_TRUE(r.outcomes[0].Done());
  EXPECT_EQ(r.outcomes[1].refusal, Refusal::ProtectedKey);
  EXPECT_EQ(r.outcomes[2].refusal, Refusal::Missing);
  EXPECT_TRUE(r.outcomes[3].Done());
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, key / L"Tree"));
  EXPECT_EQ(backups.FileCount(), 1u);
  // The program's own value needs no backup and gets none.
  SetRegString(HKEY_CURRENT_USER, key.path(), L"own", L"x");
  EXPECT_TRUE(door::RemoveRegistryItem(RegItem::Value(HKEY_CURRENT_USER, key.path(), L"own"), door::RegOptions::OwnValue())
                  .Done());
  EXPECT_EQ(backups.FileCount(), 1u);
  EXPECT_EQ(door::RemoveRegistryItem(RegItem::Value(HKEY_CURRENT_USER, key.path(), L"own"), door::RegOptions::OwnValue())
                .refusal,
            Refusal::Missing);
}

// The tray scheduler records its backups in the main program's data database, which the
// main program keeps open: a write that meets the other program's write waits for it
// instead of failing (and so instead of removing nothing).
TEST(RegistryBackupRecord, TwoProgramsWritingAtOnceBothSucceed) {
  TempDir dir;
  TableStore mainProgram, scheduler;
  mainProgram.Open({dir / L"Data", dir / L"Recycled"});
  scheduler.Open({dir / L"Data", L""});
  ASSERT_TRUE(scheduler.Problems().empty());
  Table& folders = mainProgram.FolderCleaner();
  ASSERT_TRUE(folders.Begin());
  Record r;
  r.Set(L"Folder", L"C:\\Temp");
  ASSERT_TRUE(folders.Append(r));
  // The main program's change ends a moment later, on another thread.
  std::thread finish([&] {
    ::Sleep(300);
    folders.Commit();
  });
  door::RegBackupBook book(scheduler.RegistryBackups());
  const std::optional<long long> id = book.Add(L"C:\\Vantrel Backups\\Registry\\x.reg",
                                               door::RegSource::ScheduledRegistryCleaner, L"check");
  finish.join();
  EXPECT_TRUE(id.has_value());
  EXPECT_EQ(door::RegBackupBook(mainProgram.RegistryBackups()).Records().size(), 1u);
  EXPECT_EQ(folders.ReadAll().size(), 1u);
}
