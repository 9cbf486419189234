// The registry walk and the removal with its backup, on subtrees made under HKCU.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <set>

#include "frame/regfile.h"
#include "frame/win/handles.h"
#include "privacy/regclean.h"
#include "support/fixtures.h"

using namespace vtl;
using namespace vtl::test;

namespace {

const std::wstring kGone = L"C:\\VantrelGone_" + std::to_wstring(::GetCurrentProcessId());

std::vector<RegFinding> Scan(const std::vector<RegScanRoot>& roots, RegCleanMode mode,
                             RegScanRoot classes = {HKEY_CURRENT_USER, L"Software\\VantrelNoClasses"}) {
  RegScanOptions o;
  o.mode = mode;
  o.roots = roots;
  o.classes = classes;
  std::vector<RegFinding> out;
  ScanRegistry(o, {}, [&](RegFinding&& f) { out.push_back(std::move(f)); });
  return out;
}

// Removes through the door into the fixture's recorded backups; whether each finding is gone.
std::vector<bool> Remove(const std::vector<RegFinding>& findings, TestRegBackups& backups,
                         RegRemoveResult expected = RegRemoveResult::Done) {
  std::vector<door::Outcome> outcomes;
  EXPECT_EQ(RemoveRegFindings(findings, backups.Options(), outcomes), expected);
  std::vector<bool> gone;
  for (const door::Outcome& o : outcomes) gone.push_back(door::RegResult::Gone(o));
  return gone;
}

RegUndoResult Undo(TestRegBackups& backups) {
  return UndoLastRegistryRemoval(backups.book(), backups.folder(), nullptr).result;
}

// "row text | value name" of every finding.
std::set<std::wstring> Rows(const std::vector<RegFinding>& findings) {
  std::set<std::wstring> out;
  for (const auto& f : findings) out.insert(f.Text() + L"|" + f.valueName);
  return out;
}

class RegistryCleaner : public ::testing::Test {
protected:
  void SetUp() override {
    const std::wstring k = key.path();
    SetRegString(HKEY_CURRENT_USER, k, L"missing", kGone + L"\\App\\app.exe /min");
    SetRegString(HKEY_CURRENT_USER, k, L"on the CD", L"E:\\Old\\App\\app.exe /min");
    SetRegString(HKEY_CURRENT_USER, k, L"rundll", L"rundll32.exe " + kGone + L"\\x.dll,Run");
    SetRegString(HKEY_CURRENT_USER, k, L"expand", kGone + L"\\x.exe", REG_EXPAND_SZ);
    SetRegString(HKEY_CURRENT_USER, k, L"multi", kGone + L"\\x.exe", REG_MULTI_SZ);
    SetRegString(HKEY_CURRENT_USER, k, L"present", existing.path() + L"\\here.txt /x");
    SetRegString(HKEY_CURRENT_USER, k, L"no path", L"just words");
    // Longer than a path: judged on the whole text and listed whole.
    SetRegString(HKEY_CURRENT_USER, k + L"\\Deep\\Deeper", L"long", kGone + L"\\" + std::wstring(600, L'l') + L".exe");
    SetRegString(HKEY_CURRENT_USER, k + L"\\Deep", L"", kGone + L"\\default.dll");
    WriteFile(existing / L"here.txt", "x");
  }

  TempDir existing;
  TestRegKey key;
};

}  // namespace

TEST_F(RegistryCleaner, FindsWhatEachModeShouldFind) {
  const std::wstring row = L"HKEY_CURRENT_USER\\" + key.path();
  const std::set<std::wstring> simple = {row + L"|missing", row + L"\\Deep\\Deeper|long", row + L"\\Deep|"};
  auto found = Scan({{HKEY_CURRENT_USER, key.path()}}, RegCleanMode::Simple);
  EXPECT_EQ(Rows(found), simple);
  for (const auto& f : found) {
    EXPECT_EQ(f.safety, 0);
    if (f.valueName == L"long") {
      EXPECT_EQ(f.data, kGone + L"\\" + std::wstring(600, L'l') + L".exe");
    }
  }

  std::set<std::wstring> advanced = simple;
  advanced.insert(row + L"|rundll");
  found = Scan({{HKEY_CURRENT_USER, key.path()}}, RegCleanMode::Advanced);
  EXPECT_EQ(Rows(found), advanced);
  // In advanced mode the picture tells how risky the file is: a program is critical, a
  // name with arguments behind it is worth a second look.
  for (const auto& f : found) {
    if (f.valueName == L"long") { EXPECT_EQ(f.safety, 2); }
    if (f.valueName == L"missing") { EXPECT_EQ(f.safety, 1); }
  }
}

