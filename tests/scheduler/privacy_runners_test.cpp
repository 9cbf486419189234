// The unattended registry cleaner and the internet privacy lists, on keys of the test
// prefix's registry made by the tests.
#include <gtest/gtest.h>

#include <string>

#include "frame/appfolder.h"
#include "frame/door_registry.h"
#include "frame/journal.h"
#include "frame/regfile.h"
#include "frame/tables.h"
#include "scheduler/runners.h"
#include "support/fixtures.h"

using namespace vtl;
using namespace vtl::test;

namespace {

// A key below HKEY_CURRENT_USER, deleted with everything in it at the end.
class TestKey {
public:
  explicit TestKey(std::wstring path) : path_(std::move(path)) {
    ::RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
  }
  ~TestKey() {
    ::RegCloseKey(key_);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  }
  void Set(const wchar_t* name, const std::wstring& data, DWORD type = REG_SZ) {
    ::RegSetValueExW(key_, name, 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  }
  bool Has(const wchar_t* name) const {
    return ::RegQueryValueExW(key_, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  }
  const std::wstring& path() const { return path_; }

private:
  std::wstring path_;
  HKEY key_ = nullptr;
};

std::wstring OwnKey() { return L"Software\\VantrelTest\\Sched" + std::to_wstring(::GetCurrentProcessId()); }

TEST(RegistryCleanerRun, DeletesMissingPathsOnFixedDrivesAfterABackup) {
  TempDir backups;
  TestKey key(OwnKey() + L"\\Sub");
  key.Set(L"gone", L"C:\\Program Files\\Gone\\app.exe /s");
  key.Set(L"kept", AppFolder() + L"scheduler_tests.exe");
  key.Set(L"cd", L"E:\\Gone\\setup.exe");  // the CD drive: not judged
  key.Set(L"expand", L"C:\\Gone\\y.exe", REG_EXPAND_SZ);
  RunEnv env;
  env.appFolder = AppFolder();
  env.registryKey = OwnKey();
  env.registryBackupFolder = backups.path();
  // Only the current user's hive is chosen.
  const RunReport r = RunRegistryCleaner(L"1|0|0|", env);
  EXPECT_EQ(r.values, 1u);
  EXPECT_FALSE(key.Has(L"gone"));
  EXPECT_TRUE(key.Has(L"kept"));
  EXPECT_TRUE(key.Has(L"cd"));
  EXPECT_TRUE(key.Has(L"expand"));
  ASSERT_EQ(r.removed.size(), 1u);
  EXPECT_NE(r.removed[0].find(L"gone"), std::wstring::npos);
  const std::wstring backup = NewestRegistryBackup(backups.path());
  ASSERT_FALSE(backup.empty());
  EXPECT_NE(ReadFile(backup).size(), 0u);
}

// What an unattended run removed is in the change journal as one session that the run log
// names, and undoing that session gives every value back as it was.
TEST(RegistryCleanerRun, ARunIsOneJournalSessionThatUndoesWhole) {
  TempDir backups, data;
  TestKey key(OwnKey() + L"\\Sub");
  key.Set(L"gone", L"C:\\Program Files\\Gone\\app.exe /s");
  key.Set(L"gone too", L"C:\\Gone\\b.exe");
  const std::wstring before = RegistryDump(HKEY_CURRENT_USER, OwnKey());
  RunEnv env;
  env.registryKey = OwnKey();
  env.registryBackupFolder = backups.path();
  env.dataFolder = data.path();
  const RunReport r = RunRegistryCleaner(L"1|0|0|", env);
  EXPECT_EQ(r.values, 2u);

  TableStore store;
  store.Open({data.path(), L""});
  journal::ChangeJournal journal(store);
  journal.SetRegistryBackupFolder(backups.path());
  const std::vector<journal::Entry> records = journal.Entries();
  ASSERT_EQ(records.size(), 2u);
  const std::wstring session = records[0].session;
  EXPECT_EQ(records[1].session, session);
  EXPECT_EQ(records[0].part, journal::Part::ScheduledRegistryCleaner);
  bool named = false;
  for (const auto& note : r.notes)
    named |= note.find(session) != std::wstring::npos &&
             note.find(L" " + std::to_wstring(records[1].id)) != std::wstring::npos;
  EXPECT_TRUE(named);
  EXPECT_EQ(journal.UndoSession(session).result, journal::UndoResult::Done);
  EXPECT_EQ(RegistryDump(HKEY_CURRENT_USER, OwnKey()), before);
}

TEST(RegistryCleanerRun, DeletesNothingWhenTheBackupCannotBeWritten) {
  TempDir dir;
  WriteFile(dir / L"file", "a file where the backup folder should be");
  TestKey key(OwnKey());
  key.Set(L"gone", L"C:\\Program Files\\Gone\\app.exe");
  RunEnv env;
  env.registryKey = OwnKey();
  env.registryBackupFolder = dir / L"file\\backups";
  const RunReport r = RunRegistryCleaner(L"1|0|0|", env);
  EXPECT_EQ(r.values, 0u);
  EXPECT_TRUE(key.Has(L"gone"));
  EXPECT_EQ(r.notes.size(), 1u);
  // No hive chosen: nothing is walked.
  env.registryBackupFolder = dir.path();
  EXPECT_EQ(RunRegistryCleaner(L"0|0|0|", env).values, 0u);
  EXPECT_TRUE(key.Has(L"gone"));
}

// The unattended cleaner records its backup in the data database it opens for the run, and
// a value it found under a key of a hostile name is refused and named in the run log.
TEST(RegistryCleanerRun, RecordsItsBackupAndLogsWhatTheDoorRefused) {
  TempDir backups, data;
  TestKey key(OwnKey() + L"\\Sub");
  TestKey dots(OwnKey() + L"\\Odd\\..");  // a key really named "..": no path of the door's
  key.Set(L"gone", L"C:\\Program Files\\Gone\\app.exe /s");
  dots.Set(L"gone too", L"C:\\Program Files\\Gone\\b.exe");
  ASSERT_TRUE(dots.Has(L"gone too"));
  RunEnv env;
  env.registryKey = OwnKey();
  env.registryBackupFolder = backups.path();
  env.dataFolder = data.path();
  const RunReport r = RunRegistryCleaner(L"1|0|0|", env);
  EXPECT_EQ(r.values, 1u);
  EXPECT_FALSE(key.Has(L"gone"));
  EXPECT_TRUE(dots.Has(L"gone too"));
  bool named = false;
  for (const auto& note : r.notes)
    named |= note.find(L"gone too: not removed (" + std::wstring(door::ReasonText(door::Refusal::BadName))) !=
             std::wstring::npos;
  EXPECT_TRUE(named);
  TableStore store;
  store.Open({data.path(), L""});
  const auto records = door::RegBackupBook(store.RegistryBackups()).Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].source, door::RegSource::ScheduledRegistryCleaner);
  EXPECT_EQ(records[0].file.rfind(backups.path() + L"\\", 0), 0u);
}

// The scheduler's privacy lists go through the same recorded backup.
TEST(InternetPrivacyRun, SavesTheListsToARecordedBackupFirst) {
  const std::wstring applets = L"Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\";
  TestKey wordpad(applets + L"Wordpad\\Recent File List");
  wordpad.Set(L"File1", L"C:\\letter.rtf");
  TempDir backups, data;
  RunEnv env;
  env.registryBackupFolder = backups.path();
  env.dataFolder = data.path();
  const RunReport r = RunInternetPrivacy(L"0|0|0|0|0|1|0|0|0|", env);
  EXPECT_FALSE(wordpad.Has(L"File1"));
  TableStore store;
  store.Open({data.path(), L""});
  const auto records = door::RegBackupBook(store.RegistryBackups()).Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].source, door::RegSource::ScheduledPrivacyCleaner);
  EXPECT_EQ(door::ReplayRegistryBackup(records[0], nullptr), door::RegReplay::Done);
  EXPECT_TRUE(wordpad.Has(L"File1"));
  // A backup that cannot be saved: nothing goes, and the log says so.
  WriteFile(data / L"taken", "x");
  env.registryBackupFolder = data / L"taken";
  const RunReport blocked = RunInternetPrivacy(L"0|0|0|0|0|1|0|0|0|", env);
  EXPECT_TRUE(wordpad.Has(L"File1"));
  EXPECT_TRUE(blocked.removed.empty());
  ASSERT_EQ(blocked.notes.size(), 1u);
  EXPECT_NE(blocked.notes[0].find(L"nothing was removed"), std::wstring::npos);
}

TEST(InternetPrivacyRun, ClearsTheRecentFileListsOfWordPadAndPaintKeepingTheirKeys) {
  const std::wstring applets = L"Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\";
  TestKey wordpad(applets + L"Wordpad\\Recent File List");
  TestKey paint(applets + L"Paint\\Recent File List");
  TestKey paintSub(applets + L"Paint\\Recent File List\\Keep");
  wordpad.Set(L"File1", L"C:\\letter.rtf");
  paint.Set(L"File1", L"C:\\picture.bmp");
  paintSub.Set(L"x", L"stays");
  RunEnv env;
  int waits = 0;
  env.showWait = [&](bool) { ++waits; };
  const RunReport r = RunInternetPrivacy(L"0|0|0|0|0|1|1|0|0|", env);
  EXPECT_EQ(waits, 2);
  EXPECT_FALSE(wordpad.Has(L"File1"));
  EXPECT_FALSE(paint.Has(L"File1"));
  EXPECT_TRUE(paintSub.Has(L"x"));
  EXPECT_EQ(r.removed, (std::vector<std::wstring>{L"WordPad recent files", L"Paint recent files"}));
}

}  // namespace
