// The disk scans driven through the main window, end to end, on small trees made here.
#include <gtest/gtest.h>

#include <set>

#include "app/features.h"
#include "cleanup/ui/cleanup_feature.h"
#include "cleanup/ui/pages.h"
#include "frame/main/mainform.h"
#include "frame/language.h"
#include "frame/shellutil.h"
#include "frame/shortcut.h"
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

// Sets only the last-access time, given in local time; it is turned into UTC first because file
// times are stored in UTC. Backup semantics let the same call open a folder as well as a file.
void SetTimes(const std::wstring& path, const SYSTEMTIME& localAccess) {
  SYSTEMTIME utc;
  ::TzSpecificLocalTimeToSystemTime(nullptr, &localAccess, &utc);
  FILETIME ft;
  ::SystemTimeToFileTime(&utc, &ft);
  HANDLE h = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ::SetFileTime(h, nullptr, &ft, nullptr);
  ::CloseHandle(h);
}

// Returns local midnight of today minus days, plus hour hours, as a local time. The arithmetic
// uses 100-nanosecond ticks: 864000000000 per day and 36000000000 per hour, so DaysAgo(365, 10) is
// 10:00 on the day 365 days back.
SYSTEMTIME DaysAgo(int days, WORD hour) {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  FILETIME ft;
  now.wHour = now.wMinute = now.wSecond = now.wMilliseconds = 0;
  ::SystemTimeToFileTime(&now, &ft);
  // The two halves are joined into one 64-bit count so that whole days and hours can be subtracted
  // and added.
  ULARGE_INTEGER u{{ft.dwLowDateTime, ft.dwHighDateTime}};
  u.QuadPart -= static_cast<ULONGLONG>(days) * 864000000000ULL;
  u.QuadPart += static_cast<ULONGLONG>(hour) * 36000000000ULL;
  ft = {u.LowPart, u.HighPart};
  SYSTEMTIME out;
  ::FileTimeToSystemTime(&ft, &out);
  return out;
}

// Each test scans only the fixture's temporary folder; any table a test changes is put back in
// TearDown or at the end of that test.
class Scans : public ::testing::Test {
protected:
  void SetUp() override {
    Language().LoadFromFile(test::SourcePath(L"installation\\Languages\\english.lng"));
    AddFeatures(main_);
    ASSERT_TRUE(main_.Create());
    pages_ = &main_.FeatureOf<CleanupFeature>()->Scans();
    // Removes the targets the window started with, so the temporary folder is the only one
    // scanned.
    pages_->btnClearAllPathsClick();
    pages_->AddTarget(dir_.path());
    // Copies the junk pattern table so TearDown can put it back after UsePatterns has replaced it.
    saved_ = main_.tables().JunkFiles().ReadAll();
  }
  void TearDown() override {
    test::CancelWhenIdle();
    // Leave the pattern table as the installation had it.
    Table& t = main_.tables().JunkFiles();
    for (const Record& r : t.ReadAll()) t.Delete(r.RowId);
    for (Record r : saved_) {
      // Clears the old id so that Append does not receive the id of a row that was just deleted.
      r.RowId = 0;
      t.Append(r);
    }
    Language().Unload();
  }
  // Replaces the junk patterns with exactly the given masks in the Extension column;
  // ReloadJunkPatterns then makes the pages use the edited table.
  void UsePatterns(std::initializer_list<const wchar_t*> patterns) {
    Table& t = main_.tables().JunkFiles();
    for (const Record& r : t.ReadAll()) t.Delete(r.RowId);
    for (const wchar_t* p : patterns) {
      Record r;
      r.Set(L"Extension", p);
      t.Append(r);
    }
    pages_->ReloadJunkPatterns();
  }
  // Names of the listed rows (or paths for empty folders) with their safety class.
  std::set<std::pair<std::wstring, int>> Rows() {
    std::set<std::pair<std::wstring, int>> out;
    ResultsList& r = pages_->Results();
    for (size_t i = 0; i < r.Size(); ++i) {
      const TFile& f = *r.RowAt(i).file;
      out.insert({f.Name.empty() ? f.Path : f.Name, f.Safety});
    }
    return out;
  }
  // Presses the feature button and then Next; features that stop first on the options page need a
  // second Next. It then waits for the worker, so the results are complete when Run returns.
  void Run(const wchar_t* feature) {
    main_.FeatureButtonClick(feature);
    ::SendMessageW(test::Named(main_, L"btnNext"), BM_CLICK, 0, 0);
    if (main_.CurrentPage() == host_page::CleanOptions) ::SendMessageW(test::Named(main_, L"btnNext"), BM_CLICK, 0, 0);
    ui::BackgroundJob::WaitForAll();  // the scan runs on a worker
  }
  std::wstring Value(const wchar_t* label) { return ui::GetText(test::Named(main_, label)); }
  // Shown by its own style (the main window itself is not on screen in these tests).
  bool Shown(HWND wnd) { return (::GetWindowLongW(wnd, GWL_STYLE) & WS_VISIBLE) != 0; }

