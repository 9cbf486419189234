// The actions on found files, the restore page and the folder cleaner, driven through the
// main window on real files.
#include <gtest/gtest.h>

#include <unzip.h>

#include <set>

#include "cleanup/disposal.h"
#include "app/features.h"
#include "cleanup/modes.h"
#include "cleanup/ui/cleanup_feature.h"
#include "cleanup/ui/pages.h"
#include "frame/main/mainform.h"
#include "frame/language.h"
#include "frame/strings.h"
#include "frame/ui/background_job.h"
#include "frame/ui/flatform.h"
#include "frame/ui/listview.h"
#include "support/control_names.h"
#include "support/fixtures.h"
#include "support/scripted_prompts.h"
#include "support/ui_helpers.h"

using namespace vtl;

namespace {

// The names (without folders) in a ZIP archive; none when it cannot be opened.
std::set<std::string> Members(const std::wstring& zip) {
  // Opens the archive through its UTF-8 path. Everything up to the last '/' is dropped, so x/a.txt
  // and y/a.txt both become a.txt and count once in the set. A name without '/' stays whole,
  // because npos + 1 is 0.
  std::set<std::string> out;
  unzFile uz = unzOpen64(WideToUtf8(zip).c_str());
  if (!uz) return out;
  for (int rc = unzGoToFirstFile(uz); rc == UNZ_OK; rc = unzGoToNextFile(uz)) {
    char name[512];
    unzGetCurrentFileInfo64(uz, nullptr, name, sizeof name, nullptr, 0, nullptr, 0);
    std::string n = name;
    out.insert(n.substr(n.find_last_of('/') + 1));
  }
  unzClose(uz);
  return out;
}

// The main window with every feature, the shared dialogs and the large-files mode. dir_ is
// declared before main_, so the window is destroyed first.
class Actions : public ::testing::Test {
protected:
  void SetUp() override {
    Language().LoadFromFile(test::SourcePath(L"installation\\Languages\\english.lng"));
    AddFeatures(main_);
    ASSERT_TRUE(main_.Create());
    main_.CreateSharedDialogs();
    pages_ = &main_.FeatureOf<CleanupFeature>()->Scans();
    recovery_ = &main_.FeatureOf<CleanupFeature>()->Recovery();
    // The large-files mode decides the category counter that later tests read, runFiles[2].
    main_.SetMode(mdLargeFiles);
  }
  // Only recovery records whose original path lies under dir_ are taken back, and each one's
  // stored file is deleted. rfind(prefix, 0) == 0 is a prefix test.
  void TearDown() override {
    test::CancelWhenIdle();
    // Leave the recycle store and its list as they were: take back what these tests put there.
    Table& records = main_.tables().RecoveryFiles();
    for (const Record& r : records.ReadAll()) {
      if (r.Get(L"OriginalFileName").rfind(dir_.path() + L"\\", 0) != 0) continue;
      ::DeleteFileW((r.Get(L"NewLocation") + r.Get(L"NewFileName")).c_str());
      records.Delete(r.RowId);
    }
    Language().Unload();
  }
  // Puts files in the results list, ticking those marked so.
  void List(std::initializer_list<std::pair<const wchar_t*, bool>> files) {
    // Each file's content is its own name, and its Size is the name's length. For example, "a.txt"
    // is 5 bytes. A name may contain a subfolder, such as x\a.txt.
    ResultsList& r = pages_->Results();
    r.Clear();
    for (const auto& [name, ticked] : files) {
      test::WriteFile(dir_ / name, WideToUtf8(name));
      TFile f;
      f.Path = dir_.path() + L"\\";
      f.Name = name;
      f.Size = wcslen(name);
      r.Add(std::move(f));
      // The tick is set on the row just added, and Refresh then shows all rows.
      r.RowAt(r.Size() - 1).checked = ticked;
    }
    r.Refresh();
  }
  // The names of the rows still in the results list. A set is used, so order does not matter.
  std::set<std::wstring> Listed() {
    std::set<std::wstring> out;
    for (size_t i = 0; i < pages_->Results().Size(); ++i) out.insert(pages_->Results().RowAt(i).file->Name);
    return out;
  }

