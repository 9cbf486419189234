// The uninstall list: how a command is judged without starting it, both registry views and
// the user's key, removal of an entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "frame/shellutil.h"
#include "support/fixtures.h"
#include "sysconfig/reg_fixture.h"
#include "sysconfig/uninstall.h"

using namespace vtl;

namespace {

// Records a test failure whenever it is called and returns false, so any command passed to it
// counts as not startable; it marks the branch where judging a command would otherwise need a
// process start.
bool NeverAsked(const std::wstring&) {
  ADD_FAILURE() << "a process start was needed";
  return false;
}

// Each command is judged by ResolveCommand alone: the files written hold only the two bytes "MZ",
// so a Found result rests on the file being there, not on running it.
TEST(UninstallCommands, ResolvedTheWayProcessCreationFindsThem) {
  test::TempDir dir;
  test::WriteFile(dir / L"My App\\un inst.exe", "MZ");
  test::WriteFile(dir / L"My App\\remove.exe", "MZ");
  // A directory named like a program checks that only files count; its case expects Missing.
  test::MakeDirs(dir / L"Folder.exe");
  // The folder name holds a blank, so the unquoted cases must try each blank as the end of the
  // program path before giving up.
  const std::wstring app = dir / L"My App";
  struct Case {
    std::wstring command;
    Resolution want;
  } cases[] = {
      {L"\"" + app + L"\\un inst.exe\" /S", Resolution::Found},
      {L"\"" + app + L"\\missing.exe\" /S", Resolution::Missing},
      {app + L"\\un inst.exe /S", Resolution::Found},         // blanks tried left to right
      {app + L"\\remove /quiet", Resolution::Found},          // ".exe" added
      {app + L"\\gone.exe /x", Resolution::Missing},
      {dir / L"Folder.exe", Resolution::Missing},             // a folder is no program
      {L"cmd.exe /c exit 0", Resolution::Found},              // on the search path
      {L"rundll32 shell32.dll,Control_RunDLL", Resolution::Found},
      {L"nosuchprogram_vtl.exe /x", Resolution::Missing},
      {L"Sub\\setup.exe /remove", Resolution::Missing},       // from the current folder
      {L"   ", Resolution::Missing},
  };
  // Every row of the table is checked even after a mismatch, and the command is printed with any
  // failure.
  for (const Case& c : cases) {
    // Widened characters are narrowed one by one, which keeps ASCII paths readable in the failure
    // message.
    std::string text(c.command.begin(), c.command.end());
    EXPECT_EQ(ResolveCommand(c.command), c.want) << text;
  }
  // The overload with an out-parameter also reports the program it found.
  std::wstring program;
  ASSERT_EQ(ResolveCommand(app + L"\\un inst.exe /S", &program), Resolution::Found);
  EXPECT_EQ(program, app + L"\\un inst.exe");
}

// Fixture whose entries live under one test key; key_ is declared before keys_, so it exists when
// keys_ calls key_.Place during construction.
class UninstallKeys : public ::testing::Test {
protected:
  // Creates the sub-key under\name; an empty display name or command leaves that value unset,
  // which is how tests build entries lacking one of them.
  void Add(const std::wstring& under, const std::wstring& name, const std::wstring& display, const std::wstring& command) {
    win::RegKey k = key_.Make(under + L"\\" + name);
    if (!display.empty()) SetString(k.get(), L"DisplayName", display);
    if (!command.empty()) SetString(k.get(), L"UninstallString", command);
  }
  test::TestKey key_{L"Uninstall"};
  // The order Machine, Machine32, User matters: tests compare an entry's key path with keys_[0] or
  // keys_[2] to tell which place it came from.
  std::vector<RegPlace> keys_{key_.Place(L"Machine"), key_.Place(L"Machine32"), key_.Place(L"User")};
};

// Six keys are written but three are listed: NoName has no DisplayName, NoCommand has no
// UninstallString, and the second App, the same name and command seen again under Machine32, is
// dropped.
TEST_F(UninstallKeys, ListsEveryKeyOnceWithAStartableMark) {
  Add(L"Machine", L"App", L"App 1.0", L"cmd.exe /c exit 0");
  Add(L"Machine", L"NoName", L"", L"cmd.exe");
  Add(L"Machine", L"NoCommand", L"Nothing", L"");
  Add(L"Machine32", L"Old", L"Old 32-bit", L"C:\\nowhere\\uninst.exe");
  Add(L"Machine32", L"App", L"App 1.0", L"cmd.exe /c exit 0");  // the same program seen twice
  Add(L"User", L"Mine", L"Per-user tool", L"cmd.exe /c exit 0");

  // Called without a judge; Old is expected not startable, since its program is missing.
  const std::vector<UninstallEntry> got = ReadUninstallEntries(keys_);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].displayName, L"App 1.0");
  EXPECT_TRUE(got[0].startable);
  // The kept copy of App is the one from keys_[0], the first place read.
  EXPECT_EQ(got[0].key.path, keys_[0].path);
  EXPECT_EQ(got[1].displayName, L"Old 32-bit");
  EXPECT_FALSE(got[1].startable);
  EXPECT_EQ(got[1].keyName, L"Old");
  EXPECT_EQ(got[2].displayName, L"Per-user tool");
  EXPECT_EQ(got[2].key.path, keys_[2].path);
}