  // dir_ is declared before main_, so main_ is destroyed first and the temporary folder after it.
  test::TempDir dir_;
  TfrmMain main_;
  CleanupPages* pages_ = nullptr;
  std::vector<Record> saved_;
};

}  // namespace

TEST_F(Scans, JunkListsSafeMatchesOnly) {
  UsePatterns({L"*.bak", L"*.tmp", L"setup*"});
  test::WriteFile(dir_ / L"one\\data.bak", "12345");
  test::WriteFile(dir_ / L"three\\DATA.BAK", "123");  // never taken, whatever the pattern says
  test::WriteFile(dir_ / L"two\\x.tmp.tmp", "1234567");
  test::WriteFile(dir_ / L"two\\setup.exe", "MZ");  // matches, but a program is critical
  test::WriteFile(dir_ / L"two\\keep.txt", "text");
  test::ScriptedPrompts user;
  Run(L"btnJunkFiles");
  EXPECT_EQ(main_.CurrentPage(), cleanup_page::ScanResults);
  // Only safety 0 rows are listed. x.tmp.tmp still matches *.tmp, and 5 + 7 bytes give the 12
  // bytes checked below.
  EXPECT_EQ(Rows(), (std::set<std::pair<std::wstring, int>>{{L"data.bak", 0}, {L"x.tmp.tmp", 0}}));
  EXPECT_EQ(Value(L"labScanResultsFilesFoundValue"), L"2");
  EXPECT_EQ(Value(L"labScanResultsWastingValue"), L"12 bytes");
  EXPECT_TRUE(Shown(test::Named(main_, L"btnScanStatictics")));
  // Junk statistics: one bar, the found bytes against the scanned drive's capacity.
  EXPECT_EQ(pages_->Bar(2).Position(), 12);
  EXPECT_GT(pages_->Bar(2).Max(), 0);
  EXPECT_FALSE(Shown(pages_->Bar(1).hwnd()));
  EXPECT_TRUE(Shown(pages_->Bar(2).hwnd()));

  // The timer that showed the folder being scanned ended with the scan.
  ui::SetText(test::Named(main_, L"labScanningFileName"), L"-");
  // Puts a marker into the label and pumps messages for about 240 ms; a timer still running would
  // have written over it.
  for (int i = 0; i < 4; ++i) {
    ::Sleep(60);
    test::Settle(2);
  }
  EXPECT_EQ(Value(L"labScanningFileName"), L"-");
}

TEST_F(Scans, ResultColumnsFollowTheModeAndShowAWholeDate) {
  UsePatterns({L"*.tmp"});
  test::WriteFile(dir_ / L"a\\x.tmp", "1");
  test::MakeDirs(dir_ / L"empty");
  test::ScriptedPrompts user;
  Run(L"btnJunkFiles");
  HWND lv = test::Named(main_, L"lvScanResults");
  ASSERT_EQ(pages_->Results().Size(), 1u);
  // The first four columns have fixed widths; the date column must be wider than its text plus 8
  // pixels, so a whole date fits.
  const int widths[] = {135, 175, 50, 100};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(ListView_GetColumnWidth(lv, c), widths[c]) << c;
  // Column 4 holds the date; the empty folder is not listed by the junk scan, which leaves one
  // row.
  const std::wstring date = pages_->Results().CellText(pages_->Results().RowAt(0), 4);
  EXPECT_GT(ListView_GetColumnWidth(lv, 4), ListView_GetStringWidth(lv, date.c_str()) + 8);

  // In empty-folder mode the same list shows two columns, the first 460 pixels wide.
  Run(L"btnEmptyFolders");
  EXPECT_EQ(Header_GetItemCount(ListView_GetHeader(lv)), 2);
  EXPECT_EQ(ListView_GetColumnWidth(lv, 0), 460);
}