TEST_F(RegistryCleaner, FirstLevelKeyShowsTwoBackslashesAndIsRemoved) {
  TestRegKey top(true);
  SetRegString(HKEY_CURRENT_USER, top.path(), L"gone", kGone + L"\\a.exe");
  SetRegString(HKEY_CURRENT_USER, top.path(), L"stays", L"words");
  auto found = Scan({{HKEY_CURRENT_USER, top.path()}}, RegCleanMode::Simple);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Text(), L"HKEY_CURRENT_USER\\\\" + top.path());

  TestRegBackups backups;
  EXPECT_EQ(Remove(found, backups), std::vector<bool>{true});
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, top.path(), L"gone"));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, top.path(), L"stays"));
}

TEST_F(RegistryCleaner, ClassFindingsRemoveTheWholeClassKey) {
  const std::wstring clsid = key / L"CLSID";
  const std::wstring a = L"{00000000-1111-2222-3333-444444444444}";
  SetRegValue(HKEY_CURRENT_USER, clsid + L"\\{0-first-class-with-binary-server}\\InprocServer32", L"", REG_BINARY,
              "\x01\x02", 2);
  SetRegString(HKEY_CURRENT_USER, clsid + L"\\" + a + L"\\InProcServer32", L"", kGone + L"\\a.dll");
  SetRegString(HKEY_CURRENT_USER, clsid + L"\\" + a + L"\\LocalServer32", L"", kGone + L"\\a.exe /automation");
  SetRegString(HKEY_CURRENT_USER, clsid + L"\\" + a + L"\\ProgID", L"", L"A.Class");
  SetRegString(HKEY_CURRENT_USER, clsid + L"\\{present}\\InProcServer32", L"", existing / L"here.txt");
  SetRegString(HKEY_CURRENT_USER, clsid + L"\\{expand}\\LocalServer32", L"", kGone + L"\\e.exe", REG_EXPAND_SZ);

  auto found = Scan({}, RegCleanMode::Advanced, {HKEY_CURRENT_USER, clsid});
  // A class whose server value is no text is passed over; the classes after it are still judged.
  EXPECT_EQ(Rows(found), (std::set<std::wstring>{L"HKEY_CURRENT_USER\\" + clsid + L"|" + a,
                                                 L"HKEY_CURRENT_USER\\" + clsid + L"|{expand}"}));
  found.erase(std::remove_if(found.begin(), found.end(), [&](const RegFinding& f) { return f.valueName != a; }),
              found.end());
  ASSERT_EQ(found.size(), 2u);  // the two servers of one class
  EXPECT_TRUE(Scan({}, RegCleanMode::Simple, {HKEY_CURRENT_USER, clsid}).empty());

  TestRegBackups backups;
  // The first removal takes the class key; the second finds it gone, and its row goes too.
  EXPECT_EQ(Remove(found, backups), (std::vector<bool>{true, true}));
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, clsid + L"\\" + a));
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, clsid + L"\\{present}"));
  // The class came back whole from its backup.
  EXPECT_EQ(Undo(backups), RegUndoResult::Done);
  EXPECT_EQ(RegistryDump(HKEY_CURRENT_USER, clsid + L"\\" + a).empty(), false);
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, clsid + L"\\" + a + L"\\ProgID", L""));
}

TEST_F(RegistryCleaner, StopKeepsWhatWasFound) {
  for (int i = 0; i < 20; ++i)
    SetRegString(HKEY_CURRENT_USER, key / (L"Many\\k" + std::to_wstring(i)), L"v", kGone + L"\\m.exe");
  bool stop = false;
  RegScanOptions o;
  o.roots = {{HKEY_CURRENT_USER, key.path()}, {HKEY_CURRENT_USER, key.path()}};
  std::wstring current;
  o.currentKey = &current;
  std::vector<RegFinding> found;
  EXPECT_FALSE(ScanRegistry(o, WorkControl{nullptr, &stop}, [&](RegFinding&& f) {
    found.push_back(std::move(f));
    if (found.size() == 5) stop = true;
  }));
  EXPECT_EQ(found.size(), 5u);
  EXPECT_EQ(current.rfind(L"HKEY_CURRENT_USER\\" + key.path(), 0), 0u) << std::string(current.begin(), current.end());
}