// An expandable UninstallString names its program only once expanded: it is judged (and
// run) in that form. A plain string holding a % sign is taken as it stands.
TEST_F(UninstallKeys, ExpandableCommandsAreExpandedBeforeTheyAreJudged) {
  // Unlike Add, this writes UninstallString with the type REG_EXPAND_SZ.
  auto setExpand = [&](const std::wstring& name, const std::wstring& command) {
    win::RegKey k = key_.Make(L"Machine\\" + name);
    SetString(k.get(), L"DisplayName", name);
    SetString(k.get(), L"UninstallString", command, REG_EXPAND_SZ);
  };
  struct Case {
    const wchar_t* name;
    const wchar_t* command;
    bool expandable;
    bool startable;
  } cases[] = {
      {L"SystemProgram", L"%SystemRoot%\\system32\\cmd.exe /c exit 0", true, true},
      {L"QuotedSystemProgram", L"\"%windir%\\system32\\cmd.exe\" /c exit 0", true, true},
      {L"MissingProgram", L"%SystemRoot%\\no such folder\\uninst.exe", true, false},
      {L"PlainWithPercent", L"%SystemRoot%\\system32\\cmd.exe /c exit 0", false, false},
  };
  for (const Case& c : cases) {
    // Only rows marked expandable get the expandable type; the plain row goes through Add with the
    // same text.
    if (c.expandable) setExpand(c.name, c.command);
    else Add(L"Machine", c.name, c.name, c.command);
  }
  // The judge gets the command as it will be stored and says it is startable only when
  // ResolveCommand finds its program.
  const std::vector<UninstallEntry> got = ReadUninstallEntries(keys_, [](const std::wstring& command) {
    return ResolveCommand(command) == Resolution::Found;
  });
  ASSERT_EQ(got.size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
    const auto e = std::find_if(got.begin(), got.end(), [&](const UninstallEntry& x) { return x.displayName == c.name; });
    ASSERT_NE(e, got.end());
    EXPECT_EQ(e->startable, c.startable);
    // The stored command has no '%' exactly when the value was expandable: expanded commands lose
    // their variables, while the plain one keeps %SystemRoot% and so is not startable.
    EXPECT_EQ(e->command.find(L'%') == std::wstring::npos, c.expandable);
  }
}

// What Windows' own list hides is not listed: parts of the system and updates of another
// entry. Values of another type or other numbers do not hide an entry.
TEST_F(UninstallKeys, EntriesWindowsHidesAreLeftOut) {
  // Each row adds one value to an otherwise ordinary entry and says whether the entry must still
  // be listed.
  struct Case {
    const wchar_t* name;
    std::function<void(HKEY)> mark;
    bool listed;
  } cases[] = {
      {L"Component", [](HKEY k) { SetDword(k, L"SystemComponent", 1); }, false},
      {L"Update", [](HKEY k) { SetString(k, L"ParentKeyName", L"Office"); }, false},
      {L"NotAComponent", [](HKEY k) { SetDword(k, L"SystemComponent", 0); }, true},
      {L"ComponentAsText", [](HKEY k) { SetString(k, L"SystemComponent", L"1"); }, true},
      {L"EmptyParent", [](HKEY k) { SetString(k, L"ParentKeyName", L""); }, true},
      {L"Plain", [](HKEY) {}, true},
  };
  for (const Case& c : cases) {
    Add(L"Machine", c.name, c.name, L"cmd.exe /c exit 0");
    // Make on the path Add just created gives a handle to that entry, which the row's mark writes
    // into.
    c.mark(key_.Make(std::wstring(L"Machine\\") + c.name).get());
  }
  std::vector<std::wstring> listed;
  // A judge that always says yes leaves the hiding rules as the only reason an entry is missing.
  for (const UninstallEntry& e : ReadUninstallEntries(keys_, [](const std::wstring&) { return true; }))
    listed.push_back(e.displayName);
  for (const Case& c : cases)
    EXPECT_EQ(std::find(listed.begin(), listed.end(), c.name) != listed.end(), c.listed)
        << std::string(c.name, c.name + wcslen(c.name));
}