TEST_F(Scans, RemovingEmptyFoldersOffersTheirEmptiedParentsUpToTheTarget) {
  // After C, D and E are removed, B and then A are left empty; keep still holds a file, so it is
  // not offered.
  test::MakeDirs(dir_ / L"A\\B\\C");
  test::MakeDirs(dir_ / L"A\\D");
  test::WriteFile(dir_ / L"keep\\file.txt", "x");
  test::MakeDirs(dir_ / L"keep\\E");
  test::ScriptedPrompts user;
  Run(L"btnEmptyFolders");
  ASSERT_EQ(pages_->Results().Size(), 3u);  // C, D and E
  pages_->Results().CheckAllVisible(true);
  user.AnswerNext(ui::mrYes);  // remove the ticked folders
  user.AnswerNext(ui::mrYes);  // and the two above them that are empty now (B, A)
  pages_->mnDeleteFilesClick();
  ui::BackgroundJob::WaitForAll();
  ASSERT_EQ(user.asked().size(), 2u);
  // The second question offers the two emptied parents, B and A, so the number filled into the
  // message is 2.
  EXPECT_EQ(user.asked()[1], FormatText(Language().GetMessage(L"sRemoveEmptyParentsConfirm"), {L"2"}));
  EXPECT_FALSE(test::Exists(dir_ / L"A"));
  EXPECT_TRUE(test::Exists(dir_.path()));  // the scanned target itself stays
  EXPECT_TRUE(test::Exists(dir_ / L"keep\\file.txt"));
  EXPECT_EQ(main_.run().runFiles[1], 5);  // three listed and two offered folders

  // Said No to: the emptied parents stay.
  test::MakeDirs(dir_ / L"F\\G");
  Run(L"btnEmptyFolders");
  pages_->Results().CheckAllVisible(true);
  user.AnswerNext(ui::mrYes);
  user.AnswerNext(ui::mrNo);
  pages_->mnDeleteFilesClick();
  ui::BackgroundJob::WaitForAll();
  EXPECT_FALSE(test::Exists(dir_ / L"F\\G"));
  EXPECT_TRUE(test::Exists(dir_ / L"F"));
}

TEST_F(Scans, JunkInTheWindowsFolderIsNeverListed) {
  UsePatterns({L"*.tmp"});
  // A folder made inside the Windows folder; the scan is expected to list nothing from it even
  // though a.tmp matches.
  const std::wstring inWindows = GetWindowsFolder() + L"\\vtl_scan_test";
  test::WriteFile(inWindows + L"\\deep\\a.tmp", "x");
  pages_->btnClearAllPathsClick();
  pages_->AddTarget(inWindows);
  test::ScriptedPrompts user;
  user.AnswerNext(ui::mrOk);  // nothing found
  Run(L"btnJunkFiles");
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(user.asked(), std::vector<std::wstring>{Language().GetMessage(L"sNothingFound")});
  // Removes the folder made in the Windows folder.
  test::RemoveTree(inWindows);
}

TEST_F(Scans, LargeFilesAreStrictlyOverTheLimit) {
  // The limit becomes 2 × 1024 = 2048 bytes; exact.bin at 2048 is not listed, while 2049 is.
  test::WriteFile(dir_ / L"exact.bin", std::string(2048, 'x'));
  test::WriteFile(dir_ / L"over.bin", std::string(2049, 'x'));
  test::WriteFile(dir_ / L"prog.exe", std::string(4096, 'x'));
  pages_->LargeValue().SetValue(2);
  ::SendMessageW(test::Named(main_, L"cmbSizeUM"), CB_SETCURSEL, 1, 0);  // KB
  test::ScriptedPrompts user;
  Run(L"btnLargeFiles");
  EXPECT_EQ(Rows(), (std::set<std::pair<std::wstring, int>>{{L"over.bin", 1}, {L"prog.exe", 2}}));
  // Bar 3 shows the warning row's 2049 bytes, and bar 2's maximum is the 6145 bytes of both rows
  // together.
  EXPECT_EQ(pages_->Bar(4).Position(), 4096);  // the critical share
  EXPECT_EQ(pages_->Bar(3).Position(), 2049);
  EXPECT_EQ(pages_->Bar(2).Max(), 4096 + 2049);
}

