/*
 * Checks the results filter at two levels: IsHiddenByFilter is judged directly against hand-made
 * rows and criteria, and then the filter dialog is driven through the cleanup pages of a real main
 * window. The fixture loads the English language file, creates the window, switches it to
 * large-files mode and lists three rows, one for each safety value 0, 1 and 2, which the dialog
 * tests then filter. Clicks meant for a modal dialog are queued with test::WhenIdle before the
 * call that opens it, so they run inside its message loop. The last two tests drive the organize
 * dialog, whose folder list is kept in a table that they empty before and after use.
 */
#include <gtest/gtest.h>

#include "app/features.h"
#include "cleanup/filter.h"
#include "cleanup/modes.h"
#include "cleanup/ui/cleanup_feature.h"
#include "frame/format.h"
#include "frame/language.h"
#include "frame/main/mainform.h"
#include "frame/ui/listview.h"
#include "frame/ui/spin.h"
#include "support/control_names.h"
#include "support/fixtures.h"
#include "support/scripted_prompts.h"
#include "support/ui_helpers.h"

using namespace vtl;

namespace {

// Builds a row in a fixed folder whose last write is noon on 15 June of the given year; the date
// tests below rely on that noon hour.
TFile File(std::wstring name, uint64_t size, uint8_t safety, WORD year = 2020) {
  TFile f;
  f.Path = L"C:\\x\\";
  f.Name = std::move(name);
  f.Size = size;
  f.Safety = safety;
  // The fields are year, month, day of week, day, hour, minute, second and millisecond;
  // SystemTimeToFileTime ignores the day of week, so 0 is enough there.
  SYSTEMTIME st{year, 6, 0, 15, 12, 0, 0, 0};
  ::SystemTimeToFileTime(&st, &f.LastWriteTime);
  return f;
}

// Gives midnight of the given day in the date form the criteria compare against, so a limit set
// this way covers the whole day.
double Date(WORD y, WORD m, WORD d) {
  SYSTEMTIME st{y, m, 0, d, 0, 0, 0, 0};
  return SystemTimeToDate(st);
}

}  // namespace

TEST(Filter, JudgesEachRowByTheCriteriaInOrder) {
  TMatch names;
  // The mask is set again before every call because IsHiddenByFilter takes the matcher apart from
  // the criteria; otherwise a mask left from an earlier case would be used.
  auto hidden = [&](const TFile& f, const FilterCriteria& c) {
    names.SetMask(c.nameMask);
    return IsHiddenByFilter(f, c, names);
  };
  FilterCriteria all;  // nothing but the three classes
  EXPECT_FALSE(hidden(File(L"a.txt", 1, 2), all));

  // With warning and critical off, only safety 0 survives; rows of safety 1 and 2 are both hidden.
  FilterCriteria safeOnly;
  safeOnly.warning = safeOnly.critical = false;
  EXPECT_FALSE(hidden(File(L"a", 1, 0), safeOnly));
  EXPECT_TRUE(hidden(File(L"a", 1, 1), safeOnly));
  EXPECT_TRUE(hidden(File(L"a", 1, 2), safeOnly));

  FilterCriteria byName;
  byName.byName = true;
  byName.nameMask = L"*.log";
  // The mask ignores case: SETUP.LOG is kept by *.log.
  EXPECT_FALSE(hidden(File(L"SETUP.LOG", 1, 0), byName));
  EXPECT_TRUE(hidden(File(L"setup.txt", 1, 0), byName));
  EXPECT_FALSE(hidden(File(L"", 0, 0), byName));  // an empty-folder row

  FilterCriteria smaller;
  smaller.smallerThan = true;
  // The unit chooses a power of 1024: unit 1 gives 1024 bytes and unit 2 gives 1048576.
  // Smaller-than keeps only rows strictly below the limit, so a row of exactly 1048576 bytes is
  // hidden.
  smaller.smallerLimit = FilterSizeLimit(1, 2);  // 1 MB
  EXPECT_TRUE(hidden(File(L"a", 1048576, 0), smaller));
  EXPECT_FALSE(hidden(File(L"a", 1048575, 0), smaller));
  FilterCriteria larger;
  larger.largerThan = true;
  // Larger-than keeps only rows strictly above the limit: 1024 is hidden and 1025 is kept.
  larger.largerLimit = FilterSizeLimit(1, 1);  // 1 KB
  EXPECT_TRUE(hidden(File(L"a", 1024, 0), larger));
  EXPECT_FALSE(hidden(File(L"a", 1025, 0), larger));
  // Unit 0 counts plain bytes and drops the fraction, so 2.5 becomes 2.
  EXPECT_EQ(FilterSizeLimit(2.5, 0), 2);
  // Unit 3 gives 100 × 1024³ = 107374182400, which is past 32 bits, so the limit needs a 64-bit
  // result.
  EXPECT_EQ(FilterSizeLimit(100, 3), 107374182400LL);

  FilterCriteria between;  // both dates keep the rows written between them
  between.notOlderThan = between.newerThan = true;
  // notOlderDate is the earliest day kept and newerDate the latest: rows from 2020 stay, while
  // 2018 and 2022 fall outside.
  between.notOlderDate = Date(2019, 1, 1);
  between.newerDate = Date(2021, 1, 1);
  EXPECT_FALSE(hidden(File(L"a", 1, 0, 2020), between));
  EXPECT_TRUE(hidden(File(L"a", 1, 0, 2018), between));
  EXPECT_TRUE(hidden(File(L"a", 1, 0, 2022), between));

  // Both limits on the file's own day keep it, whatever the hour it was written at.
  FilterCriteria sameDay;
  sameDay.notOlderThan = sameDay.newerThan = true;
  sameDay.notOlderDate = sameDay.newerDate = Date(2020, 6, 15);
  EXPECT_FALSE(hidden(File(L"a", 1, 0, 2020), sameDay));  // written at noon that day
  // With the latest day moved to the 14th, the row written at noon on the 15th lies after it and
  // is hidden.
  sameDay.newerDate = Date(2020, 6, 14);
  EXPECT_TRUE(hidden(File(L"a", 1, 0, 2020), sameDay));
}