// Even numbers get a program in a folder that does not exist, odd numbers get cmd.exe, so the
// first two entries, Program 0 and Program 1, are expected not startable and startable.
TEST_F(UninstallKeys, ThreeHundredEntriesNeedNoProcessStart) {
  for (int i = 0; i < 300; ++i)
    Add(L"Machine", L"P" + std::to_wstring(i), L"Program " + std::to_wstring(i),
        i % 2 ? L"cmd.exe /c exit 0" : L"C:\\missing\\u" + std::to_wstring(i) + L".exe");
  const std::vector<UninstallEntry> got = ReadUninstallEntries(keys_, [](const std::wstring& c) {
    // Any command ResolveCommand calls Undecided fails the test through NeverAsked; the rest are
    // judged by whether the program was Found.
    return ResolveCommand(c) == Resolution::Undecided ? NeverAsked(c) : ResolveCommand(c) == Resolution::Found;
  });
  ASSERT_EQ(got.size(), 300u);
  EXPECT_FALSE(got[0].startable);
  EXPECT_TRUE(got[1].startable);
}

// The entry gets a sub-key, so removal must delete the whole tree, not just the entry's own
// values.
TEST_F(UninstallKeys, RemovingAnEntryTakesItsWholeKey) {
  Add(L"Machine", L"App", L"App", L"x.exe");
  key_.Make(L"Machine\\App\\Sub");
  // Supplies the options that tell RemoveUninstallEntry where to save the backup made before a
  // deletion.
  test::TestRegBackups backups;
  std::vector<UninstallEntry> got = ReadUninstallEntries(keys_, [](const std::wstring&) { return false; });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(RemoveUninstallEntry(got[0], backups.Options(door::RegSource::UninstallList)).Done());
  // OpenKey yields a handle that tests false once the key is gone.
  EXPECT_FALSE(OpenKey(key_.Place(L"Machine\\App"), KEY_READ));
  // Already gone (an uninstaller removed it itself): nothing to save, nothing to remove.
  EXPECT_EQ(RemoveUninstallEntry(got[0], backups.Options()).refusal, door::Refusal::Missing);
  // A key that cannot be opened cannot lose the entry.
  UninstallEntry elsewhere = got[0];
  // A parent path that does not exist is refused the same way as an entry already deleted.
  elsewhere.key.path += L"\\NotThere";
  EXPECT_EQ(RemoveUninstallEntry(elsewhere, backups.Options()).refusal, door::Refusal::Missing);
  // Only the first, successful removal saved a file; both Missing refusals saved nothing.
  EXPECT_EQ(backups.FileCount(), 1u);
}

