// The actions on found files, the restore page and the folder cleaner, driven through the
// main window on real files.
#include <gtest/gtest.h>

#include <unzip.h>

#include <set>

#include "cleanup/disposal.h"
#include "app/features.h"
#include "cleanup/ui/cleanup_feature.h"
#include "frame/main/mainform.h"
#include "frame/language.h"
#include "frame/strings.h"
#include "frame/ui/flatform.h"
#include "frame/ui/listview.h"
#include "support/fixtures.h"
#include "support/scripted_prompts.h"
#include "support/ui_helpers.h"

using namespace vtl;

namespace {

class Actions : public ::testing::Test {
protected:
  void SetUp() override {
    Language().LoadFromFile(test::SourcePath(L"installation\\Languages\\english.lng"));
    AddFeatures(main_);
    ASSERT_TRUE(main_.Create());
    main_.CreateSharedDialogs();
    pages_ = &main_.FeatureOf<CleanupFeature>()->Pages();
    recovery_ = &main_.FeatureOf<CleanupFeature>()->Recovery();
    main_.SetMode(mdLargeFiles);
  }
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
    ResultsList& r = pages_->Results();
    r.Clear();
    for (const auto& [name, ticked] : files) {
      test::WriteFile(dir_ / name, WideToUtf8(name));
      TFile f;
      f.Path = dir_.path() + L"\\";
      f.Name = name;
      f.Size = wcslen(name);
      r.Add(std::move(f));
      r.RowAt(r.Size() - 1).checked = ticked;
    }
    r.Refresh();
  }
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

TEST_F(Actions, OnlyTickedFilesAreRemovedOrArchived) {
  test::ScriptedPrompts user;
  List({{L"a.txt", true}, {L"b.txt", false}, {L"c.txt", true}, {L"d.txt", false}});
  user.AnswerNext(ui::mrNo);  // No: nothing changes
  pages_->mnDeleteFilesClick();
  EXPECT_EQ(Listed().size(), 4u);
  EXPECT_TRUE(test::Exists(dir_ / L"a.txt"));

  // Zip of the ticked rows: only they are in the archive.
  const std::wstring zip = dir_ / L"out.zip";
  test::WriteFile(dir_ / L"zip-name.txt", "");
  std::wstring picked = zip;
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
    EXPECT_EQ(pick.asked(), std::vector<std::wstring>{Language().GetMessage(L"BackupOK")});
  }
  unzFile uz = unzOpen64(WideToUtf8(zip).c_str());
  ASSERT_NE(uz, nullptr);
  std::set<std::string> members;
  for (int rc = unzGoToFirstFile(uz); rc == UNZ_OK; rc = unzGoToNextFile(uz)) {
    char name[512];
    unzGetCurrentFileInfo64(uz, nullptr, name, sizeof name, nullptr, 0, nullptr, 0);
    std::string n = name;
    members.insert(n.substr(n.find_last_of('/') + 1));
  }
  unzClose(uz);
  EXPECT_EQ(members, (std::set<std::string>{"a.txt", "c.txt"}));