namespace {

// Each test gets a fresh main window with the three rows listed; pages_ points into main_'s
// cleanup feature and is valid only while main_ lives.
class FilterPage : public ::testing::Test {
protected:
  void SetUp() override {
    // The language is loaded before the window is created and unloaded in TearDown, so captions
    // and the messages compared in the tests come from the English file.
    Language().LoadFromFile(test::SourcePath(L"installation\\Languages\\english.lng"));
    AddFeatures(main_);
    ASSERT_TRUE(main_.Create());
    pages_ = &main_.FeatureOf<CleanupFeature>()->Scans();
    main_.SetMode(mdLargeFiles);
    ResultsList& r = pages_->Results();
    // The sizes 10, 20 and 30 add up to 60, the total that the statistics bar is expected to show
    // later.
    r.Add(File(L"safe.bin", 10, 0));
    r.Add(File(L"warn.bin", 20, 1));
    r.Add(File(L"crit.exe", 30, 2));
    // Refresh is called after the adds; the tests read the visible rows only after it.
    r.Refresh();
  }
  void TearDown() override {
    // Drops any WhenIdle action still queued, so a click meant for one test's dialog cannot land
    // in the next test.
    test::CancelWhenIdle();
    Language().Unload();
  }
  TfrmMain main_;
  CleanupPages* pages_ = nullptr;
};

}  // namespace