TEST_F(UninstallKeys, DeletingSavesTheWholeEntryToARecordedBackupFirst) {
  Add(L"Machine", L"App", L"App", L"x.exe");
  SetString(key_.Make(L"Machine\\App\\Sub").get(), L"Kept", L"value");
  const UninstallEntry e = ReadUninstallEntries(keys_, [](const std::wstring&) { return false; }).at(0);
  // A dump of the whole test key, taken so that both the failed removal and the replay can be
  // compared against it.
  const std::wstring before = test::RegistryDump(HKEY_CURRENT_USER, key_.path());

  // A backup that cannot be written removes nothing.
  {
    test::TestRegBackups blocked;
    // A plain file sits where the backup folder must go, so the backup cannot be written.
    test::WriteFile(blocked.folder(), "a file where the backup folder should be");
    EXPECT_EQ(RemoveUninstallEntry(e, blocked.Options()).refusal, door::Refusal::NotSaved);
    // Nothing changed: the backup is written before the key is deleted, and its failure stops the
    // deletion.
    EXPECT_EQ(test::RegistryDump(HKEY_CURRENT_USER, key_.path()), before);
  }

  test::TestRegBackups backups;
  ASSERT_TRUE(RemoveUninstallEntry(e, backups.Options(door::RegSource::UninstallList)).Done());
  EXPECT_FALSE(OpenKey(key_.Place(L"Machine\\App"), KEY_READ));
  // One record is kept for the saved file, with the source passed in the options.
  const auto records = backups.book().Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].source, door::RegSource::UninstallList);
  // The file is read as bytes and copied two bytes per character, so the checks below assume
  // UTF-16 text; a trailing odd byte would be dropped.
  const std::string file = test::ReadFile(records[0].file);
  std::wstring text(file.size() / 2, L'\0');
  memcpy(text.data(), file.data(), text.size() * 2);
  EXPECT_NE(text.find(L"Windows Registry Editor Version 5.00"), std::wstring::npos);
  // The sub-key appears with its full path under HKEY_CURRENT_USER, so the saved text names every
  // key of the entry.
  EXPECT_NE(text.find(L"[HKEY_CURRENT_USER\\" + key_.path() + L"\\Machine\\App\\Sub]"), std::wstring::npos);
  EXPECT_NE(text.find(L"\"Kept\"=\"value\""), std::wstring::npos);
  // The backup gives the whole entry back.
  EXPECT_EQ(door::ReplayRegistryBackup(records[0], nullptr), door::RegReplay::Done);
  // Replaying the record restores every value and sub-key, leaving the dump equal to the one taken
  // before.
  EXPECT_EQ(test::RegistryDump(HKEY_CURRENT_USER, key_.path()), before);
}

// A damaged key name never reaches the registry: RegDeleteTreeW of an empty name would
// empty the whole Uninstall key, and a name with ".." or a backslash reaches elsewhere.
TEST_F(UninstallKeys, DamagedEntryNamesAreRefusedAndNothingChanges) {
  // Two entries plus a Kept key beside them give the refused names something real to reach.
  Add(L"Machine", L"App", L"App", L"x.exe");
  Add(L"Machine", L"Other", L"Other", L"y.exe");
  SetString(key_.Make(L"Kept").get(), L"v", L"stays");
  const std::wstring before = test::RegistryDump(HKEY_CURRENT_USER, key_.path());
  test::TestRegBackups backups;
  // Each row copies this valid entry and replaces only its key name and parent path.
  const UninstallEntry good = ReadUninstallEntries(keys_, [](const std::wstring&) { return false; }).at(0);
  struct Case {
    std::wstring keyName;
    std::wstring parent;
    door::Refusal want;
  } cases[] = {
      {L"", good.key.path, door::Refusal::BadName},
      {L"..", good.key.path, door::Refusal::BadName},
      {L"..\\Kept", good.key.path, door::Refusal::BadName},
      {L"App\\", good.key.path, door::Refusal::BadName},
      {L"App\nx", good.key.path, door::Refusal::BadName},
      // The system's own Uninstall key itself, named as an entry of its parent.
      {L"Uninstall", L"Software\\Microsoft\\Windows\\CurrentVersion", door::Refusal::ProtectedKey},
      {L"Software", L"", door::Refusal::BadName},
      {std::wstring(300, L'x'), good.key.path, door::Refusal::BadName},
      {L"Uninstall", L"Software\\Microsoft\\Windows\\CurrentVersion\\..\\CurrentVersion", door::Refusal::BadName},
  };
  // Each refusal is checked by its kind; the parent path is checked as well as the name, so a ".."
  // in the parent is refused and the system's own key under its parent is protected.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keyName.begin(), c.keyName.end()));
    UninstallEntry e = good;
    e.keyName = c.keyName;
    e.key.path = c.parent;
    const door::Outcome o = RemoveUninstallEntry(e, backups.Options(door::RegSource::UninstallList));
    EXPECT_EQ(o.refusal, c.want);
  }
  // No row changed the registry, saved a file or added a record: names are checked before any
  // backup or deletion.
  EXPECT_EQ(test::RegistryDump(HKEY_CURRENT_USER, key_.path()), before);
  EXPECT_EQ(backups.FileCount(), 0u);
  EXPECT_TRUE(backups.book().Records().empty());
}

