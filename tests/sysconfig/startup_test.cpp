// The start-up list on the test prefix's registry and on Startup folders made here.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <functional>

#include "frame/journal.h"
#include "frame/shellutil.h"
#include "frame/strings.h"
#include "frame/shortcut.h"
#include "support/fixtures.h"
#include "sysconfig/reg_fixture.h"
#include "sysconfig/startup.h"

using namespace vtl;

namespace {

// Fixture that gives each test three empty Run keys under its own test key and two empty Startup
// folders in a temporary directory, all named in places_, so every read and write here sees only
// these places.
class StartupSources : public ::testing::Test {
protected:
  void SetUp() override {
    // The keys and folders are made before places_ names them; places_ only records their places
    // and labels.
    userRun_ = key_.Make(L"UserRun");
    machineRun_ = key_.Make(L"MachineRun");
    machineRun32_ = key_.Make(L"MachineRun32");
    test::MakeDirs(dir_ / L"Common");
    test::MakeDirs(dir_ / L"User");
    // The order of runKeys is the order rows come back in: user Run, then machine Run, then the
    // 32-bit machine view. Two entries share ssMachineRun, so only a row's place tells which view
    // it came from.
    places_.runKeys = {{ssUserRun, key_.Place(L"UserRun"), L"user location"},
                       {ssMachineRun, key_.Place(L"MachineRun"), L"machine location"},
                       {ssMachineRun, key_.Place(L"MachineRun32"), L"machine 32-bit location"}};
    places_.commonFolder = dir_ / L"Common";
    places_.userFolder = dir_ / L"User";
  }

  test::TempDir dir_;
  test::TestKey key_{L"Startup"};
  // backups_ supplies the options that delete calls take and the folder where deleted entries are
  // kept.
  test::TestRegBackups backups_;
  win::RegKey userRun_, machineRun_, machineRun32_;
  StartupPlaces places_;
};

// Only a leading quoted path is split off as the target. Unquoted text is never split at a blank,
// so the whole of C:\Tools\app.exe /min stays the target, and quotes inside the arguments are kept
// as typed.
TEST(StartupSplit, CommandLinesBecomeTargetAndArguments) {
  struct Case {
    const wchar_t* text;
    SplitCommand want;
  } cases[] = {
      {L"C:\\Tools\\app.exe /min", {L"C:\\Tools\\app.exe /min", L""}},
      {L"\"C:\\Program Files\\app.exe\" /min", {L"C:\\Program Files\\app.exe", L"/min"}},
      {L"\"C:\\Program Files\\app.exe\"", {L"C:\\Program Files\\app.exe", L""}},
      {L"C:\\Tools\\app.exe \"D:\\My Files\\a.txt\"", {L"C:\\Tools\\app.exe", L"\"D:\\My Files\\a.txt\""}},
      {L"", {L"", L""}},
  };
  // The streamed text narrows each wide character to a byte so a failure names its case; every
  // case here is plain ASCII.
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.text), c.want) << std::string(c.text, c.text + wcslen(c.text));
}