TEST_F(Scans, OldFilesUseTheLastAccessDay) {
  test::WriteFile(dir_ / L"ten.txt", "a");
  test::WriteFile(dir_ / L"midnight.txt", "b");
  test::WriteFile(dir_ / L"recent.txt", "c");
  // Access times are set after the files are written, because writing also updates them.
  SetTimes(dir_ / L"ten.txt", DaysAgo(365, 10));
  SetTimes(dir_ / L"midnight.txt", DaysAgo(365, 0));
  SetTimes(dir_ / L"recent.txt", DaysAgo(3, 0));
  // With one year selected, of the two files accessed a year ago only the one at midnight is
  // expected to be listed.
  pages_->OldValue().SetValue(1);
  ::SendMessageW(test::Named(main_, L"cmbPeriods"), CB_SETCURSEL, 3, 0);  // years
  test::ScriptedPrompts user;
  Run(L"btnOldFiles");
  std::set<std::wstring> names;
  for (const auto& r : Rows()) names.insert(r.first);
  EXPECT_EQ(names, std::set<std::wstring>{L"midnight.txt"});
}

TEST_F(Scans, BrokenShortcutsAreFoundWhereTheyCount) {
  test::WriteFile(dir_ / L"target.txt", "t");
  WriteShortcut(dir_ / L"good.lnk", dir_ / L"target.txt", L"");
  WriteShortcut(dir_ / L"gone.lnk", dir_ / L"missing.txt", L"");
  WriteShortcut(dir_ / L"stick.lnk", L"F:\\missing.txt", L"");  // removable drive: skipped
  WriteShortcut(dir_ / L"share.lnk", L"\\\\server\\share\\missing.txt", L"");
  // A shortcut with an empty target is not listed, and neither is one inside a PrintHood folder,
  // even though its target is missing.
  WriteShortcut(dir_ / L"empty.lnk", L"", L"");
  test::MakeDirs(dir_ / L"PrintHood");
  WriteShortcut(dir_ / L"PrintHood\\printer.lnk", dir_ / L"missing.txt", L"");
  test::ScriptedPrompts user;
  Run(L"btnBrokenLinks");
  EXPECT_EQ(main_.CurrentPage(), cleanup_page::ScanResults);
  EXPECT_EQ(Rows(), (std::set<std::pair<std::wstring, int>>{{L"gone.lnk", 0}, {L"share.lnk", 0}}));
  // Broken-link results switch the list to its own set of columns.
  EXPECT_EQ(pages_->Results().Columns(), ResultColumns::BrokenLinks);
}

TEST_F(Scans, EmptyFoldersReportTheInnermost) {
  // Only B is reported, not A, which holds nothing but B; D holds a file and is not listed.
  test::MakeDirs(dir_ / L"A\\B");
  test::MakeDirs(dir_ / L"C");
  test::WriteFile(dir_ / L"D\\file.txt", "x");
  test::ScriptedPrompts user;
  Run(L"btnEmptyFolders");
  EXPECT_EQ(main_.CurrentPage(), cleanup_page::ScanResults);
  EXPECT_EQ(Rows(), (std::set<std::pair<std::wstring, int>>{{dir_ / L"A\\B", 0}, {dir_ / L"C", 0}}));
  // This mode hides the statistics button and the wasted-space label.
  EXPECT_FALSE(Shown(test::Named(main_, L"btnScanStatictics")));
  EXPECT_FALSE(Shown(test::Named(main_, L"labScanResultsWasting")));
}

