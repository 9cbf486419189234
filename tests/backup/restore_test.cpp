// Restoring backups: files back in place, the overwrite question, passwords, and lists that
// try to write where they must not.
#include <gtest/gtest.h>
#include <windows.h>

#include <zip.h>
#include <iowin32.h>  // after zip.h, which it needs

#include "backup/archive.h"
#include "backup/backup_job.h"
#include "backup/restore.h"
#include "frame/strings.h"
#include "support/fixtures.h"

namespace vtl {
namespace {

using test::TempDir;

// Builds a backup of three files plus the Docs\Sub folder, listed after its contents as the folder
// walk orders them, at level 6 with an optional password.
struct Source {
  TempDir dir;
  std::wstring work = dir / L"Temp";
  std::wstring zip = dir / L"backup.zip";
  std::vector<std::wstring> files = {dir / L"Docs\\a.txt", dir / L"Docs\\Sub\\b.bin", dir / L"c.txt"};
  std::vector<std::string> bytes = {"first", test::RandomBytes(600 * 1024, 9), "third"};
  Source(const std::wstring& password = L"") {
    for (size_t i = 0; i < files.size(); ++i) test::WriteFile(files[i], bytes[i]);
    test::MakeDirs(work);
    std::wstring path = zip;
    std::vector<std::wstring> list = files;
    list.push_back(dir / L"Docs\\Sub");
    // A constructor cannot use ASSERT, so a failed backup throws, and the test fails with the
    // exception.
    if (!MakeBackupArchive(work, path, list, password, 6, {}).Made()) throw std::runtime_error("backup");
  }
  // Gives every source file the same text, so later checks can tell restored files from kept ones.
  void Mark(const std::string& text) {
    for (const std::wstring& f : files) test::WriteFile(f, text);
  }
};

TEST(Restore, PutsDeletedFilesAndFoldersBack) {
  Source s;
  // Removing Docs takes a.txt, b.bin and Sub with it, and c.txt is deleted by hand, so every
  // listed item must be made again.
  test::RemoveTree(s.dir / L"Docs");
  ::DeleteFileW(s.files[2].c_str());
  RestoreOutcome out;
  ASSERT_EQ(RestoreBackup(s.zip, L"", {}, out), BackupRestoreResult::Finished);
  for (size_t i = 0; i < s.files.size(); ++i) EXPECT_EQ(test::ReadFile(s.files[i]), s.bytes[i]);
  EXPECT_EQ(out.restored, 4u);  // three files and the folder
  EXPECT_TRUE(out.skipped.empty());
  // The list member is read in memory: nothing lands at the root of C:.
  EXPECT_FALSE(test::Exists(L"C:\\~backupfilelist.tmp"));
}

// Describes one run of the overwrite question: the answers given in turn, which files end with
// their backed-up content, how often the question is asked and how the restore ends.
struct OverwriteCase {
  const char* name;
  std::vector<OverwriteAnswer> answers;  // given in turn
  std::vector<bool> overwritten;         // per file, in list order
  size_t questions;
  BackupRestoreResult result;
};

class OverwriteAnswers : public ::testing::TestWithParam<OverwriteCase> {};

TEST_P(OverwriteAnswers, DecideThisFileAndTheLaterOnes) {
  const OverwriteCase& c = GetParam();
  Source s;
  s.Mark("changed");
  size_t asked = 0;
  RestoreHooks hooks;
  hooks.askOverwrite = [&](const std::wstring&) {
    // Once the scripted answers run out, the question gets No.
    OverwriteAnswer a = asked < c.answers.size() ? c.answers[asked] : OverwriteAnswer::No;
    ++asked;
    return a;
  };
  RestoreOutcome out;
  EXPECT_EQ(RestoreBackup(s.zip, L"", hooks, out), c.result);
  // Only the three files exist with changed content, so the folder raises no question. YesToAll
  // and NoToAll end the asking after their first answer.
  EXPECT_EQ(asked, c.questions);
  for (size_t i = 0; i < s.files.size(); ++i)
    EXPECT_EQ(test::ReadFile(s.files[i]), c.overwritten[i] ? s.bytes[i] : "changed") << i;
}

using A = OverwriteAnswer;
using R = BackupRestoreResult;
// In the Cancel case a.txt gets Yes and b.bin gets Cancel, so a.txt is restored, the rest are
// kept, and the restore ends Stopped after two questions.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverwriteAnswers,
    ::testing::Values(OverwriteCase{"Yes", {A::Yes, A::No, A::Yes}, {true, false, true}, 3, R::Finished},
                      OverwriteCase{"YesToAll", {A::YesToAll}, {true, true, true}, 1, R::Finished},
                      OverwriteCase{"No", {A::No, A::Yes, A::No}, {false, true, false}, 3, R::Finished},
                      OverwriteCase{"NoToAll", {A::NoToAll}, {false, false, false}, 1, R::Finished},
                      OverwriteCase{"Cancel", {A::Yes, A::Cancel}, {true, false, false}, 2, R::Stopped}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Restore, NoToAllStillWritesMissingFiles) {
  Source s;
  s.Mark("changed");
  ::DeleteFileW(s.files[1].c_str());
  RestoreHooks hooks;
  hooks.askOverwrite = [](const std::wstring&) { return OverwriteAnswer::NoToAll; };
  RestoreOutcome out;
  EXPECT_EQ(RestoreBackup(s.zip, L"", hooks, out), BackupRestoreResult::Finished);
  EXPECT_EQ(test::ReadFile(s.files[0]), "changed");
  EXPECT_EQ(test::ReadFile(s.files[1]), s.bytes[1]);
  EXPECT_EQ(test::ReadFile(s.files[2]), "changed");
}

TEST(Restore, EncryptedBackupNeedsTheRightPasswordAskedOnce) {
  Source s(L"s3cret");
  s.Mark("changed");
  RestoreHooks hooks;
  int asked = 0;
  std::wstring give = L"wrong";
  // Counts the questions and returns whatever give holds at the time of asking.
  hooks.askPassword = [&]() -> std::optional<std::wstring> { ++asked; return give; };
  hooks.askOverwrite = [](const std::wstring&) { return OverwriteAnswer::YesToAll; };
  RestoreOutcome out;
  // A wrong password stops the restore after one question and is flagged, with no file replaced.
  EXPECT_EQ(RestoreBackup(s.zip, L"", hooks, out), BackupRestoreResult::Stopped);
  EXPECT_TRUE(out.wrongPassword);
  EXPECT_EQ(asked, 1);
  for (const std::wstring& f : s.files) EXPECT_EQ(test::ReadFile(f), "changed");  // none replaced

  asked = 0;
  give = L"s3cret";
  EXPECT_EQ(RestoreBackup(s.zip, L"", hooks, out), BackupRestoreResult::Finished);
  EXPECT_EQ(asked, 1);
  for (size_t i = 0; i < s.files.size(); ++i) EXPECT_EQ(test::ReadFile(s.files[i]), s.bytes[i]);

  // Declining the question restores nothing and says so.
  s.Mark("changed");
  // Returning no value stands for declining the question, so the restore stops and reports itself
  // cancelled.
  hooks.askPassword = []() -> std::optional<std::wstring> { return std::nullopt; };
  EXPECT_EQ(RestoreBackup(s.zip, L"", hooks, out), BackupRestoreResult::Stopped);
  EXPECT_TRUE(out.cancelled);
  EXPECT_EQ(test::ReadFile(s.files[0]), "changed");
}

TEST(Restore, ListedPathsMustBePlainFullPathsOnADrive) {
  struct Case {
    const wchar_t* path;
    bool ok;
  } cases[] = {
      {L"C:\\Docs\\a.txt", true},       {L"d:\\x\\y.bin", true},
      {L"C:\\..\\x", false},            {L"C:\\Docs\\..\\..\\x", false},
      {L"C:\\Docs\\.\\x", false},       {L"\\\\server\\share\\x", false},
      {L"\\\\?\\C:\\x", false},         {L"\\\\.\\C:\\x", false},
      {L"Docs\\a.txt", false},          {L"\\Docs\\a.txt", false},
      {L"C:Docs\\a.txt", false},        {L"C:\\Docs\\nul", false},
      {L"C:\\Docs\\COM1.txt", false},   {L"C:\\Docs\\a.txt:stream", false},
      {L"C:\\Docs\\\\a.txt", false},    {L"C:\\", false},
  };
  // has_value tells whether the path is accepted. Rejected are dot segments, share and device
  // prefixes, relative, rooted or drive-relative paths, reserved device names with or without an
  // extension, a stream suffix, an empty segment and a bare drive root.
  for (const Case& c : cases) EXPECT_EQ(RestoreMemberFor(c.path).has_value(), c.ok) << c.path;
}

// An archive made by hand, the way a hostile or damaged one could be.
void WriteCraftedArchive(const std::wstring& path, const std::vector<std::pair<std::string, std::string>>& members) {
  // io is filled with the Windows file functions that take wide paths, so the path is handed to
  // zipOpen2_64 as a wide string.
  zlib_filefunc64_def io{};
  fill_win32_filefunc64W(&io);
  zipFile z = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &io);
  // An ASSERT in this void helper returns only from the helper; the calling test goes on.
  ASSERT_NE(z, nullptr);
  for (const auto& [name, data] : members) {
    zip_fileinfo zfi{};
    // Each member is deflated at level 6 with zeroed file info and no password, comment or extra
    // fields.
    ASSERT_EQ(zipOpenNewFileInZip64(z, name.c_str(), &zfi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0), ZIP_OK);
    zipWriteInFileInZip(z, data.data(), static_cast<unsigned>(data.size()));
    zipCloseFileInZip(z);
  }
  zipClose(z, nullptr);
}

TEST(Restore, ACraftedListWritesNothingOutsideWhatItMayAndReportsTheRest) {
  TempDir dir;
  const std::wstring inside = dir / L"ok.txt";
  // Dropping the drive letter, colon and backslash, then turning backslashes into slashes, gives
  // the member name the restore looks for: C:\Docs\a.txt would become Docs/a.txt.
  std::wstring rel = inside.substr(3);
  std::string relMember(rel.begin(), rel.end());
  std::replace(relMember.begin(), relMember.end(), '\\', '/');
  // Four unsafe paths, one acceptable path with no member, and one acceptable path whose member
  // exists.
  const std::vector<std::wstring> list = {
      L"C:\\..\\x",  L"\\\\server\\share\\x", L"x", L"\\\\.\\C:\\x", dir / L"missing.txt", inside,
  };
  const std::wstring zip = dir / L"crafted.zip";
  // The members ../x, x and server/share/x match no accepted path, so they must never be written.
  WriteCraftedArchive(zip, {{"~backupfilelist.tmp", BackupListText(list)},
                            {"../x", "evil"},
                            {"x", "evil"},
                            {"server/share/x", "evil"},
                            {relMember, "good"}});
  RestoreOutcome out;
  EXPECT_EQ(RestoreBackup(zip, L"", {}, out), BackupRestoreResult::Finished);
  EXPECT_EQ(test::ReadFile(inside), "good");
  EXPECT_EQ(out.restored, 1u);
  // Skips follow the order of the list: the four unsafe paths first, then missing.txt for lack of
  // a member.
  ASSERT_EQ(out.skipped.size(), 5u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(out.skipped[i].path, list[i]);
    EXPECT_EQ(out.skipped[i].reason, RestoreSkip::UnsafePath);
  }
  EXPECT_EQ(out.skipped[4].reason, RestoreSkip::MissingMember);
  EXPECT_FALSE(test::Exists(L"C:\\x"));
  EXPECT_FALSE(test::Exists(L"\\\\server\\share\\x"));
  EXPECT_FALSE(test::Exists(L"C:\\~backupfilelist.tmp"));
}

TEST(Restore, AnArchiveWithoutAListRestoresNothing) {
  TempDir dir;
  const std::wstring zip = dir / L"plain.zip";
  WriteCraftedArchive(zip, {{"a.txt", "a"}});
  RestoreOutcome out;
  EXPECT_EQ(RestoreBackup(zip, L"", {}, out), BackupRestoreResult::Stopped);
  EXPECT_TRUE(out.noList);
  // A missing archive file is also reported as having no list.
  EXPECT_EQ(RestoreBackup(dir / L"none.zip", L"", {}, out), BackupRestoreResult::Stopped);
  EXPECT_TRUE(out.noList);
  test::WriteFile(dir / L"junk.zip", "PK this is no archive");
  // Bytes that begin like an archive but are not one also stop the restore.
  EXPECT_EQ(RestoreBackup(dir / L"junk.zip", L"", {}, out), BackupRestoreResult::Stopped);
}

TEST(Restore, CancelStopsBetweenChunksAndLeavesNoHalfFile) {
  Source s;
  test::RemoveTree(s.dir / L"Docs");
  bool stop = false;
  RestoreHooks hooks;
  hooks.work.stop = &stop;
  // onFile is called with each path. Asking to stop at b.bin, the 600 KiB file, cancels while that
  // file is under way.
  hooks.onFile = [&](const std::wstring& p) { if (p == s.files[1]) stop = true; };
  RestoreOutcome out;
  EXPECT_EQ(RestoreBackup(s.zip, L"", hooks, out), BackupRestoreResult::Stopped);
  EXPECT_TRUE(out.cancelled);
  // The cancelled file must not appear, not even in part.
  EXPECT_FALSE(test::Exists(s.files[1]));
  WIN32_FIND_DATAW fd;
  HANDLE h = ::FindFirstFileW((s.dir / L"Docs\\Sub\\*.tmp").c_str(), &fd);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  if (h != INVALID_HANDLE_VALUE) ::FindClose(h);
}


// A folder right below a drive root is made again like any deeper one: losing the whole of
// C:\Docs is the usual reason to restore it.
TEST(Restore, RecreatesAFolderRightBelowADriveRoot) {
  for (const wchar_t* drive : {L"C:", L"D:"}) {
    // The process id keeps two runs from sharing the folder.
    const std::wstring top = std::wstring(drive) + L"\\vtl-restore-top-" + std::to_wstring(::GetCurrentProcessId());
    struct Gone {
      std::wstring path;
      // Removes the folder when each loop pass ends, also when an ASSERT returns early.
      ~Gone() { test::RemoveTree(path); }
    } gone{top};
    TempDir work;
    const std::vector<std::wstring> files = {top + L"\\a.txt", top + L"\\Sub\\b.txt"};
    for (const std::wstring& f : files) test::WriteFile(f, "at the top");
    std::wstring zip = work / L"top.zip";
    std::vector<std::wstring> list = files;
    // Sub is listed after its files. top itself is not listed, so the restore must make it as the
    // parent of what is listed.
    list.push_back(top + L"\\Sub");
    ASSERT_TRUE(MakeBackupArchive(work / L"Temp", zip, list, L"", 6, {}).Made());
    test::RemoveTree(top);
    ASSERT_FALSE(test::Exists(top));

    RestoreOutcome out;
    EXPECT_EQ(RestoreBackup(zip, L"", {}, out), BackupRestoreResult::Finished);
    EXPECT_TRUE(out.skipped.empty()) << WideToUtf8(drive) << " " << WideToUtf8(out.skipped.empty() ? L"" : out.skipped[0].path);
    // Two files and the Sub folder.
    EXPECT_EQ(out.restored, 3u);
    for (const std::wstring& f : files) EXPECT_EQ(test::ReadFile(f), "at the top") << WideToUtf8(f);
  }
}

// Each file that does not come back says which it is and why; the others are restored and
// the damaged one leaves the user's file as it was.
TEST(Restore, ADamagedMemberIsNamedAndReplacesNothing) {
  TempDir dir;
  const std::wstring good = dir / L"d\\good.txt", bad = dir / L"d\\bad.txt";
  test::WriteFile(good, "good content");
  test::WriteFile(bad, "content that will be damaged");
  std::wstring zip = dir / L"d.zip";
  ASSERT_TRUE(MakeBackupArchive(dir / L"Temp", zip, {good, bad}, L"", 0, {}).Made());
  std::string bytes = test::ReadFile(zip);
  const size_t at = bytes.find("will be damaged");  // stored, so the text is there as it is
  ASSERT_NE(at, std::string::npos);
  // XOR with 0x20 changes the case of one letter, so the stored bytes change while their length
  // stays the same.
  bytes[at] ^= 0x20;
  test::WriteFile(zip, bytes);
  ::DeleteFileW(good.c_str());
  test::WriteFile(bad, "the user's own");
  RestoreHooks hooks;
  hooks.askOverwrite = [](const std::wstring&) { return OverwriteAnswer::YesToAll; };
  RestoreOutcome out;
  EXPECT_EQ(RestoreBackup(zip, L"", hooks, out), BackupRestoreResult::Finished);
  EXPECT_EQ(test::ReadFile(good), "good content");
  EXPECT_EQ(test::ReadFile(bad), "the user's own");
  ASSERT_EQ(out.skipped.size(), 1u);
  EXPECT_EQ(out.skipped[0].path, bad);
  EXPECT_EQ(out.skipped[0].reason, RestoreSkip::Damaged);
  WIN32_FIND_DATAW fd;
  HANDLE h = ::FindFirstFileW((dir / L"d\\*.tmp").c_str(), &fd);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE) << "no temporary is left behind";
  if (h != INVALID_HANDLE_VALUE) ::FindClose(h);
}

