// Round trips on real files of the test prefix, from one seeded set of files (the seed is
// printed; VTL_ROUNDTRIP_SEED replays it): secure delete and restore, backup, delete and
// restore, split and combine, and an encrypted ZIP that the wrapper script then extracts
// with Info-ZIP. Every byte is compared. VTL_ROUNDTRIP_FULL=1 takes 1,000 files and two
// sparse files over 4 GiB instead of the quick set.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "backup/archive.h"
#include "backup/restore.h"
#include "backup/splitter.h"
#include "cleanup/disposal.h"
#include "cleanup/recovery.h"
#include "frame/fsutil.h"
#include "generated_files.h"
#include "recycle_fixtures.h"
#include "support/fixtures.h"

using namespace vtl;
using namespace vtl::test;

namespace {

bool FullRun() {
  wchar_t buf[8] = {};
  return ::GetEnvironmentVariableW(L"VTL_ROUNDTRIP_FULL", buf, 8) && buf[0] == L'1';
}

std::wstring EnvText(const wchar_t* name) {
  wchar_t buf[512] = {};
  return ::GetEnvironmentVariableW(name, buf, 512) ? buf : L"";
}

class RoundTrip : public ::testing::Test {
protected:
  void SetUp() override {
    seed_ = RunSeed();
    // The wrapper names a folder on D: that it extracts with Info-ZIP afterwards; alone,
    // the test takes a folder of its own.
    shared_ = EnvText(L"VTL_ROUNDTRIP_DIR");
    if (shared_.empty()) {
      dir_ = std::make_unique<DriveDir>(L'D');
      root_ = dir_->path();
    } else {
      root_ = shared_;
      RemoveTree(root_);
      MakeDirs(root_);
    }
    const bool full = FullRun();
    files_ = PlanFiles(root_ + L"\\src", seed_, full ? 1000 : 60, full ? 2 : 0);
    for (const auto& f : files_) ASSERT_TRUE(WriteGenerated(f)) << Narrow(f.path);
  }
  void TearDown() override {
    if (shared_.empty()) return;  // DriveDir removes its folder
    RemoveTree(root_ + L"\\src");
  }

  static std::string Narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w) s += c < 128 ? static_cast<char>(c) : '?';
    return s;
  }
  // Every file holds its bytes at its own path.
  void ExpectAllBack(const char* step) {
    size_t bad = 0;
    for (const auto& f : files_) {
      const std::string why = CompareGenerated(f, f.path);
      if (!why.empty() && ++bad <= 5) ADD_FAILURE() << step << ": " << Narrow(f.path) << ": " << why;
    }
    EXPECT_EQ(bad, 0u) << step << " (seed " << seed_ << ")";
  }
  std::vector<std::wstring> Paths() const {
    std::vector<std::wstring> out;
    for (const auto& f : files_) out.push_back(f.path);
    return out;
  }

  uint32_t seed_ = 0;
  std::wstring shared_, root_;
  std::unique_ptr<DriveDir> dir_;
  std::vector<GeneratedFile> files_;
};

TEST_F(RoundTrip, SecureDeleteThenRestoreEveryFile) {
  StoreGuard guard(L'D');
  TestTables tables;
  DisposalEnv env;
  // A moment per file: the digit names then need no search for a free one.
  SYSTEMTIME now = At(2020, 1, 1);
  env.clock = [&] {
    FILETIME ft;
    ::SystemTimeToFileTime(&now, &ft);
    ULARGE_INTEGER u{{ft.dwLowDateTime, ft.dwHighDateTime}};
    u.QuadPart += 10000000ull;
    ft = {u.LowPart, u.HighPart};
    ::FileTimeToSystemTime(&ft, &now);
    return now;
  };
  for (const auto& f : files_) {
    ASSERT_TRUE(DisposeFile(f.path, true, false, tables.Recovery(), env).Done()) << Narrow(f.path);
    ASSERT_TRUE(IsGone(f.path)) << Narrow(f.path);
  }
  size_t restored = 0;
  RecoveryBatch batch(tables.Recovery());
  for (const auto& day : ReadRecoveryList(tables.Recovery()))
    for (const auto& f : day.Files) {
      EXPECT_EQ(batch.Restore(f), RestoreResult::Ok) << Narrow(f.OriginalFileName);
      ++restored;
    }
  EXPECT_TRUE(batch.Commit());
  EXPECT_EQ(restored, files_.size());
  ExpectAllBack("secure delete and restore");
  EXPECT_TRUE(ReadRecoveryList(tables.Recovery()).empty());
}