  test::TempDir dir_;
  TfrmMain main_;
  CleanupPages* pages_ = nullptr;
  RecoveryPage* recovery_ = nullptr;
};

}  // namespace

// The first delete is refused and must change nothing. Zip and delete must then act on the ticked
// a and c only, never on b and d.
TEST_F(Actions, OnlyTickedFilesAreRemovedOrArchived) {
  test::ScriptedPrompts user;
  List({{L"a.txt", true}, {L"b.txt", false}, {L"c.txt", true}, {L"d.txt", false}});
  user.AnswerNext(ui::mrNo);  // No: nothing changes
  pages_->mnDeleteFilesClick();
  ui::BackgroundJob::WaitForAll();
  EXPECT_EQ(Listed().size(), 4u);
  EXPECT_TRUE(test::Exists(dir_ / L"a.txt"));

  // Zip of the ticked rows: only they are in the archive.
  const std::wstring zip = dir_ / L"out.zip";
  test::WriteFile(dir_ / L"zip-name.txt", "");
  std::wstring picked = zip;
  // Answers the file dialog with a fixed path and checks that it is a save dialog.
  struct Pick : test::ScriptedPrompts {
    std::wstring path;
    std::vector<std::wstring> PickFiles(HWND, const ui::FileDialogArgs& a) override {
      EXPECT_TRUE(a.save);
      return {path};
    }
  };
  {
    Pick pick;
    pick.path = zip;
    pick.AnswerNext(ui::mrOk);  // "BackupOK"
    pages_->mnZipFilesClick();
    ui::BackgroundJob::WaitForAll();
    EXPECT_EQ(pick.asked(), std::vector<std::wstring>{Language().GetMessage(L"BackupOK")});
  }
  // Only the ticked rows are archived.
  EXPECT_EQ(Members(zip), (std::set<std::string>{"a.txt", "c.txt"}));

  user.AnswerNext(ui::mrYes);
  pages_->mnDeleteFilesClick();
  ui::BackgroundJob::WaitForAll();
  EXPECT_EQ(Listed(), (std::set<std::wstring>{L"b.txt", L"d.txt"}));
  EXPECT_FALSE(test::Exists(dir_ / L"a.txt"));
  EXPECT_FALSE(test::Exists(dir_ / L"c.txt"));
  EXPECT_TRUE(test::Exists(dir_ / L"b.txt"));
  EXPECT_TRUE(test::Exists(dir_ / L"d.txt"));
  EXPECT_EQ(main_.run().runFiles[2], 2);  // large-file results count as category 2

  // Nothing ticked: Clean All only says so.
  pages_->Results().CheckAllVisible(false);
  user.AnswerNext(ui::mrOk);
  pages_->btnScanResultsCleanAllClick();
  EXPECT_EQ(user.asked().back(), Language().GetMessage(L"sNoSelectedFiles"));
}

// A secure deletion moves the file into the recovery store. Restoring its row must give back the
// same bytes and remove the row.
TEST_F(Actions, SecureDeleteThenRestoreGivesTheFileBack) {
  test::ScriptedPrompts user;
  List({{L"keep-me.doc", true}});
  const std::string original = test::ReadFile(dir_ / L"keep-me.doc");
  user.AnswerNext(ui::mrYes);
  pages_->mnSecureDeleteFilesClick();
  ui::BackgroundJob::WaitForAll();
  EXPECT_FALSE(test::Exists(dir_ / L"keep-me.doc"));
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(main_.run().runFiles[2], 0);  // a secure deletion frees nothing yet

  recovery_->ShowRecoveryList();
  // The row for this test's file is found by its original path among all recovery rows.
  RecoveryPage::FileRow mine{};
  for (const auto& row : recovery_->FileRows())
    if (row.file->OriginalFileName == dir_ / L"keep-me.doc") mine = row;
  ASSERT_NE(mine.file, nullptr);
  recovery_->SetChecked(mine.item, true);
  user.AnswerNext(ui::mrYes);
  recovery_->btnRecoveryFilesClick();
  ui::BackgroundJob::WaitForAll();
  EXPECT_EQ(test::ReadFile(dir_ / L"keep-me.doc"), original);
  for (const auto& row : recovery_->FileRows())
    EXPECT_NE(row.file->OriginalFileName, dir_ / L"keep-me.doc");
}