TEST_F(FilterPage, FirstUseKeepsTheClassesTickedAndClearShowsAllUnticked) {
  ResultsList& r = pages_->Results();
  // Rows are ticked first so the test can see which ticks survive each filter.
  r.CheckAllVisible(true);
  // OK straight away on the first showing: every class is ticked, so every row shows.
  test::WhenIdle([] { ::SendMessageW(ui::FindControl(test::ActivePopup(), L"btnOK"), BM_CLICK, 0, 0); });
  // Returns only after the queued OK has closed the modal dialog, so the counts below already
  // reflect the result.
  pages_->btnScaResultsFilterClick();
  EXPECT_EQ(r.VisibleCount(), 3u);
  EXPECT_EQ(ui::GetText(test::Named(main_, L"labScanResultsFilesFoundValue")), L"3");

  // A first filter by name alone shows the rows it matches.
  test::WhenIdle([] {
    HWND dlg = test::ActivePopup();
    ::SetWindowTextW(ui::FindControl(dlg, L"edName"), L"*.exe");
    ::SendMessageW(ui::FindControl(dlg, L"btnOK"), BM_CLICK, 0, 0);
  });
  // Only the name is typed; the three classes stay ticked, so the *.exe mask alone decides and
  // leaves crit.exe.
  pages_->btnScaResultsFilterClick();
  ASSERT_EQ(r.VisibleCount(), 1u);
  EXPECT_EQ(r.VisibleFile(0)->Name, L"crit.exe");

  // Clearing shows every row again and also unticks all of them, including rows that were shown
  // before.
  pages_->btnScaResultsClearFilterClick();
  EXPECT_EQ(r.VisibleCount(), 3u);
  for (size_t i = 0; i < r.Size(); ++i) EXPECT_FALSE(r.RowAt(i).checked);

  // A later use keeps the dialog's choices; keep "safe" only.
  r.CheckAllVisible(true);
  // The dialog reopens with the previous choices, so the name box must be emptied by hand; each
  // click toggles a class that is currently ticked, which turns warning and critical off.
  test::WhenIdle([] {
    HWND dlg = test::ActivePopup();
    ::SetWindowTextW(ui::FindControl(dlg, L"edName"), L"");
    ::SendMessageW(ui::FindControl(dlg, L"chkWarning"), BM_CLICK, 0, 0);
    ::SendMessageW(ui::FindControl(dlg, L"chkCritical"), BM_CLICK, 0, 0);
    ::SendMessageW(ui::FindControl(dlg, L"btnOK"), BM_CLICK, 0, 0);
  });
  pages_->btnScaResultsFilterClick();
  ASSERT_EQ(r.VisibleCount(), 1u);
  EXPECT_EQ(r.VisibleFile(0)->Name, L"safe.bin");
  EXPECT_TRUE(r.RowAt(0).checked);   // shown rows keep their tick
  EXPECT_FALSE(r.RowAt(1).checked);  // hidden ones lose it
  // The counters count shown rows only; the statistics bars count every row.
  EXPECT_EQ(ui::GetText(test::Named(main_, L"labScanResultsWastingValue")), L"10 bytes");
  // Bar 2's maximum is 60 = 10 + 20 + 30, the sum over all three rows, even though only the
  // 10-byte row is shown.
  EXPECT_EQ(pages_->Bar(2).Max(), 60);

  test::WhenIdle([] { ::SendMessageW(ui::FindControl(test::ActivePopup(), L"btnCancel"), BM_CLICK, 0, 0); });
  pages_->btnScaResultsFilterClick();  // cancelled: nothing changes
  EXPECT_EQ(r.VisibleCount(), 1u);
}

TEST_F(FilterPage, ASizeBeyondItsBoxShowsTheLimitThatIsUsed) {
  // The filter form is used here directly instead of through the filter button, so its result can
  // be inspected.
  TfrmFilter& f = pages_->Filter();
  std::optional<FilterCriteria> used;
  // Types 500 and ticks smaller-than; the test expects the limit FilterSizeLimit(100, 2), so the
  // box holds at most 100 and the unit in effect is 2.
  test::WhenIdle([&] {
    ::SetWindowTextW(test::Named(f, L"edSmallerThan"), L"500");
    ::SendMessageW(test::Named(f, L"chkSmallerThan"), BM_CLICK, 0, 0);
    ::SendMessageW(test::Named(f, L"btnOK"), BM_CLICK, 0, 0);
  });
  // AskFilter returns the criteria on OK; the scripted test below uses an empty optional to stand
  // for Cancel.
  used = f.AskFilter();
  ASSERT_TRUE(used.has_value());
  EXPECT_EQ(used->smallerLimit, FilterSizeLimit(100, 2));
  // After OK, the box is rewritten with the value that was actually used, formatted by
  // FormatDecimal.
  EXPECT_EQ(ui::GetText(test::Named(f, L"edSmallerThan")), ui::FormatDecimal(100));
}

TEST_F(FilterPage, AScriptedAnswerStandsInForTheDialog) {
  test::ScriptedPrompts user;
  FilterCriteria exes;
  exes.byName = true;
  exes.nameMask = L"*.exe";
  // The answer is keyed by the form name frmFilter; the click handler gets these criteria without
  // any queued clicks.
  user.AnswerDialog(L"frmFilter", std::optional<FilterCriteria>(exes));
  pages_->btnScaResultsFilterClick();
  ASSERT_EQ(pages_->Results().VisibleCount(), 1u);
  EXPECT_EQ(pages_->Results().VisibleFile(0)->Name, L"crit.exe");

  user.AnswerDialog(L"frmFilter", std::optional<FilterCriteria>());  // Cancel: nothing changes
  pages_->btnScaResultsFilterClick();
  EXPECT_EQ(pages_->Results().VisibleCount(), 1u);
}