// Rows are ordered by source, not by the order values were written: user Run, machine Run, 32-bit
// machine Run, common folder, user folder. notes.txt is not a shortcut, so five rows come back,
// not six.
TEST_F(StartupSources, ListsTheFourSourcesInOrderWithTheirLocations) {
  SetString(machineRun_.get(), L"Machine", L"C:\\m.exe");
  SetString(userRun_.get(), L"User", L"C:\\u.exe -x");
  SetString(machineRun32_.get(), L"Old32", L"C:\\old.exe");
  ASSERT_TRUE(WriteShortcut(dir_ / L"User\\Tool.lnk", L"C:\\Tools\\tool.exe", L"-s"));
  ASSERT_TRUE(WriteShortcut(dir_ / L"Common\\Shared.lnk", L"C:\\Shared\\s.exe", L""));
  test::WriteFile(dir_ / L"User\\notes.txt", "not a shortcut");

  const std::vector<StartupEntry> got = ReadStartupEntries(places_);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].name, L"User");
  EXPECT_EQ(got[0].commandLine, L"C:\\u.exe -x");
  EXPECT_EQ(got[0].location, L"user location");
  EXPECT_EQ(got[0].source, ssUserRun);
  EXPECT_EQ(got[1].name, L"Machine");
  EXPECT_EQ(got[1].source, ssMachineRun);
  EXPECT_EQ(got[2].name, L"Old32");
  EXPECT_EQ(got[2].location, L"machine 32-bit location");
  EXPECT_EQ(got[2].source, ssMachineRun);
  EXPECT_EQ(got[3].name, L"Shared");
  // A shortcut's command line is rebuilt with its target quoted even when it holds no blank.
  // Arguments follow after one space only when there are any: Shared has none, and Tool gives
  // "-s".
  EXPECT_EQ(got[3].commandLine, L"\"C:\\Shared\\s.exe\"");
  // A folder row's location is the folder path itself, while a Run row's location is the label
  // given in runKeys.
  EXPECT_EQ(got[3].location, dir_ / L"Common");
  EXPECT_EQ(got[3].source, ssCommonFolder);
  EXPECT_EQ(got[4].name, L"Tool");
  EXPECT_EQ(got[4].commandLine, L"\"C:\\Tools\\tool.exe\" -s");
  EXPECT_EQ(got[4].source, ssUserFolder);
}

// Values that are not text start nothing at logon: each is passed over and every value
// after it, in its own key and the others, is still listed.
TEST_F(StartupSources, ValuesThatAreNotTextArePassedOver) {
  // A DWORD value and a binary value are placed between text values, so the test shows that
  // reading goes on past each of them within the same key.
  const DWORD n = 5;
  const BYTE bytes[3] = {1, 2, 3};
  // Named in the order written, which is also their order by name (Wine lists by name).
  SetString(userRun_.get(), L"1 First", L"C:\\first.exe");
  ::RegSetValueExW(userRun_.get(), L"2 Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
  SetString(userRun_.get(), L"3 After number", L"C:\\after.exe");
  ::RegSetValueExW(userRun_.get(), L"4 Binary", 0, REG_BINARY, bytes, sizeof bytes);
  SetString(userRun_.get(), L"5 After binary", L"C:\\last.exe");
  SetString(machineRun_.get(), L"Machine", L"C:\\m.exe");
  const std::vector<StartupEntry> got = ReadStartupEntries(places_);
  std::vector<std::wstring> names;
  for (const StartupEntry& e : got) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"1 First", L"3 After number", L"5 After binary", L"Machine"}));
  // Every listed row has a command line, so no empty row stands in for a skipped value.
  for (const StartupEntry& e : got) EXPECT_FALSE(e.commandLine.empty());
}

// Each pass adds, changes and deletes one entry, leaving the places empty again, so the next
// source starts with exactly one row.
TEST_F(StartupSources, AddChangeAndDeleteInEverySource) {
  for (int source : {ssUserRun, ssMachineRun, ssCommonFolder, ssUserFolder}) {
    SCOPED_TRACE(source);
    StartupChange added = WriteStartupEntry(places_, source, L"Entry", L"\"C:\\Program Files\\app.exe\" /min");
    ASSERT_TRUE(added.ok);
    std::vector<StartupEntry> now = ReadStartupEntries(places_);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].source, source);
    EXPECT_EQ(now[0].location, added.entry.location);
    // This relies on both folder sources comparing at or above ssCommonFolder and both Run sources
    // below it.
    const bool folder = source >= ssCommonFolder;
    EXPECT_EQ(now[0].commandLine, L"\"C:\\Program Files\\app.exe\" /min");
    if (folder) {
      // The shortcut stores the target without the quotes it was typed with.
      EXPECT_EQ(GetShortcutTarget(added.entry.location + L"\\Entry.lnk"), L"C:\\Program Files\\app.exe");
    }

    ASSERT_TRUE(ChangeStartupEntry(now[0], L"C:\\Other\\b.exe").ok);
    now = ReadStartupEntries(places_);
    ASSERT_EQ(now.size(), 1u);
    // For an unquoted new path, a Run value stores the text exactly as given, while a shortcut
    // lists its target quoted again.
    EXPECT_EQ(now[0].commandLine, folder ? L"\"C:\\Other\\b.exe\"" : L"C:\\Other\\b.exe");

    // Done() on the result is the success test for deletes, which return a refusal rather than the
    // ok flag used by the write calls.
    EXPECT_TRUE(DeleteStartupEntry(now[0], backups_.Options(door::RegSource::StartupManager)).Done());
    EXPECT_TRUE(ReadStartupEntries(places_).empty());
  }
}