// A new file takes the original name before the restore. The restore must leave both that file and
// the stored copy as they are, and report why.
TEST_F(Actions, RestoreOntoATakenNameTouchesNeitherFile) {
  test::ScriptedPrompts user;
  List({{L"twin.txt", true}});
  user.AnswerNext(ui::mrYes);
  pages_->mnSecureDeleteFilesClick();
  ui::BackgroundJob::WaitForAll();
  test::WriteFile(dir_ / L"twin.txt", "a new file of the same name");
  recovery_->ShowRecoveryList();
  RecoveryPage::FileRow mine{};
  for (const auto& row : recovery_->FileRows())
    if (row.file->OriginalFileName == dir_ / L"twin.txt") mine = row;
  ASSERT_NE(mine.file, nullptr);
  // Captured before the restore, because the row's file data is not used afterwards.
  const std::wstring stored = mine.file->NewLocation + mine.file->NewFileName;
  recovery_->SetChecked(mine.item, true);
  user.AnswerNext(ui::mrYes);
  user.AnswerNext(ui::mrOk);  // which file stayed, and why
  recovery_->btnRecoveryFilesClick();
  ui::BackgroundJob::WaitForAll();
  EXPECT_EQ(test::ReadFile(dir_ / L"twin.txt"), "a new file of the same name");
  // The stored copy still holds the original content, which List wrote as the file's name.
  EXPECT_EQ(test::ReadFile(stored), "twin.txt");
  // The prompts are the secure-delete question, the restore question and the not-restored message.
  ASSERT_EQ(user.asked().size(), 3u);
  EXPECT_EQ(user.asked()[2].find(Language().GetMessage(L"sFilesNotRestored")), 0u);
  EXPECT_NE(user.asked()[2].find(dir_ / L"twin.txt" + L": " + Language().GetMessage(L"sReasonNameTaken")),
            std::wstring::npos);
  // The row stays; forgetting it removes the record and keeps the stored file.
  bool stillListed = false;
  for (const auto& row : recovery_->FileRows()) stillListed |= row.item == mine.item;
  EXPECT_TRUE(stillListed);
  user.AnswerNext(ui::mrYes);
  recovery_->btnDeleteRecoveryFilesClick();
  ui::BackgroundJob::WaitForAll();
  EXPECT_TRUE(test::Exists(stored));
  ::DeleteFileW(stored.c_str());  // forgotten files are no longer the store's list's to clean
}

// The chosen folder itself stays, while its files, including a read-only one, and its subfolder
// go. Refusing the question changes nothing and logs nothing.
TEST_F(Actions, FolderCleanerEmptiesTheChosenFolderOnly) {
  FolderCleanerPage& cleaner = main_.FeatureOf<CleanupFeature>()->FolderCleaner();
  Table& table = main_.tables().FolderCleaner();
  for (const Record& r : table.ReadAll()) table.Delete(r.RowId);
  test::ScriptedPrompts user;
  test::WriteFile(dir_ / L"junk\\a.tmp", "12345");
  test::WriteFile(dir_ / L"junk\\sub\\b.tmp", "678");
  ::SetFileAttributesW((dir_ / L"junk\\a.tmp").c_str(), FILE_ATTRIBUTE_READONLY);
  user.PickNextFolder(dir_ / L"junk");
  cleaner.btnFolderCleanerAddFolderClick();
  ASSERT_EQ(ui::RowCount(cleaner.List()), 1);
  ui::SelectRow(cleaner.List(), 0);

  user.AnswerNext(ui::mrNo);
  cleaner.btnFolderCleanerEmptyFolderClick();
  ui::BackgroundJob::WaitForAll();
  EXPECT_TRUE(test::Exists(dir_ / L"junk\\a.tmp"));
  EXPECT_TRUE(main_.run().activityLog.empty());

  user.AnswerNext(ui::mrYes);
  user.AnswerNext(ui::mrOk);  // "FolderCleaned"
  cleaner.btnFolderCleanerEmptyFolderClick();
  ui::BackgroundJob::WaitForAll();
  EXPECT_TRUE(test::Exists(dir_ / L"junk"));
  EXPECT_FALSE(test::Exists(dir_ / L"junk\\a.tmp"));
  EXPECT_FALSE(test::Exists(dir_ / L"junk\\sub"));
  // Category 5 counts the two removed files and their 5 + 3 = 8 bytes.
  EXPECT_EQ(main_.run().runFiles[5], 2);
  EXPECT_EQ(main_.run().runBytes[5], 8);
  ASSERT_EQ(main_.run().activityLog.size(), 1u);
  EXPECT_NE(main_.run().activityLog[0].find(dir_ / L"junk"), std::wstring::npos);

  // Removing the row empties the folder cleaner table.
  cleaner.btnFolderCleanerRemoveFolderClick();
  EXPECT_TRUE(table.ReadAll().empty());
}