TEST_F(Scans, StopEndsOnTheResultsWithWhatWasFound) {
  UsePatterns({L"*.tmp"});
  const int folders = 60;
  for (int i = 0; i < folders; ++i)
    test::WriteFile(dir_ / (L"d" + std::to_wstring(i) + L"\\f.tmp"), "x");
  test::ScriptedPrompts user;
  // The user's click on Stop arrives while the walk runs: here after the fifth find, and
  // it is handled at the walk's next look at the window's messages.
  HWND stop = test::Named(main_, L"btnStopScan");
  int found = 0;
  // Called for each find during the walk, so the click is posted while the walk is still running.
  pages_->onFound = [&](const TFile&) {
    if (++found == 5) ::PostMessageW(stop, BM_CLICK, 0, 0);
    // The walk looks at the window's messages every few milliseconds; on a quick machine
    // the rest of this small tree could be walked before the next look.
    if (found > 5) ::Sleep(2);
  };
  Run(L"btnJunkFiles");
  EXPECT_EQ(main_.CurrentPage(), cleanup_page::ScanResults);
  // At least the five files found before the click are listed, and fewer than the 60 written, so
  // the walk stopped early.
  EXPECT_GE(pages_->Results().Size(), 5u);
  EXPECT_LT(pages_->Results().Size(), static_cast<size_t>(folders));
  EXPECT_LT(pages_->Results().Size(), static_cast<size_t>(folders));
}

TEST_F(Scans, TargetRowsAndSelectAll) {
  pages_->AddTarget(dir_.path());  // the same folder twice gives two rows
  auto targets = pages_->Targets();
  ASSERT_EQ(targets.size(), 2u);
  // A newly added target row starts ticked.
  EXPECT_TRUE(targets[0].ticked);
  pages_->btnAllDrivesClick();
  std::set<std::wstring> paths;
  for (const auto& t : pages_->Targets()) paths.insert(t.path);
  EXPECT_TRUE(paths.count(L"C:\\"));
  EXPECT_FALSE(paths.count(L"E:\\"));  // CD-ROM
  EXPECT_FALSE(paths.count(L"F:\\"));  // removable
  EXPECT_FALSE(paths.count(L"G:\\"));  // network

  pages_->btnClearAllPathsClick();
  pages_->AddTarget(dir_.path());
  UsePatterns({L"*.tmp"});
  test::WriteFile(dir_ / L"a.tmp", "1");
  test::WriteFile(dir_ / L"b.tmp", "22");
  test::ScriptedPrompts user;
  Run(L"btnJunkFiles");
  ResultsList& r = pages_->Results();
  // Row 0 is hidden, so ticking all visible rows ticks only row 1; the found-files count then
  // counts that row alone.
  r.SetHidden(0, true);
  r.CheckAllVisible(true);
  EXPECT_FALSE(r.RowAt(0).checked);
  EXPECT_TRUE(r.RowAt(1).checked);
  pages_->RefreshStatistics();
  EXPECT_EQ(Value(L"labScanResultsFilesFoundValue"), L"1");
}

TEST_F(Scans, PatternDialogAddsExactlyWhatWasTypedAndDeleteIsCaseSensitive) {
  UsePatterns({L"*.tmp", L"*.tmp", L"*.TMP"});
  // Queues typing into the pattern dialog and a press on the given button, to run once the dialog
  // opened by the next call is waiting.
  auto typeAndPress = [](const wchar_t* pattern, const wchar_t* button) {
    std::wstring p = pattern, b = button;
    test::WhenIdle([p, b] {
      HWND dlg = test::ActivePopup();
      ::SetWindowTextW(ui::FindControl(dlg, L"edExtension"), p.c_str());
      ::SetWindowTextW(ui::FindControl(dlg, L"edDescription"), L"typed by the test");
      ::SendMessageW(ui::FindControl(dlg, b), BM_CLICK, 0, 0);
    });
  };
  // The spaces around the pattern are kept exactly as typed.
  typeAndPress(L"  *.log ", L"btnOk");
  pages_->btnAddJunkFilesOptionClick();
  typeAndPress(L"*.never", L"btnCancel");
  pages_->btnAddJunkFilesOptionClick();
  HWND list = test::Named(main_, L"lvJunkFilesOptions");
  // The three patterns plus the one added by OK; the cancelled one added nothing.
  ASSERT_EQ(ui::RowCount(list), 4);
  EXPECT_EQ(ui::CellText(list, 3, 0), L"  *.log ");
  EXPECT_EQ(ui::CellText(list, 3, 1), L"typed by the test");

  ui::SelectRow(list, 0);
  pages_->btnDeleteJunkFilesOptionsClick();  // both "*.tmp" go, "*.TMP" stays
  ASSERT_EQ(ui::RowCount(list), 2);
  EXPECT_EQ(ui::CellText(list, 0, 0), L"*.TMP");
  // Patterns are joined with "; " and none is trimmed, which explains the three spaces before
  // *.log.
  EXPECT_EQ(pages_->JunkMaskText(), L"*.TMP;   *.log ");
}