  user.AnswerNext(ui::mrYes);
  pages_->mnDeleteFilesClick();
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

TEST_F(Actions, SecureDeleteThenRestoreGivesTheFileBack) {
  test::ScriptedPrompts user;
  List({{L"keep-me.doc", true}});
  const std::string original = test::ReadFile(dir_ / L"keep-me.doc");
  user.AnswerNext(ui::mrYes);
  pages_->mnSecureDeleteFilesClick();
  EXPECT_FALSE(test::Exists(dir_ / L"keep-me.doc"));
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(main_.run().runFiles[2], 0);  // a secure deletion frees nothing yet

  recovery_->ShowRecoveryList();
  RecoveryPage::FileRow mine{};
  for (const auto& row : recovery_->FileRows())
    if (row.file->OriginalFileName == dir_ / L"keep-me.doc") mine = row;
  ASSERT_NE(mine.file, nullptr);
  recovery_->SetChecked(mine.item, true);
  user.AnswerNext(ui::mrYes);
  recovery_->btnRecoveryFilesClick();
  EXPECT_EQ(test::ReadFile(dir_ / L"keep-me.doc"), original);
  for (const auto& row : recovery_->FileRows())
    EXPECT_NE(row.file->OriginalFileName, dir_ / L"keep-me.doc");
}

TEST_F(Actions, RestoreOntoATakenNameTouchesNeitherFile) {
  test::ScriptedPrompts user;
  List({{L"twin.txt", true}});
  user.AnswerNext(ui::mrYes);
  pages_->mnSecureDeleteFilesClick();
  test::WriteFile(dir_ / L"twin.txt", "a new file of the same name");
  recovery_->ShowRecoveryList();
  RecoveryPage::FileRow mine{};
  for (const auto& row : recovery_->FileRows())
    if (row.file->OriginalFileName == dir_ / L"twin.txt") mine = row;
  ASSERT_NE(mine.file, nullptr);
  const std::wstring stored = mine.file->NewLocation + mine.file->NewFileName;
  recovery_->SetChecked(mine.item, true);
  user.AnswerNext(ui::mrYes);
  recovery_->btnRecoveryFilesClick();
  EXPECT_EQ(test::ReadFile(dir_ / L"twin.txt"), "a new file of the same name");
  EXPECT_EQ(test::ReadFile(stored), "twin.txt");
  // The row stays; forgetting it removes the record and keeps the stored file.
  bool stillListed = false;
  for (const auto& row : recovery_->FileRows()) stillListed |= row.item == mine.item;
  EXPECT_TRUE(stillListed);
  user.AnswerNext(ui::mrYes);
  recovery_->btnDeleteRecoveryFilesClick();
  EXPECT_TRUE(test::Exists(stored));
  ::DeleteFileW(stored.c_str());  // forgotten files are no longer the store's list's to clean
}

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
  EXPECT_TRUE(test::Exists(dir_ / L"junk\\a.tmp"));
  EXPECT_TRUE(main_.run().activityLog.empty());

  user.AnswerNext(ui::mrYes);
  user.AnswerNext(ui::mrOk);  // "FolderCleaned"
  cleaner.btnFolderCleanerEmptyFolderClick();
  EXPECT_TRUE(test::Exists(dir_ / L"junk"));
  EXPECT_FALSE(test::Exists(dir_ / L"junk\\a.tmp"));
  EXPECT_FALSE(test::Exists(dir_ / L"junk\\sub"));
  EXPECT_EQ(main_.run().runFiles[5], 2);
  EXPECT_EQ(main_.run().runBytes[5], 8);
  ASSERT_EQ(main_.run().activityLog.size(), 1u);
  EXPECT_NE(main_.run().activityLog[0].find(dir_ / L"junk"), std::wstring::npos);

  cleaner.btnFolderCleanerRemoveFolderClick();
  EXPECT_TRUE(table.ReadAll().empty());
}

namespace {

// What a timer saw while an action's loop pumped messages.
struct DuringLoop {
  static inline HWND main = nullptr;
  static inline ResultsList* results = nullptr;
  static inline int fired = 0;
  static inline bool mainEnabled = true;
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    ++fired;
    mainEnabled = ::IsWindowEnabled(main) != FALSE;
    // As if a click on Select All had got through.
    results->CheckAllVisible(true);
  }
};

}  // namespace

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

  ASSERT_EQ(DuringLoop::fired, 1);
  EXPECT_FALSE(DuringLoop::mainEnabled);
  EXPECT_TRUE(::IsWindowEnabled(main_.hwnd()));
  // Rows ticked in the middle of the loop were not acted on.
  EXPECT_EQ(Listed(), (std::set<std::wstring>{L"b.bin", L"d.bin"}));
  EXPECT_TRUE(test::Exists(dir_ / L"b.bin"));
  EXPECT_TRUE(test::Exists(dir_ / L"d.bin"));
  EXPECT_FALSE(test::Exists(dir_ / L"a.bin"));
}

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

  // Not "BackupOK": the user is told which file the archive lacks.
  ASSERT_EQ(pick.asked().size(), 1u);
  EXPECT_EQ(pick.asked()[0].find(Language().GetMessage(L"sZipFilesMissing")), 0u);
  EXPECT_NE(pick.asked()[0].find(dir_ / L"gone.txt"), std::wstring::npos);
  unzFile uz = unzOpen64(WideToUtf8(pick.path).c_str());
  ASSERT_NE(uz, nullptr);
  int members = 0;
  for (int rc = unzGoToFirstFile(uz); rc == UNZ_OK; rc = unzGoToNextFile(uz)) ++members;
  unzClose(uz);
  EXPECT_EQ(members, 2);  // both a.txt
}

TEST_F(Actions, TheHostsRootIsListedButNotTickedAndAsksBeforeItIs) {
  HWND drives = main_.Controls()[L"DrivesList"];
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