// The prefix's own machine keys, both views, and the user's key.
TEST(UninstallSystemKeys, EntriesInBothViewsAndTheUsersKeyAreListed) {
  // Three places are expected in the order 64-bit view, 32-bit view, user key, matching the names
  // below.
  const std::vector<RegPlace> keys = SystemUninstallKeys();
  ASSERT_EQ(keys.size(), 3u);
  const wchar_t* names[] = {L"VantrelTest64", L"VantrelTest32", L"VantrelTestUser"};
  for (size_t i = 0; i < 3; ++i) {
    // The entry does not exist beforehand, so the assert relies on this call, with its final true,
    // creating it.
    win::RegKey k = OpenKey({keys[i].root, keys[i].path + L"\\" + names[i], keys[i].view}, KEY_ALL_ACCESS, true);
    ASSERT_TRUE(k) << i;
    SetString(k.get(), L"DisplayName", names[i]);
    SetString(k.get(), L"UninstallString", L"cmd.exe /c exit 0");
  }
  const std::vector<UninstallEntry> got = ReadUninstallEntries(keys);
  for (size_t i = 0; i < 3; ++i) {
    // Each test entry must be listed exactly once, in the view it was written to, and as
    // startable.
    int seen = 0;
    for (const UninstallEntry& e : got)
      if (e.keyName == names[i]) {
        ++seen;
        EXPECT_EQ(e.key.view, keys[i].view);
        EXPECT_TRUE(e.startable);
      }
    EXPECT_EQ(seen, 1) << i;
    // The entry is built by hand rather than taken from got, so removal works from its fields
    // alone.
    UninstallEntry e{names[i], names[i], L"", keys[i], true};
    // The 32-bit view's entry is saved under its native name, WOW6432Node.
    test::TestRegBackups backups;
    EXPECT_TRUE(RemoveUninstallEntry(e, backups.Options(door::RegSource::UninstallList)).Done()) << i;
    ASSERT_EQ(backups.book().Records().size(), 1u);
    const std::string file = test::ReadFile(backups.book().Records()[0].file);
    std::wstring text(file.size() / 2, L'\0');
    memcpy(text.data(), file.data(), text.size() * 2);
    // The backup names WOW6432Node for the 32-bit view's entry and for no other.
    EXPECT_EQ(text.find(L"WOW6432Node") != std::wstring::npos, keys[i].view == KEY_WOW64_32KEY) << i;
    // The entry is gone after removal, which also leaves the real Uninstall keys as they were.
    EXPECT_FALSE(OpenKey({keys[i].root, keys[i].path + L"\\" + names[i], keys[i].view}, KEY_READ)) << i;
  }
}

}  // namespace

// A deleted entry comes back from the change journal whole: every value and sub-key.
TEST_F(UninstallKeys, ADeletedEntryUndoesThroughTheJournal) {
  Add(L"Machine", L"App", L"App", L"C:\\missing\\u.exe");
  win::RegKey sub = key_.Make(L"Machine\\App\\Sub");
  // The DWORD value is written with the raw API, so the restored entry must carry a non-string
  // type too.
  const DWORD one = 1;
  ::RegSetValueExW(sub.get(), L"Flag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  // The handle is closed before the dump and the deletion.
  sub.reset();
  const std::wstring before = test::RegistryDump(HKEY_CURRENT_USER, key_.path());
  test::TestRegBackups backups;
  test::TestJournal j;
  door::RegOptions options = backups.Options(door::RegSource::UninstallList);
  // Attaching a journal makes the removal record a change that can later be undone.
  options.journal = &j.journal();
  std::vector<UninstallEntry> got = ReadUninstallEntries(keys_, [](const std::wstring&) { return false; });
  ASSERT_EQ(got.size(), 1u);
  ASSERT_TRUE(RemoveUninstallEntry(got[0], options).Done());
  // The deletion really changed the key, so the equal dump after Undo shows a restore rather than
  // no change.
  ASSERT_NE(test::RegistryDump(HKEY_CURRENT_USER, key_.path()), before);
  // The last journal entry is the one the removal just recorded.
  const long long id = j.LastId();
  EXPECT_EQ(j.journal().Find(id)->part, journal::Part::UninstallList);
  // Undo reports Done and puts back the entry, its Sub key and the Flag value.
  EXPECT_EQ(j.journal().Undo(id).result, journal::UndoResult::Done);
  EXPECT_EQ(test::RegistryDump(HKEY_CURRENT_USER, key_.path()), before);
}