TEST_F(Scans, AddedFolderIsTickedSelectedAndThresholdsFollowTheOptions) {
  test::ScriptedPrompts user;
  // The picker returns this folder once; the second Add below finds no answer queued and adds
  // nothing.
  user.PickNextFolder(dir_ / L"picked");
  test::MakeDirs(dir_ / L"picked");
  pages_->btnAddScanDriveClick();
  HWND drives = test::Named(main_, L"DrivesList");
  // The picked folder becomes row 1, after the fixture's folder in row 0.
  EXPECT_EQ(ui::CellText(drives, 1, 1), dir_ / L"picked");
  EXPECT_TRUE(ui::IsRowChecked(drives, 1));
  EXPECT_EQ(ui::SelectedRow(drives), 1);
  pages_->btnAddScanDriveClick();  // cancelled: nothing changes
  EXPECT_EQ(ui::RowCount(drives), 2);

  struct Case { double value; int unit; uint64_t limit; };
  // Units 0 to 3 are bytes, KB, MB and GB: 12.5 KB = 12800, 0.5 bytes = 0, 2 GB = 2147483648, and
  // 100000 GB = 107374182400000, which is past 32 bits.
  for (const Case& c : {Case{12.5, 1, 12800}, Case{0.5, 0, 0}, Case{2, 3, 2147483648ULL},
                        Case{100000, 3, 107374182400000ULL}}) {
    pages_->LargeValue().SetValue(c.value);
    ::SendMessageW(test::Named(main_, L"cmbSizeUM"), CB_SETCURSEL, static_cast<WPARAM>(c.unit), 0);
    EXPECT_EQ(pages_->LargeLimit(), c.limit) << c.value;
  }
  pages_->OldValue().SetValue(1.9);
  ::SendMessageW(test::Named(main_, L"cmbPeriods"), CB_SETCURSEL, 1, 0);  // weeks
  // 1.9 weeks count as one whole week, 7 days, while the box still shows 1.9.
  EXPECT_EQ(pages_->OldAgeDays(), 7);
  EXPECT_EQ(pages_->OldValue().Value(), 1.9);
  pages_->OldValue().SetValue(80);  // kept within its range
  EXPECT_EQ(pages_->OldValue().Value(), 50.0);
}

