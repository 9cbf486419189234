/*
 * Drives the door's file operations against real folders and checks the refusal that each hostile
 * or impossible request gets. Resolve turns a path into a Place or a Refusal before anything is
 * opened. RemoveFile, RemoveEmptyFolder, EmptyFolder, Move and SwapIn each return an Outcome that
 * tests true on success and otherwise carries a refusal, plus a Windows error code where one
 * applies. EmptyFolder also reports counts and the items that stayed. A test that changes the
 * current folder restores it through CurrentFolder.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/appfolder.h"
#include "frame/door.h"
#include "frame/fsutil.h"
#include "frame/shellutil.h"
#include "frame/win/handles.h"
#include "support/fixtures.h"

using namespace vtl;
using vtl::door::Refusal;
using vtl::test::TempDir;

namespace {

// Upper-cases each character with towupper, so a case can show that protected folders are matched
// without regard to case.
std::wstring Upper(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(::towupper(c));
  return s;
}

// Current folder put back at the end: "C:" alone means the current folder of drive C:.
class CurrentFolder {
public:
  // Saves the current folder and moves into the given one, so that a path like C:canary.txt then
  // names a file in that folder.
  explicit CurrentFolder(const std::wstring& to) {
    wchar_t buf[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, buf);
    saved_ = buf;
    ::SetCurrentDirectoryW(to.c_str());
  }
  // Puts back the saved folder, so later tests see the folder the runner started in.
  ~CurrentFolder() { ::SetCurrentDirectoryW(saved_.c_str()); }

private:
  std::wstring saved_;
};

}  // namespace

// What the rules alone say about a path, before anything is opened.
TEST(DoorPaths, OnlyFullPathsOnADriveOutsideTheProtectedFoldersPass) {
  const std::wstring windows = GetWindowsFolder();
  std::wstring app = AppFolder();
  // Takes off the last character of AppFolder's result, so app names the folder itself and app +
  // \Data\... builds a path inside it.
  app.pop_back();
  // The cases fall into three groups. Relative, drive-relative, dotted, network, device, wildcard
  // and stream forms are not full paths, and any spelling of a drive root is a root. The protected
  // folders, in any case and with or without a trailing backslash, are protected, as is everything
  // under the program's folder, the backups and the recycled store.
  const struct {
    std::wstring path;
    Refusal refusal;
  } cases[] = {
      {L"", Refusal::NotFullPath},
      {L".", Refusal::NotFullPath},
      {L"C:", Refusal::NotFullPath},
      {L"C:x", Refusal::NotFullPath},
      {L"x\\y", Refusal::NotFullPath},
      {L"\\Windows", Refusal::NotFullPath},
      {L"C:\\..", Refusal::NotFullPath},
      {L"C:\\a\\..\\Windows", Refusal::NotFullPath},
      {L"C:\\a\\.\\b", Refusal::NotFullPath},
      {L"\\\\localhost\\c$\\x", Refusal::NotFullPath},
      {L"\\\\?\\UNC\\localhost\\c$\\x", Refusal::NotFullPath},
      {L"\\\\.\\C:\\x", Refusal::NotFullPath},
      {L"\\\\?\\GLOBALROOT\\Device\\x", Refusal::NotFullPath},
      {L"C:\\a*.tmp", Refusal::NotFullPath},
      {L"C:\\file.txt:stream", Refusal::NotFullPath},
      {L"C:\\", Refusal::DriveRoot},
      {L"c:/", Refusal::DriveRoot},
      {L"C:\\\\", Refusal::DriveRoot},
      {L"\\\\?\\C:\\", Refusal::DriveRoot},
      {windows, Refusal::Protected},
      {Upper(windows) + L"\\", Refusal::Protected},
      {GetSpecialFolder(0x0028 /* CSIDL_PROFILE */), Refusal::Protected},
      {GetSpecialFolder(0x0026 /* CSIDL_PROGRAM_FILES */), Refusal::Protected},
      {app, Refusal::Protected},
      {app + L"\\Data\\Vantrel.db", Refusal::Protected},
      {BackupsFolder() + L"\\a.zip", Refusal::Protected},
      {L"D:\\Vantrel Recycled\\20041110000", Refusal::Protected},
      {L"D:\\vantrel recycled", Refusal::Protected},
      // Inside a folder that is only protected itself, an item may go.
      {windows + L"\\Temp\\x.tmp", Refusal::None},
      {L"D:\\Vantrel Recycled.txt", Refusal::None},
      {L"C:\\a/b\\\\c", Refusal::None},
      {L"\\\\?\\C:\\name. ", Refusal::None},
  };
  for (const auto& c : cases) {
    door::Place place;
    EXPECT_EQ(door::Resolve(c.path, place).refusal, c.refusal) << c.path;
  }
  door::Place place;
  ASSERT_TRUE(door::Resolve(L"c:/a//b\\", place));
  EXPECT_EQ(place.longPath, L"\\\\?\\C:\\a\\b");
  EXPECT_EQ(place.Ordinary(), L"C:\\a\\b");
  // The store's keeper may reach into the store, nobody else.
  EXPECT_TRUE(door::Resolve(L"D:\\Vantrel Recycled\\1", place, true));
}