// A shortcut's command line as listed splits back into the very arguments it holds, so
// saving it unchanged changes nothing, and a changed one keeps the arguments as typed.
TEST_F(StartupSources, ShortcutArgumentsSurviveTheirCommandLine) {
  struct Case {
    const wchar_t* arguments;
  } cases[] = {{L"/a \"b c\""}, {L"-v"}, {L"\"quoted first\" -x"}, {L"\"only quoted\""}, {L" leading blank"}, {L""}};
  // Each pass writes and then deletes the same link, so the folder holds exactly one row every
  // time.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.arguments, c.arguments + wcslen(c.arguments)));
    const std::wstring link = dir_ / L"User\\Tool.lnk";
    ASSERT_TRUE(WriteShortcut(link, L"C:\\Program Files\\Tool\\tool.exe", c.arguments));
    std::vector<StartupEntry> got = ReadStartupEntries(places_);
    ASSERT_EQ(got.size(), 1u);
    const SplitCommand split = SplitCommandLine(got[0].commandLine);
    EXPECT_EQ(split.target, L"C:\\Program Files\\Tool\\tool.exe");
    EXPECT_EQ(split.arguments, c.arguments);

    // Saving the listed line unchanged must reproduce the stored arguments exactly and must list
    // the same line again.
    ASSERT_TRUE(ChangeStartupEntry(got[0], got[0].commandLine).ok);
    std::wstring target, arguments;
    ASSERT_TRUE(ReadShortcutParts(link, target, arguments));
    EXPECT_EQ(arguments, c.arguments);
    EXPECT_EQ(ReadStartupEntries(places_).at(0).commandLine, got[0].commandLine);

    // A new target typed before the same arguments keeps them as they stand.
    ASSERT_TRUE(ChangeStartupEntry(got[0], L"\"C:\\Other\\b.exe\"" + (*c.arguments ? L" " + std::wstring(c.arguments) : L"")).ok);
    // For " leading blank" the new line is the quoted path followed by two blanks, and the stored
    // arguments must still start with exactly one blank.
    ASSERT_TRUE(ReadShortcutParts(link, target, arguments));
    EXPECT_EQ(target, L"C:\\Other\\b.exe");
    EXPECT_EQ(arguments, c.arguments);
    ::DeleteFileW(link.c_str());
  }
}

