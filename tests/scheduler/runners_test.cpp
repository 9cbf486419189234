// The unattended runners on prepared folders of the test prefix, and the run log.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "cleanup/modes.h"
#include "cleanup/scan.h"
#include "frame/appfolder.h"
#include "frame/fsutil.h"
#include "frame/junkpatterns.h"
#include "frame/shellutil.h"
#include "frame/strings.h"
#include "scheduler/runners.h"
#include "support/fixtures.h"

using namespace vtl;
using namespace vtl::test;

namespace {

RunEnv Env() {
  RunEnv env;
  env.appFolder = AppFolder();
  return env;
}

std::set<std::wstring> Sorted(const std::vector<std::wstring>& v) { return {v.begin(), v.end()}; }

TEST(FolderCleanerRun, EmptiesEachListedFolderReadOnlyFilesTooAndNamesWhatWent) {
  TempDir dir;
  WriteFile(dir / L"a\\readonly.txt", "12345");
  ASSERT_TRUE(::SetFileAttributesW((dir / L"a\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  WriteFile(dir / L"a\\sub\\x.bin", "1234567890");
  WriteFile(dir / L"b\\y.log", "abc");
  WriteFile(dir / L"keep\\z.txt", "stays");
  int waits = 0;
  RunEnv env = Env();
  env.showWait = [&](bool) { ++waits; };
  // "||" and a relative entry must never turn into the current drive or folder.
  const RunReport r = RunFolderCleaner(dir / L"a|| |sub|" + dir / L"b|", env);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(r.files, 3u);
  EXPECT_EQ(r.bytes, 18u);
  EXPECT_EQ(Sorted(r.removed), (std::set<std::wstring>{dir / L"a\\readonly.txt", dir / L"a\\sub\\x.bin",
                                                        dir / L"b\\y.log"}));
  EXPECT_TRUE(Exists(dir / L"a"));
  EXPECT_TRUE(IsFolderEmpty(dir / L"a"));
  EXPECT_TRUE(IsFolderEmpty(dir / L"b"));
  EXPECT_TRUE(Exists(dir / L"keep\\z.txt"));
}

// A damaged vtsched.ini can hold anything: each entry is emptied only when it names a
// folder exactly, and the system drive keeps its files whatever its current folder is.
TEST(FolderCleanerRun, PartialAndProtectedPathsEmptyNothingAndSayWhy) {
  TempDir dir;
  WriteFile(L"C:\\vtl-sched-canary\\canary.txt", "canary");
  WriteFile(L"C:\\vtl-sched-canary.txt", "root canary");
  WriteFile(dir / L"clean\\x.tmp", "x");
  wchar_t previous[MAX_PATH + 1] = {};
  ::GetCurrentDirectoryW(MAX_PATH + 1, previous);
  const std::wstring windows = GetWindowsFolder();
  for (const wchar_t* current : {L"C:\\", L"C:\\vtl-sched-canary"}) {
    ASSERT_TRUE(::SetCurrentDirectoryW(current));
    const std::wstring hostile[] = {L"C:", L"C:\\", L"c:/", L"C:x", L"\\\\?\\C:\\", L"C:\\..", L".", L"canary.txt",
                                    windows, L"\\\\localhost\\C$\\vtl-sched-canary", AppFolder()};
    std::wstring params;
    for (const std::wstring& h : hostile) params += h + L"|";
    const RunReport r = RunFolderCleaner(params, Env());
    EXPECT_EQ(r.files, 0u);
    EXPECT_TRUE(r.removed.empty());
    EXPECT_EQ(r.notes.size(), std::size(hostile)) << "every entry left alone says why";
  }
  ::SetCurrentDirectoryW(previous);
  EXPECT_EQ(ReadFile(L"C:\\vtl-sched-canary\\canary.txt"), "canary");
  EXPECT_EQ(ReadFile(L"C:\\vtl-sched-canary.txt"), "root canary");
  RemoveTree(L"C:\\vtl-sched-canary");
  ::DeleteFileW(L"C:\\vtl-sched-canary.txt");
}

// The program writes "|" after every entry: a line cut inside the last one
// ("...\\sched\\clean|" became "...\\sched") names its parent, which is not emptied.
TEST(FolderCleanerRun, AnEntryCutShortIsLeftAloneAndLogged) {
  TempDir dir;
  WriteFile(dir / L"sched\\clean\\x.tmp", "x");
  WriteFile(dir / L"sched\\sibling\\keep.txt", "keep");
  WriteFile(dir / L"other\\y.tmp", "y");
  const RunReport r = RunFolderCleaner(dir / L"other|" + dir / L"sched", Env());
  EXPECT_EQ(r.removed, (std::vector<std::wstring>{dir / L"other\\y.tmp"}));
  EXPECT_EQ(ReadFile(dir / L"sched\\sibling\\keep.txt"), "keep");
  EXPECT_TRUE(Exists(dir / L"sched\\clean\\x.tmp"));
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_NE(r.notes[0].find(dir / L"sched"), std::wstring::npos);
  // The other lists and the launcher read their entries the same way.
  WriteFile(dir / L"sched\\old.bak", "junk");
  EXPECT_TRUE(RunJunkFiles(dir / L"sched", Env()).removed.empty());
  EXPECT_TRUE(Exists(dir / L"sched\\old.bak"));
}

TEST(FolderCleanerRun, AnEmptyListDoesNothing) {
  for (const wchar_t* params : {L"", L"|", L"||"}) {
    const RunReport r = RunFolderCleaner(params, Env());
    EXPECT_EQ(r.files, 0u);
    EXPECT_TRUE(r.removed.empty());
  }
}

// The junk tree: names from the built-in patterns, the case-sensitive exception, the
// protected Windows folder, programs, and a read-only junk file that stays.
struct JunkTree {
  TempDir dir;
  std::wstring inWindows = GetWindowsFolder() + L"\\vtl_sched_junk_test";
  JunkTree() {
    WriteFile(dir / L"report.bak", "bak");
    WriteFile(dir / L"DATA.BAK", "kept: exact name");
    WriteFile(dir / L"sub\\data.bak", "other case");  // a folder of its own: names ignore case
    WriteFile(dir / L"sub\\setup.tmp", "tmp");
    WriteFile(dir / L"sub\\~draft.doc", "draft");
    WriteFile(dir / L"sub\\deeper\\ws_ftp.log", "log");
    WriteFile(dir / L"sub\\notes.txt", "not junk");
    WriteFile(dir / L"sub\\tool.exe", "program");
    WriteFile(dir / L"sub\\lib.tmp.dll", "a program by its last extension");
    WriteFile(dir / L"ro.old", "read-only junk");
    ::SetFileAttributesW((dir / L"ro.old").c_str(), FILE_ATTRIBUTE_READONLY);
    WriteFile(inWindows + L"\\setup.tmp", "protected");
  }
  ~JunkTree() { RemoveTree(inWindows); }
};

TEST(JunkFilesRun, DeletesSafeJunkOnlyAndKeepsReadOnlyAndProtectedFiles) {
  JunkTree t;
  int waits = 0;
  bool cancelShown = true;
  RunEnv env = Env();
  env.showWait = [&](bool cancel) { ++waits, cancelShown = cancel; };
  const RunReport r = RunJunkFiles(t.dir.path() + L"||" + t.inWindows + L"|", env);
  EXPECT_EQ(waits, 1);
  EXPECT_FALSE(cancelShown) << "a junk run cannot be stopped";
  EXPECT_EQ(Sorted(r.removed),
            (std::set<std::wstring>{t.dir / L"report.bak", t.dir / L"sub\\data.bak", t.dir / L"sub\\setup.tmp",
                                    t.dir / L"sub\\~draft.doc", t.dir / L"sub\\deeper\\ws_ftp.log"}));
  EXPECT_EQ(r.files, 5u);
  EXPECT_EQ(r.bytes, 3u + 10 + 3 + 5 + 3);
  for (const wchar_t* kept : {L"DATA.BAK", L"sub\\notes.txt", L"sub\\tool.exe", L"sub\\lib.tmp.dll", L"ro.old"})
    EXPECT_TRUE(Exists(t.dir / kept)) << std::wstring(kept).size();
  EXPECT_TRUE(Exists(t.inWindows + L"\\setup.tmp"));
}

TEST(JunkFilesRun, AgreesWithTheMainProgramsJunkScan) {
  JunkTree t;
  // What the main program's junk scan lists as safe with the same patterns...
  ScanSettings s;
  s.mode = mdJunkFiles;
  for (const auto& p : DefaultJunkPatterns()) s.junkPatterns.emplace_back(p.Extension);
  s.protectedFolders = ProtectedFolders(AppFolder());
  FileScanner scanner(s);
  TTreeSearchEngine walker;
  std::set<std::wstring> listed;
  RunFileScan({{t.dir.path(), true, false}, {t.inWindows, true, false}}, scanner, walker,
              [&](TFile&& f) { if (f.Safety == 0) listed.insert(f.Path + f.Name); }, {});
  // ...is what the scheduler deletes, less the read-only file it leaves alone.
  listed.erase(t.dir / L"ro.old");
  const RunReport r = RunJunkFiles(t.dir.path() + L"|" + t.inWindows + L"|", Env());
  EXPECT_EQ(Sorted(r.removed), listed);
}

TEST(JunkFilesRun, AnEmptyOrRelativeListDoesNothing) {
  TempDir dir;
  WriteFile(dir / L"x.tmp", "tmp");
  wchar_t previous[MAX_PATH + 1] = {};
  ::GetCurrentDirectoryW(MAX_PATH + 1, previous);
  ASSERT_TRUE(::SetCurrentDirectoryW(dir.path().c_str()));
  const RunReport r = RunJunkFiles(L"||.|x.tmp|", Env());
  ::SetCurrentDirectoryW(previous);
  EXPECT_EQ(r.files, 0u);
  EXPECT_TRUE(Exists(dir / L"x.tmp"));
}

// Under Wine, Z: is the host's "/": a scheduled junk run must never walk it (and delete the
// host's *.bak files), while a folder picked inside such a drive is the user's own choice.
TEST(JunkFilesRun, ADriveThatIsTheHostsRootIsLeftOut) {
  if (!IsHostRootDrive(L'Z')) GTEST_SKIP() << "Z: is not the host's root here";
  JunkTree t;
  RunEnv env = Env();
  // The run walks everything before it deletes anything: a walk of Z: stops here, before
  // a single host file could go.
  env.detail = [](const std::wstring& folder) {
    if (folder.size() >= 2 && (folder[0] == L'Z' || folder[0] == L'z') && folder[1] == L':')
      throw std::runtime_error("the host's root was walked");
  };
  RunReport r;
  EXPECT_NO_THROW(r = RunJunkFiles(L"Z:\\|z:|" + t.dir.path() + L"|", env));
  ASSERT_EQ(r.notes.size(), 2u);
  EXPECT_NE(r.notes[0].find(L"Z:\\"), std::wstring::npos);
  EXPECT_TRUE(Sorted(r.removed).count(t.dir / L"report.bak"));
}

TEST(AppLauncherRun, OpensEachListedProgramAndSkipsMissingOnes) {
  TempDir dir;
  const std::wstring marker = dir / L"ran.txt";
  // A batch file opened through the shell runs in its own command interpreter and ends.
  WriteFile(dir / L"mark.cmd", "@echo ran> \"" + WideToUtf8(marker) + "\"\r\n");
  const RunReport r = RunAppLauncher(dir / L"missing.exe||" + dir / L"mark.cmd|", Env());
  EXPECT_EQ(r.started, (std::vector<std::wstring>{dir / L"mark.cmd"}));
  EXPECT_EQ(r.notes.size(), 1u);
  for (int i = 0; i < 100 && !Exists(marker); ++i) ::Sleep(100);
  EXPECT_TRUE(Exists(marker));
  for (int i = 0; i < 20 && Exists(marker) && !::DeleteFileW(marker.c_str()); ++i) ::Sleep(100);
}

TEST(RunLog, WritesOneEntryPerRunAndRotatesAtTheLimit) {
  TempDir dir;
  const RunLog log(dir / L"vtsched.log");
  RunReport r;
  r.function = 2;
  r.files = 2, r.bytes = 4096;
  r.removed = {L"C:\\Temp\\a.tmp", L"C:\\Temp\\\u00e9t\u00e9.log"};
  SYSTEMTIME st{};
  st.wYear = 2026, st.wMonth = 12, st.wDay = 14, st.wHour = 10, st.wMinute = 30, st.wSecond = 5;
  log.Append(r, L"Folder Cleaner", FromSystemTime(st));
  const std::string text = ReadFile(dir / L"vtsched.log");
  EXPECT_EQ(text,
            "[2026-12-14 10:30:05] Folder Cleaner: 2 files, 4096 bytes, 0 registry values removed\r\n"
            "  removed C:\\Temp\\a.tmp\r\n  removed C:\\Temp\\\xc3\xa9t\xc3\xa9.log\r\n");
  // A log at the limit moves aside before the next entry; the older one is replaced.
  WriteFile(dir / L"vtsched.log.old", "older");
  WriteFile(dir / L"vtsched.log", std::string(RunLog::kRotateBytes, 'x'));
  log.Append(r, L"Folder Cleaner", FromSystemTime(st));
  EXPECT_EQ(ReadFile(dir / L"vtsched.log.old").size(), RunLog::kRotateBytes);
  EXPECT_EQ(ReadFile(dir / L"vtsched.log"), text);
}

}  // namespace
