// Faults on real files of the test prefix: a full disk (a small tmpfs that the wrapper
// script maps as a drive), files that grow or are read-only while they are worked on, and
// the program killed in the middle of writing a table, an archive, a split and a secure
// delete. Afterwards nothing the user had is lost and the tables open with their rows.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "backup/archive.h"
#include "backup/archive_read.h"
#include "backup/restore.h"
#include "backup/splitter.h"
#include "cleanup/disposal.h"
#include "cleanup/recovery.h"
#include "frame/fsutil.h"
#include "frame/tables.h"
#include "frame/win/handles.h"
#include "generated_files.h"
#include "recycle_fixtures.h"
#include "support/fixtures.h"

using namespace vtl;
using namespace vtl::test;

namespace {

std::wstring EnvText(const wchar_t* name) {
  wchar_t buf[512] = {};
  return ::GetEnvironmentVariableW(name, buf, 512) ? buf : L"";
}

GeneratedFile Generated(const std::wstring& path, uint64_t size, uint64_t seed, FileKind kind = FileKind::Random) {
  GeneratedFile f;
  f.path = path;
  f.size = size;
  f.seed = seed;
  f.kind = kind;
  return f;
}

// Names in a folder (not "." and ".."), sorted.
std::vector<std::wstring> Entries(const std::wstring& folder) {
  std::vector<std::wstring> out;
  WIN32_FIND_DATAW fd;
  HANDLE h = ::FindFirstFileW((folder + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    const std::wstring n = fd.cFileName;
    if (n != L"." && n != L"..") out.push_back(n);
  } while (::FindNextFileW(h, &fd));
  ::FindClose(h);
  std::sort(out.begin(), out.end());
  return out;
}

bool WaitFor(const std::function<bool()>& ready, DWORD ms = 120000) {
  for (DWORD waited = 0; waited < ms; waited += 20) {
    if (ready()) return true;
    ::Sleep(20);
  }
  return false;
}

// ---- full disk --------------------------------------------------------------------------

// The wrapper mounts a tmpfs of 4 MiB and maps it as this drive; without it the cases
// are skipped with the reason.
class FullDisk : public ::testing::Test {
protected:
  void SetUp() override {
    drive_ = EnvText(L"VTL_FULL_DRIVE");
    if (drive_.empty()) GTEST_SKIP() << "no small drive mapped (" << std::string(EnvText(L"VTL_FULL_DRIVE_WHY").begin(), EnvText(L"VTL_FULL_DRIVE_WHY").end()) << ")";
    ClearDrive();
    big_ = Generated(dir_ / L"src\\big.bin", 6u << 20, 1);
    ASSERT_TRUE(WriteGenerated(big_));
  }
  void TearDown() override {
    if (!drive_.empty()) ClearDrive();
  }
  void ClearDrive() {
    for (const auto& n : Entries(drive_)) RemoveTree(drive_ + L"\\" + n), ::DeleteFileW((drive_ + L"\\" + n).c_str());
  }
  // Fills the drive to its last byte with one file.
  void Fill() {
    HANDLE h = ::CreateFileW((drive_ + L"\\filler").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::string block(65536, 'f');
    for (DWORD done = 1; done;) {
      done = 0;
      if (!::WriteFile(h, block.data(), static_cast<DWORD>(block.size()), &done, nullptr)) break;
    }
    for (DWORD done = 1; done;) {  // the last partial block
      done = 0;
      if (!::WriteFile(h, block.data(), 1, &done, nullptr)) break;
    }
    ::CloseHandle(h);
  }
  // After a failure: the source as it was and nothing on the drive but what was there.
  void ExpectClean(const char* what, const std::vector<std::wstring>& before = {}) {
    EXPECT_EQ(CompareGenerated(big_, big_.path), "") << what;
    EXPECT_EQ(Entries(drive_), before) << what;
  }

  std::wstring drive_;
  DriveDir dir_{L'D'};
  GeneratedFile big_;
};

TEST_F(FullDisk, MoveArchiveSplitAndCombineFailCleanly) {
  EXPECT_TRUE(MoveFileToFolder(big_.path, drive_ + L"\\", MoveMethod::Plain).Failed());
  ExpectClean("move");

  std::wstring archive = drive_ + L"\\backup.zip";
  const ArchiveOutcome out = CreateArchive(dir_ / L"work", archive, true, {big_.path}, L"pw", 0);
  EXPECT_EQ(out.result, ArchiveResult::NotMade);
  EXPECT_FALSE(out.failure.empty());
  ExpectClean("archive");

  TFileSplitter split;
  split.SetFileName(big_.path);
  split.SetSplitFileName(drive_ + L"\\big.spl");
  split.Size = split.BufferSize = 1 << 20;
  const SplitResult s = split.Split();
  EXPECT_EQ(s.error, SplitError::WriteFailed);
  ExpectClean("split");

  TFileSplitter local;
  local.SetFileName(big_.path);
  local.SetSplitFileName(dir_ / L"vol\\big.spl");
  MakeDirs(dir_ / L"vol");
  local.Size = local.BufferSize = 1 << 20;
  ASSERT_TRUE(local.Split());
  const auto volumes = Entries(dir_ / L"vol");
  TFileSplitter join;
  join.SetSplitFileName(dir_ / L"vol\\big.spl");
  join.SetFileName(drive_ + L"\\joined.bin");
  EXPECT_EQ(join.Combine().error, SplitError::WriteFailed);
  ExpectClean("combine");
  EXPECT_EQ(Entries(dir_ / L"vol"), volumes);

  // A file of the output's name, which the user agreed to replace, outlives the failure.
  WriteFile(drive_ + L"\\joined.bin", "older content");
  EXPECT_EQ(join.Combine().error, SplitError::WriteFailed);
  ExpectClean("combine over a file", {L"joined.bin"});
  EXPECT_EQ(ReadFile(drive_ + L"\\joined.bin"), "older content");
}

TEST_F(FullDisk, RestoreIntoAFullDriveSkipsAndKeepsTheArchive) {
  const GeneratedFile small = Generated(drive_ + L"\\docs\\a.txt", 300000, 2, FileKind::Text);
  ASSERT_TRUE(WriteGenerated(small));
  std::wstring archive = dir_ / L"backup.zip";
  ASSERT_EQ(CreateArchive(dir_ / L"work", archive, true, {small.path}, L"", 6).result, ArchiveResult::Made);
  const std::string before = ReadFile(archive);
  ASSERT_TRUE(::DeleteFileW(small.path.c_str()));
  Fill();

  RestoreHooks hooks;
  hooks.askOverwrite = [](const std::wstring&) { return OverwriteAnswer::YesToAll; };
  RestoreOutcome out;
  EXPECT_EQ(RestoreBackup(archive, L"", hooks, out), BackupRestoreResult::Finished);
  EXPECT_EQ(out.restored, 0u);
  ASSERT_EQ(out.skipped.size(), 1u);
  EXPECT_EQ(out.skipped[0].reason, RestoreSkip::Unwritable);
  EXPECT_EQ(Entries(drive_ + L"\\docs"), std::vector<std::wstring>{});  // no half file
  EXPECT_EQ(ReadFile(archive), before);

  ::DeleteFileW((drive_ + L"\\filler").c_str());
  out = {};
  EXPECT_EQ(RestoreBackup(archive, L"", hooks, out), BackupRestoreResult::Finished);
  EXPECT_EQ(CompareGenerated(small, small.path), "");
}

TEST_F(FullDisk, SecureDeleteOnAFullDriveKeepsTheFileOrItsRecord) {
  const GeneratedFile small = Generated(drive_ + L"\\a.bin", 100000, 3);
  ASSERT_TRUE(WriteGenerated(small));
  Fill();
  TestTables tables;
  const bool failed = DisposeFile(small.path, true, false, tables.Recovery()).Failed();
  const auto days = ReadRecoveryList(tables.Recovery());
  if (failed) {
    EXPECT_EQ(CompareGenerated(small, small.path), "");
    EXPECT_TRUE(days.empty());
  } else {
    ASSERT_EQ(days.size(), 1u);
    const TRecoveryFile& f = days[0].Files[0];
    EXPECT_EQ(CompareGenerated(small, f.NewLocation + f.NewFileName), "");
    EXPECT_EQ(RestoreFile(f, tables.Recovery()), RestoreResult::Ok);
    EXPECT_EQ(CompareGenerated(small, small.path), "");
  }
}

// ---- files that change while they are worked on ------------------------------------------

TEST(ChangingFiles, AFileAnotherProgramKeepsWritingIsNotSplit) {
  DriveDir dir(L'D');
  const GeneratedFile f = Generated(dir / L"grow.bin", 3u << 20, 4);
  ASSERT_TRUE(WriteGenerated(f));
  // A log that its program holds open and appends to, as the split starts and between volumes.
  HANDLE writer = ::CreateFileW(f.path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  TFileSplitter split;
  split.SetFileName(f.path);
  split.SetSplitFileName(dir / L"vol\\grow.spl");
  MakeDirs(dir / L"vol");
  split.Size = split.BufferSize = 1 << 20;
  split.OnNeedDisk = [&](uint16_t, uint16_t, bool& cont) {
    cont = true;
    DWORD done = 0;
    ::WriteFile(writer, "more bytes", 10, &done, nullptr);
  };
  const SplitResult s = split.Split();
  ::CloseHandle(writer);
  // Volumes cut from a file that changes under the reader would not join to any version
  // of it: the split refuses to read it and writes nothing.
  EXPECT_EQ(s.error, SplitError::ReadFailed);
  EXPECT_EQ(Entries(dir / L"vol"), std::vector<std::wstring>{});
  EXPECT_EQ(CompareGenerated(f, f.path), "");
}

TEST(ChangingFiles, ReadOnlyTargetsAreNotReplaced) {
  DriveDir dir(L'D');
  const GeneratedFile f = Generated(dir / L"in.bin", 200000, 5);
  ASSERT_TRUE(WriteGenerated(f));
  // A read-only archive, a read-only first volume, a read-only combine output.
  const std::wstring zip = dir / L"ro.zip", spl = dir / L"ro.spl", out = dir / L"ro.out";
  for (const auto& p : {zip, spl, out}) {
    WriteFile(p, "kept");
    ::SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_READONLY);
  }
  std::wstring archive = zip;
  EXPECT_EQ(CreateArchive(dir / L"work", archive, true, {f.path}, L"", 1).result, ArchiveResult::NotMade);
  TFileSplitter split;
  split.SetFileName(f.path);
  split.SetSplitFileName(spl);
  split.Size = split.BufferSize = 65536;
  EXPECT_FALSE(split.Split());
  TFileSplitter join;
  join.SetSplitFileName(spl);
  join.SetFileName(out);
  EXPECT_FALSE(join.Combine());
  for (const auto& p : {zip, spl, out}) {
    EXPECT_EQ(ReadFile(p), "kept");
    ::SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  EXPECT_EQ(CompareGenerated(f, f.path), "");
}

// ---- the program killed mid-write ----------------------------------------------------------
// The writer is this program again running one of the disabled Child tests below, which
// does the long write in the folder named by VTL_CHILD_DIR; the parent waits until the
// write is under way and ends it as Task Manager or taskkill /f would.

class Killed : public ::testing::Test {
protected:
  void Start(const wchar_t* child) { Start(child, dir_.path()); }
  void Start(const wchar_t* child, const std::wstring& dir) {
    wchar_t exe[MAX_PATH];
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring cmd = L"\"" + std::wstring(exe) + L"\" --gtest_also_run_disabled_tests --gtest_filter=Child.DISABLED_" + child;
    ::SetEnvironmentVariableW(L"VTL_CHILD_DIR", dir.c_str());
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    ::CloseHandle(pi.hThread);
    process_ = pi.hProcess;
  }
  void KillWhen(const std::function<bool()>& ready) {
    const bool underway = WaitFor([&] { return ready() || ::WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; });
    EXPECT_TRUE(underway);
    EXPECT_EQ(::WaitForSingleObject(process_, 0), WAIT_TIMEOUT) << "the writer ended before it was killed";
    ::TerminateProcess(process_, 9);
    ::WaitForSingleObject(process_, 30000);
  }
  void TearDown() override {
    if (process_) {
      ::TerminateProcess(process_, 9);
      ::WaitForSingleObject(process_, 30000);
      ::CloseHandle(process_);
    }
  }
  TempDir dir_;
  HANDLE process_ = nullptr;
};

std::wstring ChildDir() { return EnvText(L"VTL_CHILD_DIR"); }

StoreFolders FoldersIn(const std::wstring& dir) { return {dir + L"\\Data", dir + L"\\Recycled"}; }

Record Row(int i) {
  Record r;
  r.SetDateTime(L"Date", At(2020, 1, 1 + i % 28, i % 24));
  r.Set(L"FileName", L"C:\\Backups\\backup " + std::to_wstring(i) + L".zip");
  return r;
}

TEST(Child, DISABLED_AppendRows) {
  TableStore store;
  store.Open(FoldersIn(ChildDir()));
  for (int i = 0;; ++i) {
    if (!store.LocalBackup().Append(Row(i))) return;
    // The count of rows the table has confirmed, for the parent.
    WriteFile(ChildDir() + L"\\rows.tmp", std::to_string(i + 1));
    ::MoveFileExW((ChildDir() + L"\\rows.tmp").c_str(), (ChildDir() + L"\\rows").c_str(), MOVEFILE_REPLACE_EXISTING);
  }
}

TEST_F(Killed, WhileAppendingRowsTheTableKeepsEveryConfirmedRow) {
  Start(L"AppendRows");
  KillWhen([&] { return std::atoi(ReadFile(dir_ / L"rows").c_str()) >= 300; });
  const int confirmed = std::atoi(ReadFile(dir_ / L"rows").c_str());
  TableStore store;
  store.Open(FoldersIn(dir_.path()));
  EXPECT_TRUE(store.Problems().empty());
  const auto rows = store.LocalBackup().ReadAll();
  ASSERT_GE(static_cast<int>(rows.size()), confirmed);
  for (int i = 0; i < confirmed; ++i) EXPECT_EQ(rows[i].Get(L"FileName"), Row(i).Get(L"FileName"));
  EXPECT_TRUE(store.LocalBackup().Append(Row(confirmed + 1000)));  // and it takes new rows
  for (const auto& p : store.Problems()) ADD_FAILURE() << std::string(p.Reason.begin(), p.Reason.end());
}

std::vector<GeneratedFile> ChildSources(const std::wstring& dir) {
  std::vector<GeneratedFile> out;
  for (int i = 0; i < 24; ++i) out.push_back(Generated(dir + L"\\src\\f" + std::to_wstring(i) + L".bin", 2u << 20, 100 + i, FileKind::Text));
  return out;
}

TEST(Child, DISABLED_WriteArchive) {
  std::vector<std::wstring> paths;
  for (const auto& f : ChildSources(ChildDir())) paths.push_back(f.path);
  for (;;) {  // over and over until killed
    std::wstring archive = ChildDir() + L"\\out\\backup.zip";
    CreateArchive(ChildDir() + L"\\work", archive, true, paths, L"pw", 9);
  }
}

TEST_F(Killed, WhileWritingAnArchiveTheEarlierArchiveAndTheFilesStay) {
  std::vector<std::wstring> paths;
  for (const auto& f : ChildSources(dir_.path())) {
    ASSERT_TRUE(WriteGenerated(f));
    paths.push_back(f.path);
  }
  std::wstring archive = dir_ / L"out\\backup.zip";
  MakeDirs(dir_ / L"out");
  ASSERT_EQ(CreateArchive(dir_ / L"work", archive, true, {paths[0]}, L"pw", 1).result, ArchiveResult::Made);
  const std::string earlier = ReadFile(archive);

  Start(L"WriteArchive");
  // Under way: a temporary archive beside the destination has grown.
  KillWhen([&] {
    for (const auto& n : Entries(dir_ / L"out"))
      if (n != L"backup.zip" && FileSizeOf(dir_ / (L"out\\" + n)) > (1u << 20)) return true;
    return false;
  });
  EXPECT_EQ(ReadFile(archive), earlier);
  for (const auto& f : ChildSources(dir_.path())) EXPECT_EQ(CompareGenerated(f, f.path), "");
  std::vector<std::wstring> left = Entries(dir_ / L"out");
  std::erase(left, L"backup.zip");
  ASSERT_EQ(left.size(), 1u);
  // The next run succeeds. A fresh temporary file may be another run's still being
  // written, so it stays; aged an hour, nobody holding it, it is the killed run's and goes.
  // A file of the same name pattern that holds no archive is not ours and stays.
  WriteFile(dir_ / L"out\\vtz1.tmp", "notes");
  ASSERT_EQ(CreateArchive(dir_ / L"work", archive, true, paths, L"pw", 1).result, ArchiveResult::Made);
  std::vector<std::wstring> all{L"backup.zip", left[0], L"vtz1.tmp"};
  std::sort(all.begin(), all.end());
  EXPECT_EQ(Entries(dir_ / L"out"), all);
  for (const std::wstring& n : {left[0], std::wstring(L"vtz1.tmp")}) {
    win::FileHandle h(::CreateFileW((dir_ / (L"out\\" + n)).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    FILETIME twoHoursAgo;
    ::GetSystemTimeAsFileTime(&twoHoursAgo);
    ULARGE_INTEGER t{{twoHoursAgo.dwLowDateTime, twoHoursAgo.dwHighDateTime}};
    t.QuadPart -= 2ull * 36000000000ull;
    twoHoursAgo = {t.LowPart, t.HighPart};
    ASSERT_TRUE(::SetFileTime(h.get(), nullptr, nullptr, &twoHoursAgo));
  }
  ASSERT_EQ(CreateArchive(dir_ / L"work", archive, true, paths, L"pw", 1).result, ArchiveResult::Made);
  EXPECT_EQ(Entries(dir_ / L"out"), (std::vector<std::wstring>{L"backup.zip", L"vtz1.tmp"}));
  std::vector<std::wstring> lines;
  EXPECT_EQ(ReadBackupList(archive, L"pw", lines), MemberRead::Ok);
  EXPECT_EQ(lines.size(), paths.size());
}

TEST(Child, DISABLED_Split) {
  for (;;) {
    TFileSplitter split;
    split.SetFileName(ChildDir() + L"\\big.bin");
    split.SetSplitFileName(ChildDir() + L"\\vol\\big.spl");
    split.Size = split.BufferSize = 256 << 10;
    split.OnConfirmOverwrite = [] { return true; };
    split.Split();
  }
}

TEST_F(Killed, WhileSplittingTheInputStaysAndASecondSplitCombines) {
  const GeneratedFile big = Generated(dir_ / L"big.bin", 48u << 20, 7);
  ASSERT_TRUE(WriteGenerated(big));
  MakeDirs(dir_ / L"vol");
  Start(L"Split");
  KillWhen([&] { return Entries(dir_ / L"vol").size() >= 20; });
  EXPECT_EQ(CompareGenerated(big, big.path), "");
  TFileSplitter split;
  split.SetFileName(big.path);
  split.SetSplitFileName(dir_ / L"vol\\big.spl");
  split.Size = split.BufferSize = 4 << 20;
  split.OnConfirmOverwrite = [] { return true; };
  ASSERT_TRUE(split.Split());
  TFileSplitter join;
  join.SetSplitFileName(dir_ / L"vol\\big.spl");
  join.SetFileName(dir_ / L"joined.bin");
  ASSERT_TRUE(join.Combine());
  EXPECT_EQ(CompareGenerated(big, dir_ / L"joined.bin"), "");
}

std::vector<GeneratedFile> DeletedFiles(const std::wstring& dir) {
  std::vector<GeneratedFile> out;
  for (int i = 0; i < 400; ++i)
    out.push_back(Generated(dir + L"\\files\\doc " + std::to_wstring(i) + L".txt", 1000 + i, 300 + i, FileKind::Text));
  return out;
}

TEST(Child, DISABLED_SecureDelete) {
  TableStore store;
  store.Open(FoldersIn(ChildDir()));
  // As the results page hands checked rows over (records in groups, then their files) and
  // the restore page brings them back, over and over until killed.
  std::vector<std::wstring> paths;
  for (const auto& f : DeletedFiles(ChildDir())) paths.push_back(f.path);
  for (;;) {
    SecureDeleteFiles(paths, store.RecoveryFiles());
    RecoveryBatch batch(store.RecoveryFiles());
    for (const auto& day : ReadRecoveryList(store.RecoveryFiles()))
      for (const auto& f : day.Files) batch.Restore(f);
  }
}

TEST_F(Killed, WhileSecurelyDeletingOrRestoringEveryFileIsInPlaceOrStoredWithItsRecord) {
  // On D:, whose store the guard gives back as it was.
  StoreGuard guard(L'D');
  DriveDir files(L'D');
  const auto all = DeletedFiles(files.path());
  for (const auto& f : all) ASSERT_TRUE(WriteGenerated(f));
  Start(L"SecureDelete", files.path());
  // Names are reserved a group at a time: one entry past the first group means that
  // group's records are written and its files moved, and the kill lands in what follows.
  KillWhen([&] { return guard.NewEntries().size() >= 129; });

  TableStore store;
  store.Open(FoldersIn(files.path()));
  ASSERT_TRUE(store.Problems().empty());
  ReconcileRecycleStores(store.RecoveryFiles());
  RecoveryBatch batch(store.RecoveryFiles());
  for (const auto& day : ReadRecoveryList(store.RecoveryFiles()))
    for (const auto& f : day.Files) EXPECT_EQ(batch.Restore(f), RestoreResult::Ok);
  for (const auto& f : all) EXPECT_EQ(CompareGenerated(f, f.path), "") << "lost: doc " << f.seed - 300;
}

}  // namespace