namespace {

// What a timer saw while an action's loop pumped messages.
struct DuringLoop {
  // Static members, so the plain timer callback can reach them without a context pointer.
  static inline HWND main = nullptr;
  static inline ResultsList* results = nullptr;
  static inline int fired = 0;
  static inline bool mainEnabled = true;
  // Kills its own timer first so it fires only once. It then records whether the main window was
  // enabled at that moment and ticks every visible row, as a click on Select All would.
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    ++fired;
    mainEnabled = ::IsWindowEnabled(main) != FALSE;
    // As if a click on Select All had got through.
    results->CheckAllVisible(true);
  }
};

}  // namespace

// Sets a thread timer that fires while the shred loop pumps messages. The window must be disabled
// during the loop and enabled again afterwards, and only the rows ticked before the loop may be
// acted on.
TEST_F(Actions, DuringALoopTheWindowTakesNoInputAndTheLoopKeepsToItsRows) {
  test::ScriptedPrompts user;
  List({{L"a.bin", true}, {L"b.bin", false}, {L"c.bin", true}, {L"d.bin", false}});
  // Files big enough for a shred to pump the window many times.
  for (const wchar_t* name : {L"a.bin", L"c.bin"}) test::WriteFile(dir_ / name, test::RandomBytes(400000, 1));
  DuringLoop::main = main_.hwnd();
  DuringLoop::results = &pages_->Results();
  DuringLoop::fired = 0;
  ::SetTimer(nullptr, 0, USER_TIMER_MINIMUM, DuringLoop::Tick);

  user.AnswerNext(ui::mrYes);
  pages_->mnSchredFilesClick();
  ui::BackgroundJob::WaitForAll();

  ASSERT_EQ(DuringLoop::fired, 1);
  EXPECT_FALSE(DuringLoop::mainEnabled);
  EXPECT_TRUE(::IsWindowEnabled(main_.hwnd()));
  // Rows ticked in the middle of the loop were not acted on.
  EXPECT_EQ(Listed(), (std::set<std::wstring>{L"b.bin", L"d.bin"}));
  EXPECT_TRUE(test::Exists(dir_ / L"b.bin"));
  EXPECT_TRUE(test::Exists(dir_ / L"d.bin"));
  EXPECT_FALSE(test::Exists(dir_ / L"a.bin"));
}

// Two rows named a.txt in different subfolders, and a third file deleted after listing. The
// archive must keep both a.txt files and report the missing file instead of success.
TEST_F(Actions, ZipOfRowsOfOneNameKeepsEveryFileOrSaysWhatIsMissing) {
  List({{L"x\\a.txt", true}, {L"y\\a.txt", true}, {L"gone.txt", true}});
  ::DeleteFileW((dir_ / L"gone.txt").c_str());
  struct Pick : test::ScriptedPrompts {
    std::wstring path;
    std::vector<std::wstring> PickFiles(HWND, const ui::FileDialogArgs&) override { return {path}; }
  } pick;
  pick.path = dir_ / L"out.zip";
  pick.AnswerNext(ui::mrOk);
  pages_->mnZipFilesClick();
  ui::BackgroundJob::WaitForAll();

  // Not "BackupOK": the user is told which file the archive lacks.
  ASSERT_EQ(pick.asked().size(), 1u);
  EXPECT_EQ(pick.asked()[0].find(Language().GetMessage(L"sZipFilesMissing")), 0u);
  EXPECT_NE(pick.asked()[0].find(dir_ / L"gone.txt"), std::wstring::npos);
  // Members are counted directly, because Members() would merge the two a.txt entries into one.
  unzFile uz = unzOpen64(WideToUtf8(pick.path).c_str());
  ASSERT_NE(uz, nullptr);
  int members = 0;
  for (int rc = unzGoToFirstFile(uz); rc == UNZ_OK; rc = unzGoToNextFile(uz)) ++members;
  unzClose(uz);
  EXPECT_EQ(members, 2);  // both a.txt
}