TEST_F(Scans, HeaderClickSortsBySize) {
  UsePatterns({L"*.tmp"});
  test::WriteFile(dir_ / L"b.tmp", std::string(300, 'x'));
  test::WriteFile(dir_ / L"a.tmp", std::string(100, 'x'));
  test::WriteFile(dir_ / L"c.tmp", std::string(200, 'x'));
  test::ScriptedPrompts user;
  Run(L"btnJunkFiles");
  ResultsList& r = pages_->Results();
  NMLISTVIEW click{};
  click.hdr.code = LVN_COLUMNCLICK;
  const auto order = [&] {
    std::wstring names;
    for (size_t i = 0; i < r.VisibleCount(); ++i) names += r.VisibleFile(static_cast<int>(i))->Name;
    return names;
  };
  click.iSubItem = 0;
  r.OnNotify(&click.hdr);
  // The first click sorts ascending: a (100), c (200), b (300).
  EXPECT_EQ(order(), L"a.tmpc.tmpb.tmp");

  // Rows whose keys tie, a duplicate group (keyed by its group size), a single-copy record
  // with a stale group size (keyed by its own size), and a size past 32 bits; one hidden.
  struct Sized { const wchar_t* name; uint64_t size; uint32_t count; uint64_t groupSize; };
  // Sort keys: C is keyed by its group size 50, E by its own size 1, and F by 2^40. Ascending this
  // gives E C B D A F, with B and D tied at 100 and kept in the order they were added.
  const Sized rows[] = {{L"A", 300, 0, 0},  {L"B", 100, 0, 0}, {L"C", 200, 2, 50}, {L"D", 100, 0, 0},
                        {L"E", 1, 1, 999},  {L"F", 1ULL << 40, 0, 0}, {L"G", 7, 0, 0}};
  r.Clear();
  for (const Sized& s : rows) {
    TFile f;
    f.Name = s.name;
    f.Size = s.size;
    f.DuplicateCount = s.count;
    f.DuplicateSize = s.groupSize;
    r.Add(std::move(f));
  }
  r.Refresh();
  // G is hidden before sorting; its key 7 puts it between C and E once it is shown again.
  r.SetHidden(6, true);
  // Every column sorts by the same key; each click turns the direction, ties keep their order.
  struct Step { int column; const wchar_t* shown; };
  for (const Step& s : {Step{2, L"FABDCE"}, Step{0, L"ECBDAF"}, Step{4, L"FABDCE"}, Step{1, L"ECBDAF"},
                        Step{3, L"FABDCE"}}) {
    click.iSubItem = s.column;
    r.OnNotify(&click.hdr);
    EXPECT_EQ(order(), s.shown) << "column " << s.column;
  }
  // The hidden row moved with the others and shows again in its sorted place.
  for (size_t i = 0; i < r.Size(); ++i)
    if (r.RowAt(i).file->Name == L"G") r.SetHidden(i, false);
  // The last click sorted descending, so G comes back between C (50) and E (1).
  EXPECT_EQ(order(), L"FABDCGE");
}

TEST_F(Scans, AllowedDuplicatesListAndMatchingChoice) {
  Table& t = main_.tables().Duplicates();
  for (const Record& r : t.ReadAll()) t.Delete(r.RowId);
  for (const wchar_t* p : {L"*.dll", L"*.dll", L"thumbs.db"}) {
    Record r;
    r.Set(L"FileName", p);
    t.Append(r);
  }
  main_.FeatureButtonClick(L"btnDuplicateFiles");
  // Duplicate texts stay as separate rows.
  EXPECT_EQ(pages_->AllowedDuplicates(), (std::vector<std::wstring>{L"*.dll", L"*.dll", L"thumbs.db"}));
  EXPECT_EQ(ui::GetText(test::Named(main_, L"labCleanOptionsTitleDescription")),
            Language().GetMessage(L"sOptionsDuplicateFiles"));
  // Matching by name and size is the default choice.
  EXPECT_TRUE(ui::IsChecked(test::Named(main_, L"chkDupFileNameAndSize")));
  EXPECT_FALSE(ui::IsChecked(test::Named(main_, L"chkDupFileNameOnly")));

  ui::SelectRow(test::Named(main_, L"lvDuplicatesOptions"), 0);
  pages_->btnDeleteAllowedDuplicatesClick();  // the first record of that text only
  EXPECT_EQ(pages_->AllowedDuplicates(), (std::vector<std::wstring>{L"*.dll", L"thumbs.db"}));

  test::WhenIdle([] {
    HWND dlg = test::ActivePopup();
    ::SendMessageW(ui::FindControl(dlg, L"btnOk"), BM_CLICK, 0, 0);  // an empty pattern is kept too
  });
  pages_->btnAddAllowedDuplicatesClick();
  EXPECT_EQ(pages_->AllowedDuplicates(), (std::vector<std::wstring>{L"*.dll", L"thumbs.db", L""}));
  for (const Record& r : t.ReadAll()) t.Delete(r.RowId);
}