TEST_F(RegistryCleaner, RemovalThenUndoGivesBackEveryByte) {
  // Values of every type beside the findings: they must come through the round trip too.
  DWORD d = 7;
  unsigned long long q = 0x1122334455667788ull;
  SetRegValue(HKEY_CURRENT_USER, key.path(), L"dword", REG_DWORD, &d, 4);
  SetRegValue(HKEY_CURRENT_USER, key.path(), L"qword", REG_QWORD, &q, 8);
  SetRegValue(HKEY_CURRENT_USER, key.path(), L"bin", REG_BINARY, "\0\1\2\3", 4);
  SetRegValue(HKEY_CURRENT_USER, key.path(), L"none", REG_NONE, "", 0);
  const std::wstring before = RegistryDump(HKEY_CURRENT_USER, key.path());

  auto found = Scan({{HKEY_CURRENT_USER, key.path()}}, RegCleanMode::Advanced);
  ASSERT_EQ(found.size(), 4u);
  TestRegBackups backups;
  EXPECT_EQ(Remove(found, backups), std::vector<bool>(4, true));
  for (const auto& f : found)
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, f.keyPath, f.valueName));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key.path(), L"expand"));
  EXPECT_NE(RegistryDump(HKEY_CURRENT_USER, key.path()), before);
  EXPECT_EQ(backups.FileCount(), 1u);

  EXPECT_EQ(Undo(backups), RegUndoResult::Done);
  EXPECT_EQ(RegistryDump(HKEY_CURRENT_USER, key.path()), before);
}

TEST_F(RegistryCleaner, NothingIsRemovedWithoutABackup) {
  auto found = Scan({{HKEY_CURRENT_USER, key.path()}}, RegCleanMode::Simple);
  ASSERT_FALSE(found.empty());
  const std::wstring before = RegistryDump(HKEY_CURRENT_USER, key.path());
  TestRegBackups backups;
  WriteFile(backups.folder(), "a file where the backup folder should be");
  EXPECT_EQ(Remove(found, backups, RegRemoveResult::BackupFailed), std::vector<bool>(found.size(), false));
  EXPECT_EQ(RegistryDump(HKEY_CURRENT_USER, key.path()), before);
  EXPECT_EQ(Undo(backups), RegUndoResult::NothingToUndo);
  // A backup that was written but could not be recorded removes nothing either, and is
  // not left behind: Undo would never know it.
  TestRegBackups unrecorded;
  door::RegOptions options = unrecorded.Options();
  options.book = nullptr;
  std::vector<door::Outcome> outcomes;
  EXPECT_EQ(RemoveRegFindings(found, options, outcomes), RegRemoveResult::BackupFailed);
  for (const auto& o : outcomes) EXPECT_EQ(o.refusal, door::Refusal::NotSaved);
  EXPECT_EQ(RegistryDump(HKEY_CURRENT_USER, key.path()), before);
  EXPECT_EQ(unrecorded.FileCount(), 0u);
}

TEST_F(RegistryCleaner, AValueThatWentAwayNeverTakesASubKeyWithIt) {
  auto found = Scan({{HKEY_CURRENT_USER, key.path()}}, RegCleanMode::Simple);
  auto it = std::find_if(found.begin(), found.end(), [](const RegFinding& f) { return f.valueName == L"missing"; });
  ASSERT_NE(it, found.end());
  RegFinding f = *it;
  win::RegKey k;
  ::RegOpenKeyExW(HKEY_CURRENT_USER, key.path().c_str(), 0, KEY_ALL_ACCESS, k.put());
  ::RegDeleteValueW(k.get(), L"missing");
  SetRegString(HKEY_CURRENT_USER, key / L"missing", L"inner", L"kept");
  TestRegBackups backups;
  EXPECT_EQ(Remove({f}, backups), std::vector<bool>{true});
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key / L"missing", L"inner"));
}