TEST_F(FilterPage, TypingANameTicksTheNameCriterion) {
  TfrmFilter& f = pages_->Filter();
  ::SetWindowTextW(test::Named(f, L"edName"), L"*.exe");
  // Typing alone ticks the name criterion, without OK, and emptying the box unticks it again.
  EXPECT_TRUE(ui::IsChecked(test::Named(f, L"chkName")));
  ::SetWindowTextW(test::Named(f, L"edName"), L"");
  EXPECT_FALSE(ui::IsChecked(test::Named(f, L"chkName")));
}

TEST_F(FilterPage, OkRightAfterAddTakesTheAddedFolder) {
  Table& table = main_.tables().OraganizeToFolders();
  // Empties the table so that the dialog lists only the folder appended below.
  for (const Record& r : table.ReadAll()) table.Delete(r.RowId);
  test::TempDir listed, added;
  Record r;
  r.Set(L"Folder", listed.path());
  table.Append(r);
  test::ScriptedPrompts user;  // any question would fail the test
  // The next folder picker returns added, which Add puts in the list beside listed.
  user.PickNextFolder(added.path());
  TfrmOrganize& org = pages_->Organize();
  // OK comes straight after Add with no row clicked, and the test expects the new folder to be
  // chosen rather than the one already listed.
  test::WhenIdle([&] {
    ::SendMessageW(ui::FindControl(org.hwnd(), L"btnAdd"), BM_CLICK, 0, 0);
    ::SendMessageW(ui::FindControl(org.hwnd(), L"btnOK"), BM_CLICK, 0, 0);
  });
  ASSERT_TRUE(org.Execute());
  EXPECT_EQ(org.ChosenFolder(), added.path());
  // Leaves the table empty again for later tests.
  for (const Record& row : table.ReadAll()) table.Delete(row.RowId);
}

TEST_F(FilterPage, OrganizeDialogKeepsListAndTableInStep) {
  Table& table = main_.tables().OraganizeToFolders();
  // Starts from an empty table, so the first OK meets an empty list.
  for (const Record& r : table.ReadAll()) table.Delete(r.RowId);
  test::TempDir dir;
  test::ScriptedPrompts user;
  TfrmOrganize& org = pages_->Organize();

  // An empty list: OK tells the user and the dialog stays open; then two adds of one folder.
  user.AnswerNext(ui::mrOk);
  // The same folder is picked twice; both adds are expected to make a row, so the remove below
  // leaves one row and one record.
  user.PickNextFolder(dir.path());
  user.PickNextFolder(dir.path());
  bool stayedOpen = false;
  test::WhenIdle([&] {
    HWND dlg = org.hwnd();
    ::SendMessageW(ui::FindControl(dlg, L"btnOK"), BM_CLICK, 0, 0);
    stayedOpen = ::IsWindowVisible(dlg) != FALSE;
    ::SendMessageW(ui::FindControl(dlg, L"btnAdd"), BM_CLICK, 0, 0);
    ::SendMessageW(ui::FindControl(dlg, L"btnAdd"), BM_CLICK, 0, 0);
    // Removes the second copy and then selects the remaining row, which OK returns as the chosen
    // folder.
    ui::SelectRow(ui::FindControl(dlg, L"lvFolders"), 1);
    ::SendMessageW(ui::FindControl(dlg, L"btnRemove"), BM_CLICK, 0, 0);
    ui::SelectRow(ui::FindControl(dlg, L"lvFolders"), 0);
    ::SendMessageW(ui::FindControl(dlg, L"btnOK"), BM_CLICK, 0, 0);
  });
  ASSERT_TRUE(org.Execute());
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(user.asked(), std::vector<std::wstring>{Language().GetMessage(L"sOrganizeNoFolders")});
  EXPECT_EQ(org.ChosenFolder(), dir.path());
  EXPECT_EQ(ui::RowCount(test::Named(org, L"lvFolders")), 1);
  EXPECT_EQ(table.ReadAll().size(), 1u);  // one row and one record removed
  for (const Record& r : table.ReadAll()) table.Delete(r.RowId);
}