// C: must be listed and ticked. A Z: row, when there is one, is listed unticked, and ticking it
// asks first, so No keeps it unticked and Yes ticks it.
TEST_F(Actions, TheHostsRootIsListedButNotTickedAndAsksBeforeItIs) {
  HWND drives = test::Named(main_.Controls(), L"DrivesList");
  int z = -1, c = -1;
  for (int i = 0; i < ui::RowCount(drives); ++i) {
    const std::wstring path = ui::CellText(drives, i, 1);
    if (EqualsNoCase(path, L"Z:\\")) z = i;
    if (EqualsNoCase(path, L"C:\\")) c = i;
  }
  ASSERT_GE(c, 0);
  EXPECT_TRUE(ui::IsRowChecked(drives, c));
  if (z < 0) GTEST_SKIP() << "no drive for the host's root here";
  EXPECT_FALSE(ui::IsRowChecked(drives, z));

  test::ScriptedPrompts user;
  user.AnswerNext(ui::mrNo);
  ui::SetRowChecked(drives, z, true);
  EXPECT_FALSE(ui::IsRowChecked(drives, z));
  user.AnswerNext(ui::mrYes);
  ui::SetRowChecked(drives, z, true);
  EXPECT_TRUE(ui::IsRowChecked(drives, z));
  EXPECT_EQ(user.asked().size(), 2u);
}

