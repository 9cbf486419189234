// Backups as the backup pages run them: names, the file list, and the read-back check that
// decides whether a backup counts as done.
#include <gtest/gtest.h>
#include <windows.h>

#include "backup/archive_read.h"
#include "backup/backup_job.h"
#include "frame/tables.h"
#include "support/fixtures.h"

namespace vtl {
namespace {

using test::TempDir;

// Each case names the archive after the first source and puts it at the root of that source's
// drive or share. A folder gives its last part, with or without a trailing backslash. A file keeps
// its name, with .zip in place of its extension or added when it has none. An empty source gives
// an empty name.
TEST(BackupNames, DefaultArchiveNameFollowsTheFirstSource) {
  TempDir dir;
  test::MakeDirs(dir / L"Work\\Reports");
  // The first two characters of the temporary folder are its drive, as in "C:", so the expected
  // names hold wherever the folder was made.
  const std::wstring drive = dir.path().substr(0, 2);
  struct Case {
    std::wstring source, expected;
  } cases[] = {
      {dir / L"Work\\Reports", drive + L"\\Reports.zip"},   // an existing folder: its last part
      {dir / L"Work\\Reports\\", drive + L"\\Reports.zip"},
      {L"C:\\Docs\\plan.doc", L"C:\\plan.zip"},              // a file: its name, new extension
      {L"D:\\noext", L"D:\\noext.zip"},
      {L"\\\\server\\share\\Docs\\a.txt", L"\\\\server\\share\\a.zip"},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultArchiveName(c.source), c.expected) << c.source;
}

TEST(BackupNames, RemoteArchiveNameRunsTheTimeTogetherWhenEmpty) {
  SYSTEMTIME t{};
  t.wHour = 14, t.wMinute = 2, t.wSecond = 9, t.wMilliseconds = 45;
  // With no name given, hour, minute, second and millisecond are written one after another in
  // plain decimal without padding: 14, 2, 9, 45 give 142945, and 9, 5, 3, 7 give 9537.
  EXPECT_EQ(RemoteArchiveName(L"", t), L"142945.zip");
  t.wHour = 9, t.wMinute = 5, t.wSecond = 3, t.wMilliseconds = 7;
  EXPECT_EQ(RemoteArchiveName(L"", t), L"9537.zip");
  // A given name gets .zip only when it has no extension; nightly.bak is kept as it is.
  EXPECT_EQ(RemoteArchiveName(L"nightly", t), L"nightly.zip");
  EXPECT_EQ(RemoteArchiveName(L"nightly.bak", t), L"nightly.bak");
}

TEST(BackupFileList, ListsSubfoldersAfterTheirContentsAndNotTheFolderItself) {
  TempDir dir;
  test::WriteFile(dir / L"F\\a.txt", "a");
  test::WriteFile(dir / L"F\\sub\\b.txt", "b");
  test::MakeDirs(dir / L"F\\sub\\empty");
  test::WriteFile(dir / L"single.txt", "s");
  // The folder source is passed with true and the single file with false. The list must then hold
  // a.txt, b.txt, sub, empty and single.txt, five entries in all.
  std::vector<std::wstring> list =
      BuildBackupFileList({{dir / L"F", true}, {dir / L"single.txt", false}});
  ASSERT_EQ(list.size(), 5u);
  // Gives the index of a path, or list.size() when it is absent, so a comparison with the size
  // tests whether the path is present.
  auto at = [&](const std::wstring& p) { return std::find(list.begin(), list.end(), p) - list.begin(); };
  EXPECT_LT(at(dir / L"F\\sub\\b.txt"), at(dir / L"F\\sub"));
  // The empty subfolder is an entry of its own, and like b.txt it comes before sub, which holds
  // it.
  EXPECT_LT(at(dir / L"F\\sub\\empty"), at(dir / L"F\\sub"));
  EXPECT_LT(at(dir / L"F\\a.txt"), static_cast<long>(list.size()));
  EXPECT_EQ(list.back(), dir / L"single.txt");
  EXPECT_EQ(at(dir / L"F"), static_cast<long>(list.size()));  // never listed
}

struct Fixture {
  TempDir dir;
  std::wstring work = dir / L"Temp";
  std::wstring a = dir / L"Data\\a.txt";
  std::wstring b = dir / L"Data\\b.bin";
  std::wstring zip = dir / L"out\\backup.zip";
  Fixture() {
    test::WriteFile(a, "alpha");
    // 700 KiB of random bytes from seed 3, beside the five-byte text, so the archive holds one
    // small and one larger member.
    test::WriteFile(b, test::RandomBytes(700 * 1024, 3));
    test::MakeDirs(work);
    test::MakeDirs(dir / L"out");
  }
};

TEST(BackupArchive, IsCheckedBeforeItCountsAsDone) {
  Fixture f;
  std::wstring path = f.zip;
  BackupResult r = MakeBackupArchive(f.work, path, {f.a, f.b}, L"pw", 6, {});
  ASSERT_EQ(r.end, BackupEnd::Made) << r.archive.failure;
  // The right password must read back every member; a wrong or empty one must not.
  EXPECT_TRUE(VerifyArchive(path, L"pw"));
  EXPECT_FALSE(VerifyArchive(path, L"wrong"));
  EXPECT_FALSE(VerifyArchive(path, L""));  // encrypted members cannot be checked without it

  // A flipped byte in a member's data fails the check.
  std::string bytes = test::ReadFile(path);
  std::wstring plain = f.dir / L"out\\plain.zip";
  // Level 0 with no password stores the members as they are, so the text alpha can be found in the
  // archive's bytes and changed in place. The check must then report the archive bad.
  ASSERT_TRUE(MakeBackupArchive(f.work, plain, {f.a, f.b}, L"", 0, {}).Made());
  std::string p = test::ReadFile(plain);
  size_t at = p.find("alpha");
  ASSERT_NE(at, std::string::npos);
  p[at] = 'A';
  test::WriteFile(plain, p);
  EXPECT_FALSE(VerifyArchive(plain, L""));
}

TEST(BackupArchive, AFailedCheckLeavesAnExtendedArchiveAsItWas) {
  Fixture f;
  std::wstring path = f.zip;
  // The first call makes the archive with a.txt. The second call, at the same path, extends it
  // with b.bin while the verify hook always reports failure.
  ASSERT_TRUE(MakeBackupArchive(f.work, path, {f.a}, L"", 6, {}).Made());
  const std::string before = test::ReadFile(f.zip);
  ArchiveHooks hooks;
  hooks.verify = [](const std::wstring&) { return false; };
  EXPECT_EQ(CreateArchive(f.work, path, true, {f.b}, L"", 6, hooks).result, ArchiveResult::NotMade);
  // Byte for byte, the archive is what the first call left.
  EXPECT_EQ(test::ReadFile(f.zip), before);
  // Nothing is left beside it either.
  WIN32_FIND_DATAW fd;
  HANDLE h = ::FindFirstFileW((f.dir / L"out\\*.tmp").c_str(), &fd);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  if (h != INVALID_HANDLE_VALUE) ::FindClose(h);
}

TEST(BackupArchive, CancelLeavesNoArchiveAtANewPath) {
  Fixture f;
  std::wstring path = f.zip;
  bool stop = false;
  ArchiveHooks hooks;
  hooks.work.stop = &stop;
  // The first pump call sets stop, so the job is cancelled before it ends. Since the path held
  // nothing before, no file may remain there.
  hooks.work.pump = [&] { stop = true; };
  BackupResult r = MakeBackupArchive(f.work, path, {f.a, f.b}, L"", 6, hooks);
  EXPECT_EQ(r.end, BackupEnd::Cancelled);
  EXPECT_FALSE(test::Exists(f.zip));
}

TEST(BackupRegister, LocalRowHoldsTheDayAndThePath) {
  TempDir dir;
  TableStore store;
  // The store is opened on two folders inside the temporary one, so the test writes nothing
  // elsewhere.
  store.Open({dir / L"Data", dir / L"Recycled"});
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  ASSERT_TRUE(AddLocalBackupRow(store.LocalBackup(), L"D:\\Reports.zip", now));
  auto rows = store.LocalBackup().ReadAll();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Get(L"FileName"), L"D:\\Reports.zip");
  auto day = rows[0].GetDateTime(L"Date");
  ASSERT_TRUE(day);
  EXPECT_EQ(day->wDay, now.wDay);
  // The fields are unsigned, so their sum is zero only when each of them is: the row keeps the day
  // and drops the time.
  EXPECT_EQ(day->wHour + day->wMinute + day->wSecond + day->wMilliseconds, 0);
  store.Close();
}

}  // namespace
}  // namespace vtl