// Builds R with a.txt (10 bytes), a read-only sub\b.txt (20), sub\deeper\c.txt (30), an empty
// folder, and a folder named dot. beside its neighbour dot. It also writes keep.txt beside R to
// show that nothing outside R is touched.
class DoorTree : public ::testing::Test {
protected:
  void SetUp() override {
    test::WriteFile(dir / L"R\\a.txt", std::string(10, 'a'));
    test::WriteFile(dir / L"R\\sub\\b.txt", std::string(20, 'b'));
    ::SetFileAttributesW((dir / L"R\\sub\\b.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    test::WriteFile(dir / L"R\\sub\\deeper\\c.txt", std::string(30, 'c'));
    test::MakeDirs(dir / L"R\\empty");
    // Names the ordinary form would take for their neighbours.
    test::WriteFile(LongPath(dir / L"R\\dot.\\in.txt"), "in the dotted folder");
    test::WriteFile(dir / L"R\\dot\\keep.txt", "neighbour");
    test::WriteFile(dir / L"keep.txt", "beside R");
  }
  TempDir dir;
};

TEST_F(DoorTree, RemovesExactlyTheNamedItem) {
  EXPECT_EQ(door::RemoveFile(dir / L"R\\missing.txt").refusal, Refusal::Missing);
  EXPECT_EQ(door::RemoveFile(dir / L"R\\sub").refusal, Refusal::Missing);  // a folder is no file
  // A plain delete leaves a read-only file; asked to, it takes it.
  const door::Outcome readOnly = door::RemoveFile(dir / L"R\\sub\\b.txt");
  // Without clearReadOnly the delete fails with the system's access-denied code, and the file
  // stays until the next call asks for the attribute to be cleared.
  EXPECT_EQ(readOnly.refusal, Refusal::SystemError);
  EXPECT_EQ(readOnly.Code(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(door::RemoveFile(dir / L"R\\sub\\b.txt", {.clearReadOnly = true}));
  EXPECT_FALSE(test::Exists(dir / L"R\\sub\\b.txt"));

  EXPECT_EQ(door::RemoveEmptyFolder(dir / L"R\\sub").refusal, Refusal::NotEmpty);
  EXPECT_EQ(door::RemoveEmptyFolder(dir / L"R\\a.txt").refusal, Refusal::Missing);
  // A trailing backslash on the folder name is accepted.
  EXPECT_TRUE(door::RemoveEmptyFolder(dir / L"R\\empty\\"));
  EXPECT_FALSE(test::Exists(dir / L"R\\empty"));

  // "dot." and not "dot": the long form keeps the name as listed.
  EXPECT_TRUE(door::RemoveFile(LongPath(dir / L"R\\dot.\\in.txt")));
  // Removing dot. must not touch dot, whose keep.txt is read back afterwards.
  EXPECT_TRUE(door::RemoveEmptyFolder(dir / L"R\\dot."));
  EXPECT_EQ(test::ReadFile(dir / L"R\\dot\\keep.txt"), "neighbour");

  // A file in use stays and says why.
  win::FileHandle hold(::CreateFileW((dir / L"R\\a.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  // Share mode 0 shuts out every other open, so the delete meets a sharing violation.
  ASSERT_TRUE(hold);
  const door::Outcome inUse = door::RemoveFile(dir / L"R\\a.txt");
  EXPECT_EQ(inUse.Code(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // The handle is closed before the check, and the file is still there because the failed delete
  // left it.
  hold.reset();
  EXPECT_TRUE(test::Exists(dir / L"R\\a.txt"));
}

TEST_F(DoorTree, EmptiesInsideTheFolderAndReportsWhatStayed) {
  win::FileHandle hold(::CreateFileW((dir / L"R\\sub\\deeper\\c.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                     0, nullptr));
  ASSERT_TRUE(hold);
  // R is emptied while c.txt is held. Its five files are a.txt, b.txt, c.txt, dot.\in.txt and
  // dot\keep.txt, and four of them go, the read-only b.txt included without any option. bytes
  // counts only what went: 10 + 20 + 20 (in.txt) + 9 (keep.txt) = 59, leaving out the 30 bytes of
  // c.txt.
  const door::EmptyResult r = door::EmptyFolder(dir / L"R", {});
  hold.reset();
  EXPECT_TRUE(r.outcome);
  EXPECT_EQ(r.files, 5u);
  EXPECT_EQ(r.removed, 4u);
  EXPECT_EQ(r.bytes, 10u + 20u + 20u + 9u);
  ASSERT_EQ(r.left.size(), 1u);
  EXPECT_EQ(r.left[0].path, dir / L"R\\sub\\deeper\\c.txt");
  EXPECT_EQ(r.left[0].outcome.Code(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(test::Exists(dir / L"R\\sub\\deeper\\c.txt"));
  EXPECT_FALSE(test::Exists(dir / L"R\\empty"));
  // R itself stays because removeFolder was not asked for.
  EXPECT_TRUE(test::Exists(dir / L"R"));
  EXPECT_EQ(test::ReadFile(dir / L"keep.txt"), "beside R");

  bool stop = false;
  int pumps = 0;
  // The pump sets stop on its first call, and EmptyFolder watches the flag through the pointer.
  // The run therefore ends Cancelled with c.txt still in place.
  const door::EmptyResult stopped = door::EmptyFolder(dir / L"R", {.removeFolder = true}, {[&] { stop = ++pumps >= 1; }, &stop});
  EXPECT_EQ(stopped.outcome.refusal, Refusal::Cancelled);
  EXPECT_TRUE(test::Exists(dir / L"R\\sub\\deeper\\c.txt"));

  // With nothing held and nothing stopping it, the whole tree and R itself go.
  EXPECT_TRUE(door::EmptyFolder(dir / L"R", {.removeFolder = true}).outcome);
  EXPECT_FALSE(test::Exists(dir / L"R"));
}

// The system drive's root holds canaries: no hostile path may reach them, whatever the
// current folder is.
TEST(DoorHostilePaths, NothingOutsideTheChosenItemChanges) {
  // Canaries sit in the real root of C:, where a path wrongly resolved against the root or the
  // current folder would land.
  const std::wstring canaryFolder = L"C:\\vtl-door-canary";
  test::WriteFile(canaryFolder + L"\\canary.txt", "canary");
  test::WriteFile(L"C:\\vtl-door-canary.txt", "root canary");
  CurrentFolder cd(canaryFolder);
  const std::wstring windows = GetWindowsFolder();
  std::wstring app = AppFolder();
  app.pop_back();
  // Each entry is empty, relative, a root, a protected folder, or a network or rooted form that
  // leads back to the canaries.
  const std::wstring hostile[] = {L"",          L".",          L"C:",     L"C:\\", L"C:x", L"\\\\?\\C:\\",
                                  L"C:\\..",    windows,       app,       Upper(windows),   L"canary.txt",
                                  L"C:canary.txt", L"\\\\localhost\\C$\\vtl-door-canary", L"\\vtl-door-canary"};
  for (const std::wstring& path : hostile) {
    EXPECT_FALSE(door::RemoveFile(path)) << path;
    EXPECT_FALSE(door::RemoveEmptyFolder(path)) << path;
    EXPECT_FALSE(door::EmptyFolder(path, {.removeFolder = true}).outcome) << path;
    EXPECT_FALSE(door::Move(path, L"C:\\vtl-door-moved.txt")) << path;
  }
  EXPECT_EQ(test::ReadFile(canaryFolder + L"\\canary.txt"), "canary");
  EXPECT_EQ(test::ReadFile(L"C:\\vtl-door-canary.txt"), "root canary");
  EXPECT_TRUE(test::Exists(windows));
  EXPECT_FALSE(test::Exists(L"C:\\vtl-door-moved.txt"));
  ::SetCurrentDirectoryW(L"C:\\");
  // This runs only after the current folder has left the canary folder, which could not be removed
  // while it was current.
  test::RemoveTree(canaryFolder);
  ::DeleteFileW(L"C:\\vtl-door-canary.txt");
}

TEST(DoorHostilePaths, LongPathsAreReachedAndNamesKeepTheirDotsAndSpaces) {
  TempDir dir;
  std::wstring deep = dir.path();
  while (deep.size() < 300) deep += L"\\abcdefghijklmnopqrstuvwxyz";
  // The path is now past 300 characters, beyond MAX_PATH, so the helper writes through the long
  // form. RemoveFile below is given the ordinary form and must still reach the file.
  test::WriteFile(LongPath(deep + L"\\f.txt"), "deep");
  // A folder named space with a trailing blank and one named space without it are different. The
  // ordinary form would drop the blank and reach the neighbour instead.
  test::WriteFile(LongPath(dir / L"space \\f.txt"), "space");
  test::WriteFile(dir / L"space\\f.txt", "neighbour");
  EXPECT_TRUE(door::RemoveFile(deep + L"\\f.txt"));
  EXPECT_TRUE(door::EmptyFolder(LongPath(dir / L"space "), {.removeFolder = true}).outcome);
  EXPECT_EQ(test::ReadFile(dir / L"space\\f.txt"), "neighbour");
  // Emptying the first folder of the deep chain with removeFolder takes the whole chain.
  EXPECT_TRUE(door::EmptyFolder(dir.path() + L"\\abcdefghijklmnopqrstuvwxyz", {.removeFolder = true}).outcome);
  EXPECT_FALSE(test::Exists(dir / L"abcdefghijklmnopqrstuvwxyz"));
}

// Links made by the host's own "ln -s", as a user's files may hold them.
TEST(DoorLinks, NothingIsDoneThroughALink) {
  TempDir dir;
  test::WriteFile(dir / L"target.txt", "target");
  test::WriteFile(dir / L"targetDir\\inside.txt", "inside");
  test::MakeDirs(dir / L"R");
  test::WriteFile(dir / L"R\\own.tmp", "own");
  test::UnixLink fileLink(dir / L"target.txt", dir / L"R\\link.txt");
  test::UnixLink folderLink(dir / L"targetDir", dir / L"R\\dlink");
  test::UnixLink viaLink(dir / L"targetDir", dir / L"via");
  // The links come from the host, so when no host can make them the test is skipped rather than
  // failed.
  if (!fileLink.made() || !folderLink.made() || !viaLink.made()) GTEST_SKIP() << "no Unix host to make links";

  EXPECT_EQ(door::RemoveFile(dir / L"R\\link.txt").refusal, Refusal::Link);
  EXPECT_EQ(door::RemoveEmptyFolder(dir / L"R\\dlink").refusal, Refusal::Link);
  EXPECT_EQ(door::EmptyFolder(dir / L"R\\dlink", {}).outcome.refusal, Refusal::Link);
  // Through a linked folder on the way.
  EXPECT_EQ(door::RemoveFile(dir / L"via\\inside.txt").refusal, Refusal::Link);
  EXPECT_EQ(door::EmptyFolder(dir / L"via", {}).outcome.refusal, Refusal::Link);
  EXPECT_EQ(door::Move(dir / L"R\\link.txt", dir / L"moved.txt").refusal, Refusal::Link);
  test::WriteFile(dir / L"new.tmp", "new");
  // SwapIn refuses a target reached through the linked folder.
  EXPECT_EQ(door::SwapIn(dir / L"new.tmp", dir / L"via").refusal, Refusal::Link);

  // Emptying the folder that holds them takes its own file and leaves the links.
  const door::EmptyResult r = door::EmptyFolder(dir / L"R", {});
  EXPECT_TRUE(r.outcome);
  // Only own.tmp goes. The two links are listed as left, and the files they point at keep their
  // text.
  EXPECT_EQ(r.removed, 1u);
  EXPECT_EQ(r.left.size(), 2u);
  EXPECT_EQ(test::ReadFile(dir / L"target.txt"), "target");
  EXPECT_EQ(test::ReadFile(dir / L"targetDir\\inside.txt"), "inside");
}

TEST(DoorMoves, AMoveNeverReplacesUnlessAskedAndLeavesNoSecondCopy) {
  TempDir dir;
  test::WriteFile(dir / L"a.txt", "a");
  test::WriteFile(dir / L"to\\a.txt", "there before");
  // Without replaceExisting, an existing target is refused and keeps its text.
  EXPECT_EQ(door::Move(dir / L"a.txt", dir / L"to\\a.txt").refusal, Refusal::Exists);
  EXPECT_EQ(test::ReadFile(dir / L"to\\a.txt"), "there before");
  EXPECT_TRUE(door::Move(dir / L"a.txt", dir / L"to\\b.txt"));
  EXPECT_FALSE(test::Exists(dir / L"a.txt"));
  EXPECT_EQ(test::ReadFile(dir / L"to\\b.txt"), "a");
  EXPECT_TRUE(door::Move(dir / L"to\\b.txt", dir / L"to\\a.txt", {.replaceExisting = true}));
  EXPECT_EQ(test::ReadFile(dir / L"to\\a.txt"), "a");
  // Across drives (under Wine both may lie on one host file system and simply rename).
  test::WriteFile(L"D:\\vtl-door-move.txt", "d");
  // copyAllowed lets the move go across drives, and the source must be gone afterwards.
  EXPECT_TRUE(door::Move(L"D:\\vtl-door-move.txt", dir / L"d.txt", {.copyAllowed = true}));
  EXPECT_FALSE(test::Exists(L"D:\\vtl-door-move.txt"));
  EXPECT_EQ(test::ReadFile(dir / L"d.txt"), "d");
}

TEST(DoorSwaps, TheTargetIsReplacedOnlyByAFinishedCheckedFile) {
  TempDir dir;
  test::WriteFile(dir / L"doc.txt", "old");
  // TempBeside gives a temporary name beside doc.txt, which the test fills before each swap.
  std::wstring temp = door::TempBeside(dir / L"doc.txt");
  test::WriteFile(temp, "new");
  // A check that returns false stops the swap: the target keeps its old text and the temporary is
  // deleted.
  EXPECT_EQ(door::SwapIn(temp, dir / L"doc.txt", [](const std::wstring&) { return false; }).refusal,
            Refusal::CheckFailed);
  EXPECT_EQ(test::ReadFile(dir / L"doc.txt"), "old");
  EXPECT_FALSE(test::Exists(temp));  // the temporary goes whenever it is not swapped in

  temp = door::TempBeside(dir / L"doc.txt");
  test::WriteFile(temp, "new");
  // The check is given the temporary's path and reads it before the swap goes ahead.
  EXPECT_TRUE(door::SwapIn(temp, dir / L"doc.txt", [](const std::wstring& t) { return test::ReadFile(t) == "new"; }));
  EXPECT_EQ(test::ReadFile(dir / L"doc.txt"), "new");
  EXPECT_FALSE(test::Exists(temp));

  temp = door::TempBeside(dir / L"fresh.txt");
  test::WriteFile(temp, "fresh");
  // With no check and no target yet, the temporary simply becomes fresh.txt.
  EXPECT_TRUE(door::SwapIn(temp, dir / L"fresh.txt"));
  EXPECT_EQ(test::ReadFile(dir / L"fresh.txt"), "fresh");

  test::MakeDirs(dir / L"folder");
  temp = door::TempBeside(dir / L"folder");
  test::WriteFile(temp, "x");
  // A folder in the target's place is refused as Exists, and the temporary is still removed.
  EXPECT_EQ(door::SwapIn(temp, dir / L"folder").refusal, Refusal::Exists);
  EXPECT_TRUE(test::Exists(dir / L"folder"));
  EXPECT_FALSE(test::Exists(temp));
}
