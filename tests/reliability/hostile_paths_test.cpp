// Hostile paths through every entry point that removes or replaces files: partial paths,
// drive roots, protected folders, links and network paths are refused with a reason, the
// odd but legal names (a dot or space at the end, past MAX_PATH) are acted on exactly, and
// the canaries at the root of the system drive never change, whatever the current folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <zip.h>
#include <iowin32.h>  // after zip.h, which it needs

#include "backup/archive.h"
#include "backup/restore.h"
#include "backup/splitter.h"
#include "cleanup/disposal.h"
#include "cleanup/foldercleaner.h"
#include "frame/appfolder.h"
#include "frame/door.h"
#include "frame/fsutil.h"
#include "frame/shellutil.h"
#include "frame/strings.h"
#include "frame/win/handles.h"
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

Result Disposed(const DisposeResult& r) { return {r.Done(), r.Failed()}; }

// A junction at `link` to the folder `target`, as Windows makes it; false where the system
// does not take one.
bool MakeJunction(const std::wstring& target, const std::wstring& link) {
  if (!::CreateDirectoryW(link.c_str(), nullptr)) return false;
  win::FileHandle h(::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  const std::wstring substitute = L"\\??\\" + target;
  std::vector<unsigned char> buf(8 + 8 + (substitute.size() + 1 + target.size() + 1) * sizeof(wchar_t));
  auto put16 = [&](size_t at, size_t v) {
    buf[at] = static_cast<unsigned char>(v & 0xFF);
    buf[at + 1] = static_cast<unsigned char>(v >> 8);
  };
  const size_t subBytes = substitute.size() * sizeof(wchar_t), printBytes = target.size() * sizeof(wchar_t);
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(buf.data(), &tag, 4);
  put16(4, buf.size() - 8);
  put16(8, 0);
  put16(10, subBytes);
  put16(12, subBytes + sizeof(wchar_t));
  put16(14, printBytes);
  std::memcpy(buf.data() + 16, substitute.c_str(), subBytes + sizeof(wchar_t));
  std::memcpy(buf.data() + 16 + subBytes + sizeof(wchar_t), target.c_str(), printBytes + sizeof(wchar_t));
  DWORD got = 0;
  if (h && ::DeviceIoControl(h.get(), FSCTL_SET_REPARSE_POINT, buf.data(), static_cast<DWORD>(buf.size()), nullptr, 0,
                             &got, nullptr))
    return true;
  h.reset();
  ::RemoveDirectoryW(link.c_str());
  return false;
}

// A backup archive made by hand, its list naming whatever a damaged or hostile one may.
void WriteBackupArchive(const std::wstring& path, const std::vector<std::wstring>& list,
                        const std::function<std::string(const std::wstring&)>& content) {
  zlib_filefunc64_def io{};
  fill_win32_filefunc64W(&io);
  zipFile z = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &io);
  ASSERT_NE(z, nullptr);
  auto add = [&](const std::string& name, const std::string& data) {
    zip_fileinfo zfi{};
    ASSERT_EQ(zipOpenNewFileInZip4_64(z, name.c_str(), &zfi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0,
                                      -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 20, 0x800, 0),
              ZIP_OK);
    zipWriteInFileInZip(z, data.data(), static_cast<unsigned>(data.size()));
    zipCloseFileInZip(z);
  };
  add("~backupfilelist.tmp", BackupListText(list));
  for (const std::wstring& p : list) {
    const std::wstring member = ArchiveMemberName(p, true);
    if (!member.empty()) add(WideToUtf8(member), content(p));
  }
  zipClose(z, nullptr);
}

}  // namespace