// Undo steps back one removal at a time: each backup is put back once, marked, and the next
// Undo goes to the removal before it. Only the same newest backup came back each time.
TEST_F(RegistryCleaner, UndoStepsBackOneRemovalAtATime) {
  TestRegBackups backups;
  SetRegString(HKEY_CURRENT_USER, key.path(), L"first", kGone + L"\\first.exe");
  SetRegString(HKEY_CURRENT_USER, key.path(), L"second", kGone + L"\\second.exe");
  auto finding = [&](const wchar_t* name) {
    RegFinding f;
    f.root = HKEY_CURRENT_USER;
    f.keyPath = key.path();
    f.valueName = name;
    return f;
  };
  EXPECT_EQ(Remove({finding(L"first")}, backups), std::vector<bool>{true});
  EXPECT_EQ(Remove({finding(L"second")}, backups), std::vector<bool>{true});
  EXPECT_EQ(backups.FileCount(), 2u);

  EXPECT_EQ(Undo(backups), RegUndoResult::Done);
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key.path(), L"second"));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, key.path(), L"first"));
  EXPECT_EQ(Undo(backups), RegUndoResult::Done);
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key.path(), L"first"));
  EXPECT_EQ(Undo(backups), RegUndoResult::NothingToUndo);
  EXPECT_FALSE(HasRegistryRemovalToUndo(backups.book(), backups.folder()));
  for (const auto& r : backups.book().Records()) EXPECT_EQ(r.state, L"undone");
}

// A value that someone wrote after the removal is not overwritten unless the user says so:
// a third Undo once put an old string over a number another program had written since.
TEST_F(RegistryCleaner, UndoAsksBeforeReplacingAValueChangedSinceTheRemoval) {
  TestRegBackups backups;
  RegFinding f;
  f.root = HKEY_CURRENT_USER;
  f.keyPath = key.path();
  f.valueName = L"missing";
  ASSERT_EQ(Remove({f}, backups), std::vector<bool>{true});
  const DWORD number = 42;
  SetRegValue(HKEY_CURRENT_USER, key.path(), L"missing", REG_DWORD, &number, 4);

  std::vector<std::wstring> asked;
  RegUndo undo = UndoLastRegistryRemoval(backups.book(), backups.folder(), [&](const std::vector<std::wstring>& changed) {
    asked = changed;
    return false;  // No: the new value stays
  });
  EXPECT_EQ(undo.result, RegUndoResult::Done);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find(L"missing"), std::wstring::npos);
  EXPECT_EQ(undo.kept, asked);
  DWORD type = 0;
  EXPECT_EQ(ReadExactRegValue(HKEY_CURRENT_USER, key.path(), L"missing", &type),
            std::string(reinterpret_cast<const char*>(&number), 4));
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(Undo(backups), RegUndoResult::NothingToUndo);  // answered, so done with

  // Yes puts the saved value back over the new one.
  ASSERT_EQ(::RegDeleteTreeW(HKEY_CURRENT_USER, key.path().c_str()), ERROR_SUCCESS);
  SetRegString(HKEY_CURRENT_USER, key.path(), L"missing", kGone + L"\\again.exe");
  ASSERT_EQ(Remove({f}, backups), std::vector<bool>{true});
  SetRegValue(HKEY_CURRENT_USER, key.path(), L"missing", REG_DWORD, &number, 4);
  undo = UndoLastRegistryRemoval(backups.book(), backups.folder(), [](const std::vector<std::wstring>&) { return true; });
  EXPECT_EQ(undo.result, RegUndoResult::Done);
  EXPECT_TRUE(undo.kept.empty());
  EXPECT_EQ(ReadExactRegValue(HKEY_CURRENT_USER, key.path(), L"missing", &type).size(),
            (kGone.size() + std::wstring(L"\\again.exe").size() + 1) * 2);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
}

