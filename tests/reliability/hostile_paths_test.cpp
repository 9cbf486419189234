// Hostile paths through every entry point that removes or replaces files: partial paths,
// drive roots, protected folders, links and network paths are refused with a reason, the
// odd but legal names (a dot or space at the end, past MAX_PATH) are acted on exactly, and
// the canaries at the root of the system drive never change, whatever the current folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backup/splitter.h"
#include "cleanup/disposal.h"
#include "cleanup/foldercleaner.h"
#include "frame/appfolder.h"
#include "frame/door.h"
#include "frame/fsutil.h"
#include "frame/shellutil.h"
#include "frame/strings.h"
#include "recycle_fixtures.h"
#include "scheduler/runners.h"
#include "support/fixtures.h"

using namespace vtl;
using namespace vtl::test;

namespace {

std::wstring Upper(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(::towupper(c));
  return s;
}

// What an entry point did with a path: acted on it, or refused and said why.
struct Result {
  bool acted = false;
  bool toldWhy = false;
};

using EntryPoint = std::function<Result(const std::wstring& path)>;

class HostilePaths : public ::testing::Test {
protected:
  void SetUp() override {
    WriteFile(kCanaryFolder + L"\\canary.txt", "canary");
    WriteFile(kCanaryFolder + L"\\sub\\deeper.txt", "deeper");
    WriteFile(L"C:\\vtl-hostile-canary.txt", "root canary");
    wchar_t buf[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryW(MAX_PATH + 1, buf);
    previous_ = buf;
    ASSERT_TRUE(::SetCurrentDirectoryW(kCanaryFolder.c_str()));
    windows_ = GetWindowsFolder();
    app_ = AppFolder();
    app_.pop_back();
  }
  void TearDown() override {
    ::SetCurrentDirectoryW(previous_.c_str());
    EXPECT_EQ(ReadFile(kCanaryFolder + L"\\canary.txt"), "canary");
    EXPECT_EQ(ReadFile(kCanaryFolder + L"\\sub\\deeper.txt"), "deeper");
    EXPECT_EQ(ReadFile(L"C:\\vtl-hostile-canary.txt"), "root canary");
    EXPECT_TRUE(Exists(windows_ + L"\\system32"));
    RemoveTree(kCanaryFolder);
    ::DeleteFileW(L"C:\\vtl-hostile-canary.txt");
  }

  // The paths every entry point must refuse, each with a reason.
  std::vector<std::wstring> Refused() const {
    return {L"",       L".",          L"C:",          L"C:\\",        L"C:x",
            L"\\\\?\\C:\\", L"C:\\..",  windows_,       Upper(windows_), app_,
            L"canary.txt", L"C:canary.txt", L"\\\\localhost\\C$\\vtl-hostile-canary",
            L"\\vtl-hostile-canary.txt"};
  }

  // skip: paths that mean something else to this entry point by design.
  void ExpectRefused(const char* entry, const EntryPoint& act, const std::vector<std::wstring>& skip = {}) {
    for (const std::wstring& path : Refused()) {
      if (std::find(skip.begin(), skip.end(), path) != skip.end()) continue;
      const Result r = act(path);
      EXPECT_FALSE(r.acted) << entry << ": " << WideToUtf8(path);
      EXPECT_TRUE(r.toldWhy) << entry << ": " << WideToUtf8(path);
    }
  }

  const std::wstring kCanaryFolder = L"C:\\vtl-hostile-canary";
  std::wstring previous_, windows_, app_;
};

Result FromFailure(bool failed) { return {!failed, failed && ::GetLastError() != 0}; }

}  // namespace

TEST_F(HostilePaths, EveryFileRemovalRefusesThemAndSaysWhy) {
  TestTables tables;
  DriveDir dest(L'D');
  WriteFile(dest / L"to-move.txt", "mine");
  ExpectRefused("delete", [&](const std::wstring& p) { return FromFailure(DisposeFile(p, false, false, tables.Recovery())); });
  ExpectRefused("shred", [&](const std::wstring& p) { return FromFailure(DisposeFile(p, false, true, tables.Recovery())); });
  ExpectRefused("secure delete", [&](const std::wstring& p) {
    const std::vector<DWORD> done = SecureDeleteFiles({p}, tables.Recovery());
    return Result{done[0] == 0, done[0] != 0};
  });
  ExpectRefused("move from", [&](const std::wstring& p) {
    return FromFailure(!MoveFileToFolder(p, dest.path(), MoveMethod::Plain));
  });
  EXPECT_EQ(ReadFile(dest / L"to-move.txt"), "mine");
  ExpectRefused("folder cleaner", [&](const std::wstring& p) {
    const FolderCleanResult r = EmptyListedFolder(p);
    return Result{r.outcome.Done(), !r.outcome.Done()};
  });
  ExpectRefused("remove empty folder", [&](const std::wstring& p) {
    const door::Outcome o = door::RemoveEmptyFolder(p);
    return Result{o.Done(), !o.Done()};
  });
  ExpectRefused("split source", [&](const std::wstring& p) {
    const door::Outcome o = door::RemoveFile(p);
    return Result{o.Done(), !o.Done()};
  });
  EXPECT_TRUE(tables.Recovery().ReadAll().empty());
}

TEST_F(HostilePaths, TheSchedulersRunnersRefuseThemAndLogWhy) {
  RunEnv env;
  env.appFolder = AppFolder();
  // An empty entry of a list is no entry at all: it is skipped without a word.
  ExpectRefused("scheduled folder cleaner", [&](const std::wstring& p) {
    const RunReport r = RunFolderCleaner(p + L"|", env);
    return Result{r.files > 0 || !r.removed.empty(), !r.notes.empty()};
  }, {L""});
  // A junk list names where to search: a drive as the program writes it ("C:\") and the
  // protected folders are searched (nothing in the latter may go), every partial path is
  // refused.
  ExpectRefused("scheduled junk files", [&](const std::wstring& p) {
    const RunReport r = RunJunkFiles(p + L"|", env);
    return Result{!r.removed.empty(), !r.notes.empty()};
  }, {L"", L"C:\\", L"\\\\?\\C:\\", windows_, Upper(windows_), app_});
}

TEST_F(HostilePaths, ACombineNeverWritesOverThem) {
  TempDir dir;
  WriteFile(dir / L"src.bin", RandomBytes(3000, 4));
  TFileSplitter split;
  split.SetFileName(dir / L"src.bin");
  split.SetSplitFileName(dir / L"src.spl");
  split.Size = split.BufferSize = 1000;
  ASSERT_TRUE(split.Split());
  // No output name at all means the default one beside the volumes.
  ExpectRefused("combine", [&](const std::wstring& p) {
    TFileSplitter join;
    join.SetSplitFileName(dir / L"src.spl");
    join.SetFileName(p);
    const SplitResult r = join.Combine();
    return Result{static_cast<bool>(r), !r && (r.code != 0 || r.error != SplitError::None)};
  }, {L""});
  std::vector<std::wstring> left;
  ListFolderFiles(L"C:\\", L"*.~vtl*", left);
  EXPECT_TRUE(left.empty()) << "no temporary is left behind";
}

// The names that are legal but easy to get wrong: each entry point acts on exactly that
// item, never on its neighbour without the dot or space.
TEST_F(HostilePaths, OddButLegalNamesAreActedOnExactly) {
  TempDir dir;
  TestTables tables;
  std::wstring deep = dir.path();
  while (deep.size() < 300) deep += L"\\abcdefghijklmnopqrstuvwxyz0123456789";
  const std::wstring names[] = {LongPath(dir / L"dot.\\f.txt"), LongPath(dir / L"space \\f.txt"), deep + L"\\f.txt"};
  WriteFile(dir / L"dot\\f.txt", "neighbour");
  WriteFile(dir / L"space\\f.txt", "neighbour");
  auto fill = [&] {
    for (const std::wstring& n : names) WriteFile(n, "odd");
  };
  auto folderOf = [](const std::wstring& p) { return p.substr(0, p.find_last_of(L'\\')); };

  fill();
  for (const std::wstring& n : names) EXPECT_FALSE(DisposeFile(n, false, false, tables.Recovery())) << WideToUtf8(n);
  fill();
  for (const std::wstring& n : names) EXPECT_FALSE(DisposeFile(n, false, true, tables.Recovery())) << WideToUtf8(n);
  fill();
  for (const std::wstring& n : names) EXPECT_TRUE(EmptyListedFolder(folderOf(n)).outcome) << WideToUtf8(n);
  fill();
  for (const std::wstring& n : names) {
    RunEnv env;
    const RunReport r = RunFolderCleaner(folderOf(n) + L"|", env);
    EXPECT_EQ(r.removed.size(), 1u) << WideToUtf8(n);
  }
  for (const std::wstring& n : names) EXPECT_FALSE(Exists(n)) << WideToUtf8(n);
  EXPECT_EQ(ReadFile(dir / L"dot\\f.txt"), "neighbour");
  EXPECT_EQ(ReadFile(dir / L"space\\f.txt"), "neighbour");
}

// Links made by the host's own "ln -s": never acted on, nor anything behind them.
TEST_F(HostilePaths, LinksAreRefusedByEveryEntryPoint) {
  TempDir dir;
  TestTables tables;
  WriteFile(dir / L"target.txt", "target");
  WriteFile(dir / L"targetDir\\inside.txt", "inside");
  MakeDirs(dir / L"R");
  UnixLink fileLink(dir / L"target.txt", dir / L"R\\link.txt");
  UnixLink folderLink(dir / L"targetDir", dir / L"R\\dlink");
  if (!fileLink.made() || !folderLink.made()) GTEST_SKIP() << "no Unix host to make links";
  const std::wstring links[] = {dir / L"R\\link.txt", dir / L"R\\dlink", dir / L"R\\dlink\\inside.txt"};
  RunEnv env;
  for (const std::wstring& l : links) {
    EXPECT_TRUE(DisposeFile(l, false, false, tables.Recovery())) << WideToUtf8(l);
    EXPECT_TRUE(DisposeFile(l, false, true, tables.Recovery())) << WideToUtf8(l);
    EXPECT_NE(SecureDeleteFiles({l}, tables.Recovery())[0], 0u) << WideToUtf8(l);
    EXPECT_FALSE(MoveFileToFolder(l, dir / L"R", MoveMethod::Plain)) << WideToUtf8(l);
    EXPECT_FALSE(EmptyListedFolder(l).outcome) << WideToUtf8(l);
    EXPECT_FALSE(RunFolderCleaner(l + L"|", env).notes.empty()) << WideToUtf8(l);
    TFileSplitter join;
    join.SetSplitFileName(dir / L"none.spl");
    join.SetFileName(l);
    EXPECT_FALSE(join.Combine()) << WideToUtf8(l);
  }
  EXPECT_EQ(ReadFile(dir / L"target.txt"), "target");
  EXPECT_EQ(ReadFile(dir / L"targetDir\\inside.txt"), "inside");
}
