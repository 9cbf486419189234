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

  TempDir backups;
  std::vector<bool> gone;
  EXPECT_EQ(RemoveRegFindings(found, backups / L"b.reg", gone), RegRemoveResult::Done);
  EXPECT_EQ(gone, std::vector<bool>{true});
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

  TempDir backups;
  std::vector<bool> gone;
  EXPECT_EQ(RemoveRegFindings(found, backups / L"b.reg", gone), RegRemoveResult::Done);
  // The first removal takes the class key; the second finds it gone, and its row goes too.
  EXPECT_EQ(gone, (std::vector<bool>{true, true}));
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, clsid + L"\\" + a));
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, clsid + L"\\{present}"));
  // The class came back whole from its backup.
  EXPECT_EQ(UndoLastRegistryRemoval(backups.path()), RegUndoResult::Done);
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
  TempDir backups;
  std::vector<bool> gone;
  const std::wstring file = backups / L"2020-01-01 00-00-00.reg";
  ASSERT_EQ(RemoveRegFindings(found, file, gone), RegRemoveResult::Done);
  EXPECT_EQ(gone, std::vector<bool>(4, true));
  for (const auto& f : found)
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, f.keyPath, f.valueName));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key.path(), L"expand"));
  EXPECT_NE(RegistryDump(HKEY_CURRENT_USER, key.path()), before);
  EXPECT_TRUE(Exists(file));

  EXPECT_EQ(UndoLastRegistryRemoval(backups.path()), RegUndoResult::Done);
  EXPECT_EQ(RegistryDump(HKEY_CURRENT_USER, key.path()), before);
}

TEST_F(RegistryCleaner, NothingIsRemovedWithoutABackup) {
  auto found = Scan({{HKEY_CURRENT_USER, key.path()}}, RegCleanMode::Simple);
  ASSERT_FALSE(found.empty());
  const std::wstring before = RegistryDump(HKEY_CURRENT_USER, key.path());
  TempDir backups;
  MakeDirs(backups / L"taken.reg");  // a folder where the file should go
  std::vector<bool> gone;
  EXPECT_EQ(RemoveRegFindings(found, backups / L"taken.reg", gone), RegRemoveResult::BackupFailed);
  EXPECT_EQ(gone, std::vector<bool>(found.size(), false));
  EXPECT_EQ(RegistryDump(HKEY_CURRENT_USER, key.path()), before);
  EXPECT_EQ(UndoLastRegistryRemoval(backups / L"empty"), RegUndoResult::NothingToUndo);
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
  TempDir backups;
  std::vector<bool> gone;
  EXPECT_EQ(RemoveRegFindings({f}, backups / L"b.reg", gone), RegRemoveResult::Done);
  EXPECT_EQ(gone, std::vector<bool>{true});
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key / L"missing", L"inner"));
}