namespace {

// Holds a file open the way another program would: no one may delete it meanwhile.
struct HeldOpen {
  // Allows only shared reading, so a delete or rename of the file fails while the object lives. On
  // failure h is INVALID_HANDLE_VALUE, which callers check.
  explicit HeldOpen(const std::wstring& path)
      : h(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~HeldOpen() {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
  HANDLE h;
};

}  // namespace

// The checked rows go into the store in groups: each row still leaves or stays by its own
// file's outcome.
TEST_F(Actions, SecureDeleteOfCheckedRowsKeepsExactlyTheRowsWhoseFilesStayed) {
  // Four ticked rows, one held open and one already gone, plus an unticked row. Only first and
  // last reach the store, the gone row leaves the list, and the held and unticked rows stay.
  test::ScriptedPrompts user;
  List({{L"first.txt", true}, {L"held.txt", true}, {L"gone.txt", true}, {L"last.txt", true}, {L"unticked.txt", false}});
  ::DeleteFileW((dir_ / L"gone.txt").c_str());
  {
    HeldOpen held(dir_ / L"held.txt");
    ASSERT_NE(held.h, INVALID_HANDLE_VALUE);
    user.AnswerNext(ui::mrYes);
    user.AnswerNext(ui::mrOk);
    pages_->mnSecureDeleteFilesClick();
    ui::BackgroundJob::WaitForAll();
  }
  EXPECT_EQ(Listed(), (std::set<std::wstring>{L"held.txt", L"unticked.txt"}));
  EXPECT_FALSE(test::Exists(dir_ / L"first.txt"));
  EXPECT_FALSE(test::Exists(dir_ / L"last.txt"));
  EXPECT_TRUE(test::Exists(dir_ / L"held.txt"));
  EXPECT_TRUE(test::Exists(dir_ / L"unticked.txt"));
  ASSERT_EQ(user.asked().size(), 2u);
  EXPECT_NE(user.asked()[1].find(dir_ / L"held.txt" + L": " + Language().GetMessage(L"sReasonInUse")), std::wstring::npos);
  size_t stored = 0;
  for (const Record& r : main_.tables().RecoveryFiles().ReadAll())
    if (r.Get(L"OriginalFileName").rfind(dir_.path() + L"\\", 0) == 0) ++stored;
  // Exactly two recovery records come from this test's folder, one each for first.txt and
  // last.txt.
  EXPECT_EQ(stored, 2u);
}

// A read-only file, a held file, a vanished file and a plain one. Only the read-only and held
// files stay listed, and one message names each with its reason and leaves out the vanished file.
TEST_F(Actions, FilesThatStayAreToldOnceWithTheirReasonAndGoneOnesLeaveTheList) {
  test::ScriptedPrompts user;
  List({{L"locked.txt", true}, {L"held.txt", true}, {L"gone.txt", true}, {L"plain.txt", true}});
  ::SetFileAttributesW((dir_ / L"locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  ::DeleteFileW((dir_ / L"gone.txt").c_str());  // removed after the scan
  {
    HeldOpen held(dir_ / L"held.txt");
    ASSERT_NE(held.h, INVALID_HANDLE_VALUE);
    user.AnswerNext(ui::mrYes);
    user.AnswerNext(ui::mrOk);
    pages_->mnDeleteFilesClick();
    ui::BackgroundJob::WaitForAll();
  }
  EXPECT_EQ(Listed(), (std::set<std::wstring>{L"locked.txt", L"held.txt"}));
  EXPECT_TRUE(test::Exists(dir_ / L"locked.txt"));
  EXPECT_TRUE(test::Exists(dir_ / L"held.txt"));
  EXPECT_FALSE(test::Exists(dir_ / L"plain.txt"));
  ASSERT_EQ(user.asked().size(), 2u);  // the question, then one message for the whole action
  const std::wstring& told = user.asked()[1];
  EXPECT_EQ(told.find(Language().GetMessage(L"sFilesStayed")), 0u);
  EXPECT_NE(told.find(dir_ / L"locked.txt" + L": " + Language().GetMessage(L"sReasonReadOnly")), std::wstring::npos);
  EXPECT_NE(told.find(dir_ / L"held.txt" + L": " + Language().GetMessage(L"sReasonInUse")), std::wstring::npos);
  EXPECT_EQ(told.find(L"gone.txt"), std::wstring::npos);

  // The row menu says the same for its one file.
  pages_->Results().RowAt(0).checked = false;
  ui::SelectRow(pages_->Results().hwnd(), 0);
  user.AnswerNext(ui::mrYes);
  user.AnswerNext(ui::mrOk);
  pages_->mnDeleteFileClick();
  ui::BackgroundJob::WaitForAll();
  ASSERT_EQ(user.asked().size(), 4u);
  EXPECT_NE(user.asked()[3].find(dir_ / L"locked.txt" + L": " + Language().GetMessage(L"sReasonReadOnly")),
            std::wstring::npos);
  EXPECT_EQ(Listed().size(), 2u);
  ::SetFileAttributesW((dir_ / L"locked.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Of two moved files, the one whose name is taken at the destination stays where it was,
// untouched, and is named with its reason. The other moves.
TEST_F(Actions, AMoveOntoATakenNameSaysSoAndMovesNothing) {
  test::ScriptedPrompts user;
  List({{L"same.txt", true}, {L"other.txt", true}});
  test::WriteFile(dir_ / L"dest\\same.txt", "already there");
  // The organize dialog is answered with the destination folder. A move asks no yes/no question,
  // so one OK covers its message.
  user.AnswerDialog<std::wstring>(L"frmOrganize", dir_ / L"dest");
  user.AnswerNext(ui::mrOk);
  pages_->mnMoveFilesClick();
  ui::BackgroundJob::WaitForAll();
  EXPECT_EQ(test::ReadFile(dir_ / L"dest\\same.txt"), "already there");
  EXPECT_EQ(test::ReadFile(dir_ / L"same.txt"), "same.txt");
  EXPECT_EQ(test::ReadFile(dir_ / L"dest\\other.txt"), "other.txt");
  EXPECT_EQ(Listed(), std::set<std::wstring>{L"same.txt"});
  ASSERT_EQ(user.asked().size(), 1u);
  EXPECT_EQ(user.asked()[0].find(Language().GetMessage(L"sFilesNotMoved")), 0u);
  EXPECT_NE(user.asked()[0].find(dir_ / L"same.txt" + L": " + Language().GetMessage(L"sReasonNameTaken")),
            std::wstring::npos);
}

// Each action on ticked rows, called through a member pointer with a fresh prompt script. Each
// must show only the nothing-selected message and stay on the results page.
TEST_F(Actions, NothingTickedIsToldByEveryActionOnTickedRows) {
  List({{L"a.txt", false}});
  const struct {
    const char* action;
    void (CleanupPages::*click)();
  } cases[] = {{"zip", &CleanupPages::mnZipFilesClick},
               {"backup", &CleanupPages::mnBackupFilesClick},
               {"clean all", &CleanupPages::btnScanResultsCleanAllClick}};
  for (const auto& c : cases) {
    test::ScriptedPrompts user;  // no file dialog may open: it would pick nothing anyway
    main_.ShowPage(cleanup_page::ScanResults);
    user.AnswerNext(ui::mrOk);
    (pages_->*c.click)();
    EXPECT_EQ(user.asked(), std::vector<std::wstring>{Language().GetMessage(L"sNoSelectedFiles")}) << c.action;
    EXPECT_EQ(main_.CurrentPage(), cleanup_page::ScanResults) << c.action;
  }
}

// An existing archive triggers a question. Yes adds the new file, No replaces the archive, and
// Cancel leaves it alone. Each case writes its own archive, out1.zip, out2.zip and out3.zip.
TEST_F(Actions, AnExistingArchiveIsAddedToOrReplacedAsTheUserSays) {
  const struct {
    int answer;
    std::set<std::string> members;
  } cases[] = {{ui::mrYes, {"first.txt", "second.txt"}},
               {ui::mrNo, {"second.txt"}},
               {ui::mrCancel, {"first.txt"}}};
  int n = 0;
  for (const auto& c : cases) {
    const std::wstring zip = dir_ / (L"out" + std::to_wstring(++n) + L".zip");
    test::ScriptedPrompts user;
    List({{L"first.txt", true}});
    user.PickNextFiles({zip});
    // The first zip run shows only its success message, so asked()[1] below is the add-or-replace
    // question with the archive path filled in.
    user.AnswerNext(ui::mrOk);  // "BackupOK": a new archive asks nothing else
    pages_->mnZipFilesClick();
    ui::BackgroundJob::WaitForAll();
    List({{L"second.txt", true}});
    user.PickNextFiles({zip});
    user.AnswerNext(c.answer);
    // Cancel ends the run without a further message, so only the other answers need an OK.
    if (c.answer != ui::mrCancel) user.AnswerNext(ui::mrOk);
    pages_->mnZipFilesClick();
    ui::BackgroundJob::WaitForAll();
    EXPECT_EQ(user.asked()[1], FormatText(Language().GetMessage(L"sZipExistsAddOrReplace"), {zip}));
    EXPECT_EQ(Members(zip), c.members) << c.answer;
  }
}

// "Replace" keeps the old archive until the new one is complete: a replacement that fails
// (no file could be read) leaves it exactly as it was.
TEST_F(Actions, AReplacedArchiveStaysWhenTheNewOneFails) {
  // The archive is first made from first.txt. The replacement is then tried with its only file
  // held open without sharing.
  const std::wstring zip = dir_ / L"kept.zip";
  test::ScriptedPrompts user;
  List({{L"first.txt", true}});
  user.PickNextFiles({zip});
  user.AnswerNext(ui::mrOk);  // "BackupOK"
  pages_->mnZipFilesClick();
  ui::BackgroundJob::WaitForAll();
  const std::string before = test::ReadFile(zip);
  List({{L"held.txt", true}});
  {
    const HANDLE held = ::CreateFileW((dir_ / L"held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    user.PickNextFiles({zip});
    user.AnswerNext(ui::mrNo);  // replace
    pages_->mnZipFilesClick();
    ui::BackgroundJob::WaitForAll();
    ::CloseHandle(held);
  }
  // The bytes equal those before the attempt, so the failed replacement left the old archive in
  // place.
  EXPECT_EQ(test::ReadFile(zip), before);
  EXPECT_EQ(Members(zip), (std::set<std::string>{"first.txt"}));
}

// A loose file and a file held open. The clean removes the loose file, keeps the held one and
// names it, with the folder first in the message.
TEST_F(Actions, FolderCleanerNamesWhatItCouldNotRemoveAndTheAddedRowIsTheChosenOne) {
  FolderCleanerPage& cleaner = main_.FeatureOf<CleanupFeature>()->FolderCleaner();
  Table& table = main_.tables().FolderCleaner();
  for (const Record& r : table.ReadAll()) table.Delete(r.RowId);
  test::ScriptedPrompts user;
  test::WriteFile(dir_ / L"junk\\loose.tmp", "12345");
  test::WriteFile(dir_ / L"junk\\busy.tmp", "678");
  user.PickNextFolder(dir_ / L"junk");
  cleaner.btnFolderCleanerAddFolderClick();
  {
    HeldOpen held(dir_ / L"junk\\busy.tmp");
    user.AnswerNext(ui::mrYes);
    user.AnswerNext(ui::mrOk);
    cleaner.btnFolderCleanerEmptyFolderClick();  // right after Add: the new row is the one
    ui::BackgroundJob::WaitForAll();
  }
  EXPECT_FALSE(test::Exists(dir_ / L"junk\\loose.tmp"));
  EXPECT_TRUE(test::Exists(dir_ / L"junk\\busy.tmp"));
  ASSERT_EQ(user.asked().size(), 2u);
  EXPECT_EQ(user.asked()[1].find(FormatText(Language().GetMessage(L"sFolderCleanerLeftFiles"), {dir_ / L"junk"})), 0u);
  EXPECT_NE(user.asked()[1].find(dir_ / L"junk\\busy.tmp" + L": " + Language().GetMessage(L"sReasonInUse")),
            std::wstring::npos);
  // Only the loose file counts toward category 5.
  EXPECT_EQ(main_.run().runFiles[5], 1);
  cleaner.btnFolderCleanerRemoveFolderClick();
}

// After a secure deletion, the root of the recovery tree is a day row. It must have no state
// image, and neither a click where a box would be nor Space may give it one.
TEST_F(Actions, DayRowsOfTheRestoreListHaveNoTickBox) {
  test::ScriptedPrompts user;
  List({{L"one.txt", true}});
  user.AnswerNext(ui::mrYes);
  pages_->mnSecureDeleteFilesClick();
  ui::BackgroundJob::WaitForAll();
  recovery_->ShowRecoveryList();
  main_.ShowPage(cleanup_page::RecoveryFiles);
  // Shown without activation so the tree has real item rectangles for the hit tests.
  main_.ShowCentred(SW_SHOWNOACTIVATE);
  HWND tree = recovery_->Tree();
  HTREEITEM day = TreeView_GetRoot(tree);
  ASSERT_NE(day, nullptr);
  // A state image mask of 0 means the item shows no tick box.
  EXPECT_EQ(TreeView_GetItemState(tree, day, TVIS_STATEIMAGEMASK), 0u);
  // A click where a box would be, and Space on the day row, give it none either.
  RECT rc{};
  ASSERT_TRUE(TreeView_GetItemRect(tree, day, &rc, TRUE));
  TVHITTESTINFO hit{};
  // Scans left of the item's text for a spot the tree would treat as a state icon. If none is
  // found, the last x tried is clicked.
  for (int x = 1; x < rc.left; ++x) {
    hit.pt = {x, (rc.top + rc.bottom) / 2};
    TreeView_HitTest(tree, &hit);
    if (hit.flags & TVHT_ONITEMSTATEICON) break;
  }
  ::PostMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(hit.pt.x, hit.pt.y));
  ::PostMessageW(tree, WM_LBUTTONUP, 0, MAKELPARAM(hit.pt.x, hit.pt.y));
  // Settle lets the posted mouse and key messages reach the tree before the state is read.
  test::Settle(10);
  TreeView_SelectItem(tree, day);
  ::SetFocus(tree);
  ::PostMessageW(tree, WM_KEYDOWN, VK_SPACE, 0);
  ::PostMessageW(tree, WM_KEYUP, VK_SPACE, 0);
  test::Settle(10);
  EXPECT_EQ(TreeView_GetItemState(tree, day, TVIS_STATEIMAGEMASK), 0u);
}