// A Run value that Windows expands at logon stays expandable when it is changed; a text
// that gains a %variable% the user typed becomes expandable.
TEST_F(StartupSources, RunValuesKeepTheirExpandableType) {
  // setExpand writes REG_EXPAND_SZ directly; the byte count includes the terminating null, so 5
  // characters are written as 12 bytes.
  auto setExpand = [&](const wchar_t* name, const std::wstring& text) {
    ::RegSetValueExW(userRun_.get(), name, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  };
  // Only the type is queried here, with no data buffer; the text is checked separately through
  // QueryString.
  auto typeOf = [&](const wchar_t* name) {
    DWORD type = 0;
    ::RegQueryValueExW(userRun_.get(), name, nullptr, &type, nullptr, nullptr);
    return type;
  };
  struct Case {
    const wchar_t* name;
    bool expandable;      // stored as REG_EXPAND_SZ before the change
    const wchar_t* before;
    const wchar_t* after;
    DWORD want;
  } cases[] = {
      {L"Expand", true, L"%ProgramFiles%\\Tool\\tool.exe", L"%ProgramFiles%\\Tool\\tool.exe /min", REG_EXPAND_SZ},
      {L"ExpandLosesVariable", true, L"%SystemRoot%\\a.exe", L"C:\\a.exe", REG_EXPAND_SZ},
      {L"PlainGainsVariable", false, L"C:\\a.exe", L"%SystemRoot%\\a.exe", REG_EXPAND_SZ},
      {L"PlainKeepsItsOwnPercent", false, L"C:\\a.exe %1%", L"C:\\b.exe %1%", REG_SZ},
      {L"PlainStaysPlain", false, L"C:\\a.exe", L"C:\\b.exe 100%", REG_SZ},
  };
  // All five values are written before a single read, so the list holds every case at once.
  for (const Case& c : cases) {
    if (c.expandable) setExpand(c.name, c.before);
    else SetString(userRun_.get(), c.name, c.before);
  }
  std::vector<StartupEntry> got = ReadStartupEntries(places_);
  ASSERT_EQ(got.size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
    const auto e = std::find_if(got.begin(), got.end(), [&](const StartupEntry& x) { return x.name == c.name; });
    ASSERT_NE(e, got.end());
    // A plain value turns expandable only when it gains a variable. PlainKeepsItsOwnPercent keeps
    // %1% both before and after and stays REG_SZ, and a lone "100%" stays plain. An expandable
    // value keeps its type even after losing its variable.
    EXPECT_EQ(e->commandLine, c.before);  // listed as stored, not expanded
    const StartupChange changed = ChangeStartupEntry(*e, c.after);
    ASSERT_TRUE(changed.ok);
    EXPECT_EQ(typeOf(c.name), c.want);
    // Whatever the type, the stored text must be exactly the new text, with nothing expanded.
    EXPECT_EQ(QueryString(userRun_.get(), c.name), c.after);
  }
  // A new entry with a variable in it is written expandable, one without as plain text.
  ASSERT_TRUE(WriteStartupEntry(places_, ssUserRun, L"NewExpand", L"%windir%\\x.exe").ok);
  ASSERT_TRUE(WriteStartupEntry(places_, ssUserRun, L"NewPlain", L"C:\\x.exe").ok);
  // static_cast is needed because the REG_ macros are not typed DWORD, and EXPECT_EQ compares the
  // types as well as the values.
  EXPECT_EQ(typeOf(L"NewExpand"), static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(typeOf(L"NewPlain"), static_cast<DWORD>(REG_SZ));
}

// The row comes from MachineRun32 and shares ssMachineRun with MachineRun, so the write must
// follow the row's place; a second Old32 in MachineRun would mean the write went to the wrong
// view.
TEST_F(StartupSources, RegistryRowsAreChangedInTheViewTheyCameFrom) {
  SetString(machineRun32_.get(), L"Old32", L"C:\\old.exe");
  std::vector<StartupEntry> got = ReadStartupEntries(places_);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_TRUE(ChangeStartupEntry(got[0], L"C:\\new.exe").ok);
  EXPECT_EQ(QueryString(machineRun32_.get(), L"Old32").value_or(L""), L"C:\\new.exe");
  EXPECT_FALSE(ValueExists(machineRun_.get(), L"Old32"));
}

TEST_F(StartupSources, FailuresAreToldApart) {
  // A shortcut that cannot be saved gives the system's reason; a missing key stays silent.
  places_.commonFolder = dir_ / L"Missing\\Folder";
  // The parent of the common folder does not exist, so saving the shortcut fails with a system
  // message and leaves no file behind.
  StartupChange c = WriteStartupEntry(places_, ssCommonFolder, L"X", L"C:\\x.exe");
  EXPECT_FALSE(c.ok);
  EXPECT_FALSE(c.error.empty());
  EXPECT_FALSE(test::Exists(dir_ / L"Missing\\Folder\\X.lnk"));

  // With the user Run key missing, the write fails but its error stays empty; callers tell the two
  // failures apart by error.empty().
  places_.runKeys[0].place.path += L"\\NotThere";
  c = WriteStartupEntry(places_, ssUserRun, L"X", L"C:\\x.exe");
  EXPECT_FALSE(c.ok);
  EXPECT_TRUE(c.error.empty());

  // An entry that is gone already says so; its row may leave.
  StartupEntry gone{L"Gone", L"", L"", ssMachineRun, key_.Place(L"MachineRun")};
  // The aggregate fields run name, commandLine, location, source, place. No Gone value was ever
  // written to MachineRun, so the delete reports Missing instead of failing.
  EXPECT_EQ(DeleteStartupEntry(gone, backups_.Options()).refusal, door::Refusal::Missing);
  // A folder row needs no registry place; the missing Gone.lnk in User gives the same Missing
  // refusal.
  StartupEntry noFile{L"Gone", L"", dir_ / L"User", ssUserFolder, {}};
  EXPECT_EQ(DeleteStartupEntry(noFile, backups_.Options()).refusal, door::Refusal::Missing);
}

TEST_F(StartupSources, DeletedShortcutsAreKeptBesideTheRegistryBackups) {
  ASSERT_TRUE(WriteShortcut(dir_ / L"User\\Tool.lnk", L"C:\\Tools\\tool.exe", L"-s"));
  const std::string bytes = test::ReadFile(dir_ / L"User\\Tool.lnk");
  const std::vector<StartupEntry> got = ReadStartupEntries(places_);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_TRUE(DeleteStartupEntry(got[0], backups_.Options(door::RegSource::StartupManager)).Done());
  EXPECT_FALSE(test::Exists(dir_ / L"User\\Tool.lnk"));
  WIN32_FIND_DATAW fd;
  // Backup names end in " Tool.lnk" after some prefix, and the wildcard matches whatever comes
  // before it. Only the first match is read.
  HANDLE h = ::FindFirstFileW((backups_.folder() + L"\\* Tool.lnk").c_str(), &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ::FindClose(h);
  // The kept file must be byte for byte the shortcut that was deleted.
  EXPECT_EQ(test::ReadFile(backups_.folder() + L"\\" + fd.cFileName), bytes);
}

// Hostile names through start-up deletion: each is refused with its reason and nothing
// outside the entry changes.
TEST_F(StartupSources, DamagedEntriesAreRefusedAndNothingElseChanges) {
  // Kept is a real value that each malformed registry case names, and outside.lnk sits one level
  // above User, where "..\outside" would point.
  SetString(userRun_.get(), L"Kept", L"C:\\kept.exe");
  test::WriteFile(dir_ / L"outside.lnk", "not touched");
  // The whole test key is dumped before the deletes, so any value that a refused delete touched
  // would show as a difference.
  const std::wstring before = test::RegistryDump(HKEY_CURRENT_USER, key_.path());
  struct Case {
    StartupEntry entry;
    door::Refusal want;
  } cases[] = {
      {{L"Kept", L"", L"", ssUserRun, {HKEY_CURRENT_USER, L"", 0}}, door::Refusal::BadName},
      {{L"Kept", L"", L"", ssUserRun, {HKEY_CURRENT_USER, key_.path() + L"\\..\\UserRun", 0}}, door::Refusal::BadName},
      {{L"Kept", L"", L"", ssUserRun, {HKEY_CURRENT_USER, L"\\" + key_.path() + L"\\UserRun", 0}}, door::Refusal::BadName},
      {{L"Kept", L"", L"", ssUserRun, {nullptr, key_.path() + L"\\UserRun", 0}}, door::Refusal::BadName},
      {{L"Kept\nx", L"", L"", ssUserRun, key_.Place(L"UserRun")}, door::Refusal::BadName},
      {{std::wstring(20000, L'n'), L"", L"", ssUserRun, key_.Place(L"UserRun")}, door::Refusal::BadName},
      {{L"Kept", L"", L"", ssUserRun, {HKEY_CURRENT_USER, key_.path() + L"\\" + std::wstring(300, L'k'), 0}},
       door::Refusal::BadName},
      {{L"..\\outside", L"", dir_ / L"User", ssUserFolder, {}}, door::Refusal::NotFullPath},
      {{L"Tool", L"", L"User", ssUserFolder, {}}, door::Refusal::NotFullPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry.name.begin(), c.entry.name.end()));
    EXPECT_EQ(DeleteStartupEntry(c.entry, backups_.Options(door::RegSource::StartupManager)).refusal, c.want);
  }
  EXPECT_EQ(test::RegistryDump(HKEY_CURRENT_USER, key_.path()), before);
  EXPECT_TRUE(test::Exists(dir_ / L"outside.lnk"));
  // A refused delete makes no backup file either.
  EXPECT_EQ(backups_.FileCount(), 0u);
}

// Unlike the fixture tests, this one reads the real system places; the count of 3 assumes the
// 64-bit build noted on the next line.
TEST(StartupPlacesOfTheSystem, BothMachineViewsAndTheStartupFolders) {
  const StartupPlaces p = StartupPlaces::System();
  ASSERT_EQ(p.runKeys.size(), 3u);  // a 64-bit program on a 64-bit system
  EXPECT_EQ(p.runKeys[0].location, L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
  EXPECT_EQ(p.runKeys[1].location, L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
  // The third Run key is opened in the 32-bit registry view, and its label names that view's path.
  EXPECT_EQ(p.runKeys[2].place.view, static_cast<REGSAM>(KEY_WOW64_32KEY));
  EXPECT_NE(p.runKeys[2].location.find(L"WOW6432Node"), std::wstring::npos);
  EXPECT_EQ(p.commonFolder, GetSpecialFolder(CSIDL_COMMON_STARTUP));
  EXPECT_EQ(p.userFolder, GetSpecialFolder(CSIDL_STARTUP));
  // The folder path has no trailing backslash, so callers can append "\\name.lnk" directly, as the
  // add test does with its location.
  EXPECT_NE(p.userFolder.back(), L'\\');
}

}  // namespace

// Every kind of start-up change, undone through the change journal, gives back exactly the
// Run values (types and bytes) and the Startup folders' shortcut bytes it found; Redo makes
// it again.
TEST_F(StartupSources, EveryChangeUndoesThroughTheJournalToTheSameState) {
  // Existing starts out expandable, so undoing its change must bring back the type as well as the
  // text.
  SetString(userRun_.get(), L"Existing", L"%windir%\\old.exe", REG_EXPAND_SZ);
  ASSERT_TRUE(WriteShortcut(dir_ / L"User\\Existing.lnk", L"C:\\Tools\\old.exe", L"-s"));
  // dump joins the registry dump with every file in both folders and its raw bytes, each byte
  // widened to one character, so any change to a shortcut's content or any extra file shows up.
  auto dump = [&] {
    std::wstring d = test::RegistryDump(HKEY_CURRENT_USER, key_.path());
    for (const wchar_t* f : {L"User", L"Common"}) {
      WIN32_FIND_DATAW fd;
      HANDLE h = ::FindFirstFileW((dir_ / (std::wstring(f) + L"\\*")).c_str(), &fd);
      if (h == INVALID_HANDLE_VALUE) continue;
      do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::string bytes = test::ReadFile(dir_ / (std::wstring(f) + L"\\" + fd.cFileName));
        d += std::wstring(f) + L"\\" + fd.cFileName + L"=" + std::wstring(bytes.begin(), bytes.end()) + L"\n";
      } while (::FindNextFileW(h, &fd));
      ::FindClose(h);
    }
    return d;
  };
  // find returns a default StartupEntry when no row matches, and then the action under test is
  // expected to fail.
  auto find = [&](int source, const wchar_t* name) {
    for (const StartupEntry& e : ReadStartupEntries(places_))
      if (e.source == source && e.name == name) return e;
    return StartupEntry{};
  };
  test::TestJournal j;
  // Deletes take the journal through options, while writes and changes take it as their last
  // argument.
  door::RegOptions options = backups_.Options(door::RegSource::StartupManager);
  options.journal = &j.journal();
  const struct {
    const char* what;
    std::function<bool()> act;
  } cases[] = {
      {"add a Run value", [&] { return WriteStartupEntry(places_, ssUserRun, L"New", L"C:\\new.exe", &j.journal()).ok; }},
      {"add a shortcut", [&] { return WriteStartupEntry(places_, ssCommonFolder, L"New", L"C:\\new.exe -q", &j.journal()).ok; }},
      {"change a Run value", [&] { return ChangeStartupEntry(find(ssUserRun, L"Existing"), L"C:\\new.exe", &j.journal()).ok; }},
      {"change a shortcut", [&] { return ChangeStartupEntry(find(ssUserFolder, L"Existing"), L"C:\\new.exe /x", &j.journal()).ok; }},
      {"delete a Run value", [&] { return DeleteStartupEntry(find(ssUserRun, L"Existing"), options).Done(); }},
      {"delete a shortcut", [&] { return DeleteStartupEntry(find(ssUserFolder, L"Existing"), options).Done(); }},
  };
  // The later cases act on Existing, which is there again for each of them because every earlier
  // case ends undone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring before = dump();
    ASSERT_TRUE(c.act());
    const std::wstring after = dump();
    ASSERT_NE(after, before);
    // LastId is the record just made by this case's action.
    const long long id = j.LastId();
    EXPECT_EQ(j.journal().Find(id)->part, journal::Part::StartupManager);
    EXPECT_EQ(j.journal().Undo(id).result, journal::UndoResult::Done);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(j.journal().Redo(id).result, journal::UndoResult::Done);
    EXPECT_EQ(dump(), after);
    // A second Undo after Redo shows that the redone record can be undone again.
    EXPECT_EQ(j.journal().Undo(id).result, journal::UndoResult::Done);
    EXPECT_EQ(dump(), before);
  }
}

// A shortcut replaced after it was deleted is a conflict: Undo leaves the new one alone
// until told to overwrite it.
TEST_F(StartupSources, UndoOfADeletedShortcutThatCameBackAsks) {
  // The original shortcut is read into bytes before the delete so the forced undo can be checked
  // against them.
  ASSERT_TRUE(WriteShortcut(dir_ / L"User\\Tool.lnk", L"C:\\Tools\\tool.exe", L"-s"));
  const std::string original = test::ReadFile(dir_ / L"User\\Tool.lnk");
  test::TestJournal j;
  door::RegOptions options = backups_.Options(door::RegSource::StartupManager);
  options.journal = &j.journal();
  ASSERT_TRUE(DeleteStartupEntry(ReadStartupEntries(places_)[0], options).Done());
  // The same name is written again with another target after the journal recorded the delete.
  ASSERT_TRUE(WriteShortcut(dir_ / L"User\\Tool.lnk", L"C:\\Other\\other.exe", L""));
  const std::string replaced = test::ReadFile(dir_ / L"User\\Tool.lnk");
  const long long id = j.LastId();
  // Undo sees a file where the deleted one should return, reports Conflict, and leaves the new
  // file untouched.
  EXPECT_EQ(j.journal().Undo(id).result, journal::UndoResult::Conflict);
  EXPECT_EQ(test::ReadFile(dir_ / L"User\\Tool.lnk"), replaced);
  // The second argument forces the undo, which replaces the new shortcut with the original bytes.
  EXPECT_EQ(j.journal().Undo(id, true).result, journal::UndoResult::Done);
  EXPECT_EQ(test::ReadFile(dir_ / L"User\\Tool.lnk"), original);
}