TEST_F(HostilePaths, EveryFileRemovalRefusesThemAndSaysWhy) {
  TestTables tables;
  DriveDir dest(L'D');
  WriteFile(dest / L"to-move.txt", "mine");
  ExpectRefused("delete", [&](const std::wstring& p) { return Disposed(DisposeFile(p, false, false, tables.Recovery())); });
  ExpectRefused("shred", [&](const std::wstring& p) { return Disposed(DisposeFile(p, false, true, tables.Recovery())); });
  ExpectRefused("secure delete", [&](const std::wstring& p) {
    const std::vector<DWORD> done = SecureDeleteFiles({p}, tables.Recovery());
    return Result{done[0] == 0, done[0] != 0};
  });
  ExpectRefused("move from", [&](const std::wstring& p) {
    return Disposed(MoveFileToFolder(p, dest.path(), MoveMethod::Plain));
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

// A restore puts files only where its list names a plain place it may write: every other
// listed place is reported with its reason, nothing outside the chosen places changes (not
// behind a junction, not in the program's folder, not the canaries), and a long but plain
// path is written exactly.
TEST_F(HostilePaths, ARestoreWritesOnlyWhereItMayAndReportsEveryRefusal) {
  TempDir dir;
  WriteFile(dir / L"real\\inside.txt", "behind the link");
  const std::wstring via = dir / L"J";
  std::unique_ptr<UnixLink> unixLink;
  if (!MakeJunction(dir / L"real", via)) {
    unixLink = std::make_unique<UnixLink>(dir / L"real", via);
    if (!unixLink->made()) GTEST_SKIP() << "no way to make a link here";
  }
  std::wstring deep = dir.path();
  while (deep.size() < 300) deep += L"\\abcdefghijklmnopqrstuvwxyz0123456789";
  const std::vector<std::wstring> written = {dir / L"plain\\f.txt", deep + L"\\f.txt"};
  // An empty line of the list is no entry at all.
  std::vector<std::wstring> refused = Refused();
  refused.erase(std::remove(refused.begin(), refused.end(), L""), refused.end());
  for (const std::wstring& p : {dir / L"dot.\\f.txt", dir / L"space \\f.txt", via + L"\\inside.txt",
                                via + L"\\new\\f.txt", app_ + L"\\restored.txt", Upper(windows_) + L"\\",
                                std::wstring(L"\\\\localhost\\C$\\vtl-hostile-canary\\canary.txt")})
    refused.push_back(p);
  std::vector<std::wstring> list = written;
  list.insert(list.end(), refused.begin(), refused.end());
  const std::wstring zip = dir / L"hostile.zip";
  WriteBackupArchive(zip, list, [&](const std::wstring& p) {
    return std::find(written.begin(), written.end(), p) != written.end() ? "restored" : "hostile";
  });

  int questions = 0;
  RestoreHooks hooks;
  hooks.askOverwrite = [&](const std::wstring&) {
    ++questions;
    return OverwriteAnswer::Yes;
  };
  RestoreOutcome out;
  EXPECT_EQ(RestoreBackup(zip, L"", hooks, out), BackupRestoreResult::Finished);
  EXPECT_EQ(questions, 0) << "no refused place comes as far as the question";
  for (const std::wstring& p : written) EXPECT_EQ(ReadFile(LongPath(p)), "restored") << WideToUtf8(p);
  for (const std::wstring& p : refused) {
    const bool told = std::any_of(out.skipped.begin(), out.skipped.end(),
                                  [&](const RestoreSkipped& s) { return s.path == p; });
    EXPECT_TRUE(told) << WideToUtf8(p);
  }
  EXPECT_EQ(out.restored, written.size());
  EXPECT_EQ(out.skipped.size(), refused.size());
  // Nothing behind the link, in the program's folder or at the root changed or arrived.
  std::vector<std::wstring> behind;
  ListFolderFiles(dir / L"real", L"*", behind);
  behind.erase(std::remove_if(behind.begin(), behind.end(), [](const std::wstring& n) { return n == L"." || n == L".."; }),
               behind.end());
  EXPECT_EQ(behind, std::vector<std::wstring>{L"inside.txt"});
  EXPECT_EQ(ReadFile(dir / L"real\\inside.txt"), "behind the link");
  EXPECT_FALSE(Exists(dir / L"real\\new"));
  EXPECT_FALSE(Exists(app_ + L"\\restored.txt"));
  EXPECT_FALSE(Exists(LongPath(dir / L"dot.\\f.txt")));
  EXPECT_FALSE(Exists(LongPath(dir / L"space \\f.txt")));
  std::vector<std::wstring> left;
  ListFolderFiles(L"C:\\", L"*.~vtl*", left);
  ListFolderFiles(dir / L"plain", L"*.~vtl*", left);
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
  for (const std::wstring& n : names) EXPECT_TRUE(DisposeFile(n, false, false, tables.Recovery()).Done()) << WideToUtf8(n);
  fill();
  for (const std::wstring& n : names) EXPECT_TRUE(DisposeFile(n, false, true, tables.Recovery()).Done()) << WideToUtf8(n);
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
    EXPECT_TRUE(DisposeFile(l, false, false, tables.Recovery()).Failed()) << WideToUtf8(l);
    EXPECT_TRUE(DisposeFile(l, false, true, tables.Recovery()).Failed()) << WideToUtf8(l);
    EXPECT_NE(SecureDeleteFiles({l}, tables.Recovery())[0], 0u) << WideToUtf8(l);
    EXPECT_TRUE(MoveFileToFolder(l, dir / L"R", MoveMethod::Plain).Failed()) << WideToUtf8(l);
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