TEST_F(RoundTrip, BackupDeleteRestore) {
  std::mt19937 rng(seed_);
  const std::wstring password = rng() % 2 ? L"pässwort " + std::to_wstring(seed_) : L"";
  const int level = static_cast<int>(rng() % 10);
  std::wstring archive = root_ + L"\\backup.zip";
  const ArchiveOutcome made = CreateArchive(root_ + L"\\work", archive, true, Paths(), password, level);
  ASSERT_EQ(made.result, ArchiveResult::Made) << Narrow(made.failure);
  EXPECT_TRUE(made.skipped.empty());
  for (const auto& f : files_) ASSERT_TRUE(::DeleteFileW(LongPath(f.path).c_str())) << Narrow(f.path);

  RestoreHooks hooks;
  hooks.askPassword = [&] { return std::optional<std::wstring>(password); };
  hooks.askOverwrite = [](const std::wstring&) { return OverwriteAnswer::YesToAll; };
  RestoreOutcome out;
  EXPECT_EQ(RestoreBackup(archive, password, hooks, out), BackupRestoreResult::Finished);
  EXPECT_EQ(out.restored, files_.size());
  for (const auto& s : out.skipped) ADD_FAILURE() << "skipped " << Narrow(s.path) << " " << static_cast<int>(s.reason);
  ExpectAllBack("backup, delete and restore");
}

TEST_F(RoundTrip, SplitThenCombine) {
  std::mt19937 rng(seed_ ^ 0x5A5A);
  size_t done = 0;
  for (size_t i = 0; i < files_.size(); ++i) {
    const auto& f = files_[i];
    if (f.kind != FileKind::Sparse && i % 4 != 0) continue;  // a quarter of them, and the big ones
    // Volumes of a random size, never so small that the count passes what the header holds.
    const long long floor = std::max<long long>(kSplitHeaderSize + 1, static_cast<long long>(f.size / 60000) + 1);
    const long long size = floor + static_cast<long long>(rng() % (f.kind == FileKind::Sparse ? (700u << 20) : 400000u));
    TFileSplitter split;
    split.SetFileName(LongPath(f.path));
    split.SetSplitFileName(LongPath(root_ + L"\\vol\\" + std::to_wstring(i) + L".spl"));
    MakeDirs(root_ + L"\\vol");
    split.Size = split.BufferSize = size;
    const SplitResult s = split.Split();
    ASSERT_TRUE(s) << Narrow(f.path) << " volume size " << size << " error " << static_cast<int>(s.error);

    TFileSplitter join;
    const std::wstring joined = root_ + L"\\vol\\" + std::to_wstring(i) + L".joined";
    join.SetSplitFileName(split.SplitFileName());
    join.SetFileName(joined);
    const SplitResult c = join.Combine();
    ASSERT_TRUE(c) << Narrow(f.path) << " error " << static_cast<int>(c.error);
    EXPECT_EQ(CompareGenerated(f, joined), "") << Narrow(f.path) << " volume size " << size;
    RemoveTree(root_ + L"\\vol");
    ++done;
  }
  EXPECT_GT(done, 0u);
  ExpectAllBack("split and combine (the inputs)");
}

// The archive for Info-ZIP: written where the wrapper script finds it, with the password
// beside it; the script extracts it and compares the tree with the sources it left.
TEST_F(RoundTrip, EncryptedZipForInfoZip) {
  if (shared_.empty()) GTEST_SKIP() << "Info-ZIP runs in the wrapper script only (VTL_ROUNDTRIP_DIR)";
  const std::wstring password = L"zip " + std::to_wstring(seed_);
  std::wstring archive = root_ + L"\\infozip.zip";
  const ArchiveOutcome made = CreateArchive(root_ + L"\\work", archive, true, Paths(), password, 6);
  ASSERT_EQ(made.result, ArchiveResult::Made);
  EXPECT_TRUE(made.skipped.empty());
  WriteFile(root_ + L"\\infozip.password", std::string(password.begin(), password.end()));
  shared_.clear();  // the sources stay for the script
}

}  // namespace