TEST_F(Scans, DuplicateGroupsFillTheResultsAndAContentGroupKeepsOneCopy) {
  Table& t = main_.tables().Duplicates();
  for (const Record& r : t.ReadAll()) t.Delete(r.RowId);
  test::WriteFile(dir_ / L"1\\a.txt", "0123456789");
  test::WriteFile(dir_ / L"2\\A.TXT", "0123456789");
  // Name matching ignores case, so a.txt and A.TXT form one group, while the 12-byte a.txt is left
  // alone; the group holds 2 files of 10 bytes, 20 bytes in all.
  test::WriteFile(dir_ / L"3\\a.txt", "012345678901");  // another size: a group of its own
  test::WriteFile(dir_ / L"4\\copy.bin", "same bytes here");
  test::WriteFile(dir_ / L"5\\other-name.bin", "same bytes here");
  test::ScriptedPrompts user;
  main_.FeatureButtonClick(L"btnDuplicateFiles");
  Run(L"btnDuplicateFiles");
  EXPECT_EQ(main_.CurrentPage(), cleanup_page::ScanResults);
  ASSERT_EQ(pages_->Groups().size(), 1u);
  EXPECT_EQ(pages_->Groups()[0]->DuplicateCount, 2u);
  EXPECT_EQ(pages_->Groups()[0]->DuplicateSize, 20u);
  EXPECT_EQ(pages_->Results().Size(), 2u);  // the selected group's files
  EXPECT_TRUE((::GetWindowLongW(test::Named(main_, L"lvDuplicatesScanResults"), GWL_STYLE) & WS_VISIBLE) != 0);

  // By content: the two .bin files whatever their names.
  ::SendMessageW(test::Named(main_, L"chkDupSameContent"), BM_CLICK, 0, 0);
  Run(L"btnDuplicateFiles");
  // Content matching groups the two 10-byte a.txt files, and also copy.bin with other-name.bin
  // despite their different names.
  ASSERT_EQ(pages_->Groups().size(), 2u);  // the two 10-byte a.txt and the two .bin files
  std::set<std::wstring> names;
  ResultsList& r = pages_->Results();
  // Only the selected group's files are listed, two of them.
  for (size_t i = 0; i < r.Size(); ++i) names.insert(r.RowAt(i).file->Name);
  EXPECT_EQ(r.Size(), 2u);

  // Every copy ticked: the user is told and one copy stays.
  r.CheckAllVisible(true);
  user.AnswerNext(ui::mrYes);  // delete the checked files
  user.AnswerNext(ui::mrOk);   // "one copy will be kept"
  pages_->mnDeleteFilesClick();
  ui::BackgroundJob::WaitForAll();
  EXPECT_EQ(user.asked().back(), Language().GetMessage(L"sDuplicateKeepOneCopy"));
  int left = 0;
  // Each listed name is looked for in every folder that received a group file; exactly one copy is
  // expected to remain.
  for (const auto& n : names)
    for (const wchar_t* folder : {L"1\\", L"2\\", L"4\\", L"5\\"}) left += test::Exists(dir_ / (folder + n)) ? 1 : 0;
  EXPECT_EQ(left, 1);
}

TEST_F(Scans, ADuplicateGroupShowsWhatIsLeftOfItAfterADelete) {
  Table& t = main_.tables().Duplicates();
  for (const Record& r : t.ReadAll()) t.Delete(r.RowId);
  for (const wchar_t* folder : {L"1\\", L"2\\", L"3\\"}) test::WriteFile(dir_ / (folder + std::wstring(L"report.txt")), "0123456789");
  test::ScriptedPrompts user;
  main_.FeatureButtonClick(L"btnDuplicateFiles");
  Run(L"btnDuplicateFiles");
  HWND groups = test::Named(main_, L"lvDuplicatesScanResults");
  ASSERT_EQ(ui::RowCount(groups), 1);
  // The second column holds the group's file count, 3 copies of 10 bytes.
  EXPECT_EQ(ui::CellText(groups, 0, 1), L"3");
  ResultsList& r = pages_->Results();
  r.RowAt(0).checked = r.RowAt(1).checked = true;
  user.AnswerNext(ui::mrYes);
  pages_->mnDeleteFilesClick();
  ui::BackgroundJob::WaitForAll();
  // After two copies are deleted, the group shows 1 file and 1 × 10 = 10 bytes.
  EXPECT_EQ(ui::CellText(groups, 0, 1), L"1");
  EXPECT_EQ(ui::CellText(groups, 0, 2), L"10 bytes");
}