// The attributes the archive recorded come back once the content is written: a read-only
// file stays read-only, also when it replaces one.
TEST(Restore, GivesBackTheAttributesTheArchiveRecorded) {
  TempDir dir;
  const struct {
    std::wstring path;
    DWORD attrs;
  } files[] = {
      {dir / L"attr\\locked.txt", FILE_ATTRIBUTE_READONLY},
      {dir / L"attr\\hidden.txt", FILE_ATTRIBUTE_HIDDEN},
      {dir / L"attr\\plain.txt", 0},
  };
  std::vector<std::wstring> list;
  for (const auto& f : files) {
    test::WriteFile(f.path, "attributes");
    if (f.attrs) ::SetFileAttributesW(f.path.c_str(), f.attrs);
    list.push_back(f.path);
  }
  std::wstring zip = dir / L"attr.zip";
  ASSERT_TRUE(MakeBackupArchive(dir / L"Temp", zip, list, L"", 6, {}).Made());
  // Only the read-only and hidden bits are compared; any other bits the file system sets are
  // ignored.
  constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
  for (int round = 0; round < 2; ++round) {
    if (round == 0) {
      // Round 0 restores into a deleted folder; round 1 restores over existing files with changed
      // content.
      test::RemoveTree(dir / L"attr");
    } else {
      // Changed files with the attributes as the archive has them: replaced all the same.
      for (const auto& f : files) {
        ::SetFileAttributesW(f.path.c_str(), FILE_ATTRIBUTE_NORMAL);
        test::WriteFile(f.path, "changed");
        if (f.attrs) ::SetFileAttributesW(f.path.c_str(), f.attrs);
      }
    }
    RestoreHooks hooks;
    hooks.askOverwrite = [](const std::wstring&) { return OverwriteAnswer::YesToAll; };
    RestoreOutcome out;
    EXPECT_EQ(RestoreBackup(zip, L"", hooks, out), BackupRestoreResult::Finished);
    EXPECT_TRUE(out.skipped.empty()) << round;
    for (const auto& f : files) {
      EXPECT_EQ(test::ReadFile(f.path), "attributes") << round << " " << WideToUtf8(f.path);
      // plain.txt must come back with neither bit set.
      EXPECT_EQ(::GetFileAttributesW(f.path.c_str()) & kKept, f.attrs) << round << " " << WideToUtf8(f.path);
    }
  }
}

}  // namespace
}  // namespace vtl