// Undo replays only the backups it recorded: a user's own export lying in the folder (its
// name sorting after every backup), another feature's backup, or a recorded backup changed
// since it was written are never read.
TEST_F(RegistryCleaner, UndoNeverReadsAForeignFile) {
  TestRegBackups backups;
  TestRegKey foreignTarget;
  const std::wstring foreign = backups.folder() + L"\\my settings export.reg";
  std::wstring text = std::wstring(kRegFileHeader) + L"\r\n\r\n[HKEY_CURRENT_USER\\" + foreignTarget.path() +
                      L"]\r\n\"imported\"=\"yes\"\r\n\r\n";
  std::string bytes("\xff\xfe", 2);
  bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  WriteFile(foreign, bytes);
  EXPECT_FALSE(HasRegistryRemovalToUndo(backups.book(), backups.folder()));
  EXPECT_EQ(Undo(backups), RegUndoResult::NothingToUndo);
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, foreignTarget.path()));

  // Another feature's recorded backup in the same folder is not the registry cleaner's.
  SetRegString(HKEY_CURRENT_USER, key / L"Uninstall\\Entry", L"DisplayName", L"x");
  ASSERT_TRUE(door::RemoveRegistryItem(door::RegItem::ChildKey(HKEY_CURRENT_USER, key / L"Uninstall", L"Entry"),
                                       backups.Options(door::RegSource::UninstallList))
                  .Done());
  EXPECT_EQ(Undo(backups), RegUndoResult::NothingToUndo);
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, key / L"Uninstall\\Entry"));

  // A recorded backup whose bytes changed since is refused and stepped past.
  RegFinding f;
  f.root = HKEY_CURRENT_USER;
  f.keyPath = key.path();
  f.valueName = L"missing";
  ASSERT_EQ(Remove({f}, backups), std::vector<bool>{true});
  const std::wstring file = backups.book().Records().back().file;
  WriteFile(file, bytes);  // someone else's content under the recorded name
  RegUndo undo = UndoLastRegistryRemoval(backups.book(), backups.folder(), nullptr);
  EXPECT_EQ(undo.result, RegUndoResult::Changed);
  EXPECT_EQ(undo.file, file);
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, foreignTarget.path()));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, key.path(), L"missing"));
  EXPECT_EQ(Undo(backups), RegUndoResult::NothingToUndo);
  EXPECT_TRUE(Exists(foreign));  // left where it lies, importable by hand
}

// Hostile findings: nothing outside the chosen scope changes, and each is refused with its
// reason instead of being passed over quietly.
TEST_F(RegistryCleaner, DamagedFindingsAreRefusedAndTheRestIsRemoved) {
  const std::wstring before = RegistryDump(HKEY_CURRENT_USER, key.path());
  auto finding = [](HKEY root, std::wstring keyPath, std::wstring name, bool cls) {
    RegFinding f;
    f.root = root;
    f.keyPath = std::move(keyPath);
    f.valueName = std::move(name);
    f.classServer = cls;
    return f;
  };
  const std::vector<RegFinding> hostile = {
      finding(HKEY_CURRENT_USER, L"\\", L"value in the hive root", false),
      finding(HKEY_CURRENT_USER, L"", L"", false),
      finding(HKEY_CURRENT_USER, key.path() + L"\\..\\" + key.path().substr(9), L"missing", false),
      finding(HKEY_CURRENT_USER, key.path() + L"\\", L"missing", false),
      finding(nullptr, key.path(), L"missing", false),
      // A class finding whose key path is a structural key and whose "class" is its child.
      finding(HKEY_CURRENT_USER, L"Software\\Classes", L"CLSID", true),
      finding(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows", L"CurrentVersion", true),
      finding(HKEY_CURRENT_USER, key.path(), L"Deep\\..", true),
  };
  TestRegBackups backups;
  std::vector<door::Outcome> outcomes;
  ASSERT_EQ(RemoveRegFindings(hostile, backups.Options(), outcomes), RegRemoveResult::Done);
  const door::Refusal want[] = {door::Refusal::BadName, door::Refusal::BadName, door::Refusal::BadName,
                                door::Refusal::BadName, door::Refusal::BadName, door::Refusal::ProtectedKey,
                                door::Refusal::ProtectedKey, door::Refusal::BadName};
  ASSERT_EQ(outcomes.size(), std::size(want));
  for (size_t i = 0; i < outcomes.size(); ++i) EXPECT_EQ(outcomes[i].refusal, want[i]) << i;
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion"));
  EXPECT_EQ(RegistryDump(HKEY_CURRENT_USER, key.path()), before);
  EXPECT_EQ(backups.FileCount(), 0u);
}
