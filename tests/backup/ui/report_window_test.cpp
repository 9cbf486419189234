// The report offered when the real main window closes, the page it writes and the
// report window's native view.
#include <gtest/gtest.h>

#include "app/features.h"
#include "backup/report.h"
#include "backup/ui/view_report.h"
#include "frame/appfolder.h"
#include "frame/format.h"
#include "frame/language.h"
#include "frame/main/mainform.h"
#include "frame/strings.h"
#include "frame/ui/controls.h"
#include "frame/ui/listview.h"
#include "support/control_names.h"
#include "support/fixtures.h"
#include "support/scripted_prompts.h"
#include "support/ui_helpers.h"

using namespace vtl;

namespace {

using test::Exists;
using test::ReadFile;

// A path carrying markup: the native view must show it as typed, while the written page must hold
// it escaped, with no raw "<img src=x" left anywhere.
const std::wstring kHostile = L"C:\\t\\<img src=x onerror=alert(1)>.tmp";

// The installation's template and pictures beside the test program, as a user has them.
class ReportOffer : public ::testing::Test {
protected:
  // Each test starts from the English messages, a copy of the shipped template page and pictures
  // under the application folder, and no earlier report, so the Exists checks begin false.
  void SetUp() override {
    Language().LoadFromFile(test::SourcePath(L"installation\\Languages\\english.lng"));
    const ReportFiles shipped = ReportFilesOf(test::SourcePath(L"installation\\"));
    // templateImages is joined directly with picture names, so it ends in a separator; dropping
    // the last character gives MakeDirs the plain folder path.
    test::MakeDirs(files_.templateImages.substr(0, files_.templateImages.size() - 1));
    ::CopyFileW(shipped.templatePage.c_str(), files_.templatePage.c_str(), FALSE);
    for (const wchar_t* p : kReportPictures)
      ::CopyFileW((shipped.templateImages + p).c_str(), (files_.templateImages + p).c_str(), FALSE);
    ::DeleteFileW(files_.report.c_str());
    AddFeatures(*main_);
    ASSERT_TRUE(main_->Create());
    // The shared dialogs are made after Create, once the window exists.
    main_->CreateSharedDialogs();
  }
  // Removes the copied template folder and the Temp\Images folder, and deletes the report, so
  // nothing written here reaches the next test.
  void TearDown() override {
    test::CancelWhenIdle();
    // Tests that call CloseMain may already have destroyed the window, so the handle is checked
    // before DestroyWindow.
    if (main_->hwnd()) ::DestroyWindow(main_->hwnd());
    test::RemoveTree(AppFolder() + L"Data\\Template");
    test::RemoveTree(AppFolder() + L"Temp\\Images");
    ::DeleteFileW(files_.report.c_str());
    Language().Unload();
  }
  void CloseMain() { ::SendMessageW(main_->hwnd(), WM_CLOSE, 0, 0); }

  // Initialised before SetUp runs, so SetUp can already copy into these paths.
  ReportFiles files_ = ReportFilesOf(AppFolder());
  std::unique_ptr<TfrmMain> main_ = std::make_unique<TfrmMain>();
  // Only scripted answers are given; per the first test, any question asked without a script fails
  // the test.
  test::ScriptedPrompts prompts_;
};

TEST_F(ReportOffer, NothingDoneClosesWithoutAQuestion) {
  CloseMain();  // the scripted prompts fail the test on any question
  EXPECT_TRUE(prompts_.asked().empty());
  EXPECT_FALSE(Exists(files_.report));
}

// One activity line is enough to make closing ask S_ViewReportConfirm; No then clears
// run().activity and writes no page.
TEST_F(ReportOffer, NoClearsTheFlagAndWritesNothing) {
  main_->AddActivityLine(L"something");
  prompts_.AnswerNext(ui::mrNo);
  CloseMain();
  ASSERT_EQ(prompts_.asked().size(), 1u);
  EXPECT_EQ(prompts_.asked()[0], Language().GetMessage(L"S_ViewReportConfirm"));
  EXPECT_FALSE(main_->run().activity);
  EXPECT_FALSE(Exists(files_.report));
}

// Categories 1 to 6 get totals and cleaned figures. Cell (1, 2) is row 1, category 2, whose
// cleaned size is 2048 * 2 = 4096.
TEST_F(ReportOffer, YesWritesThePageAndShowsTheFiguresNatively) {
  RunState& run = main_->run();
  for (int c = 1; c <= 6; ++c) {
    run.totalFiles[c] = 1000 * c;
    run.totalBytes[c] = 3000000LL * c;
    main_->AddCleaned(c, c, 2048LL * c);
  }
  main_->AddActivityLine(L"Deleted " + kHostile);
  prompts_.AnswerNext(ui::mrYes);
  int figureRows = -1;
  std::wstring activity, cell;
  // The lambda runs once the modal report view is up. It reads the view, then clicks Close so the
  // modal loop ends and CloseMain can finish.
  test::WhenIdle([&] {
    HWND view = test::ActivePopup();
    figureRows = ui::RowCount(ui::FindControl(view, L"lvReportFigures"));
    cell = ui::CellText(ui::FindControl(view, L"lvReportFigures"), 1, 2);
    activity = ui::GetText(ui::FindControl(view, L"edReportActivity"));
    ::SendMessageW(ui::FindControl(view, L"btnClose"), BM_CLICK, 0, 0);
  }, 200);
  CloseMain();
  EXPECT_EQ(figureRows, 6);  // five categories and their sum
  EXPECT_EQ(cell, FormatSize64(4096));
  EXPECT_NE(activity.find(kHostile), std::wstring::npos);  // plain text here
  EXPECT_FALSE(main_->run().activity);

  // The page is the template with its 26 markers replaced in order: cut the template at
  // its markers and read the values between the pieces.
  const std::wstring page = Utf8ToWide(ReadFile(files_.report));
  // The template is cut at each "%s". Each piece is then found in the page in order, and whatever
  // lies between two pieces is the value put in for that marker.
  std::wstring tmpl = Utf8ToWide(ReadFile(files_.templatePage));
  std::vector<std::wstring> pieces;
  for (size_t from = 0;;) {
    const size_t at = tmpl.find(L"%s", from);
    pieces.push_back(tmpl.substr(from, at == std::wstring::npos ? std::wstring::npos : at - from));
    if (at == std::wstring::npos) break;
    from = at + 2;
  }
  // 27 pieces means 26 markers.
  ASSERT_EQ(pieces.size(), 27u);
  std::vector<std::wstring> values;
  size_t pos = pieces[0].size();
  ASSERT_EQ(page.compare(0, pos, pieces[0]), 0);
  for (size_t i = 1; i < pieces.size(); ++i) {
    // The last piece is anchored at the page's end rather than searched for, so the last value
    // (the activity) runs right up to it.
    const size_t at = i + 1 < pieces.size() ? page.find(pieces[i], pos) : page.size() - pieces[i].size();
    ASSERT_NE(at, std::wstring::npos) << i;
    values.push_back(page.substr(pos, at - pos));
    pos = at + pieces[i].size();
  }
  ASSERT_EQ(values.size(), 26u);
  EXPECT_FALSE(values[0].empty());
  // Value layout, worked for c = 1: [1] = "1" and [2] = 2048 formatted are the cleaned count and
  // size. [13] = "1001" and [14] = 3002048 formatted are the totals with the cleaned figures
  // added.
  for (int c = 1; c <= 5; ++c) {
    EXPECT_EQ(values[2 * c - 1], std::to_wstring(c));
    EXPECT_EQ(values[2 * c], FormatSize64(2048LL * c));
    EXPECT_EQ(values[2 * c + 11], std::to_wstring(1000 * c + c));
    EXPECT_EQ(values[2 * c + 12], FormatSize64(3000000LL * c + 2048LL * c));
  }
  // The sum row covers categories 1 to 5 only: 1+2+3+4+5 = 15 files, and 15000 + 15 = 15015 for
  // the total files.
  EXPECT_EQ(values[11], L"15");
  EXPECT_EQ(values[12], FormatSize64(2048LL * 15));
  EXPECT_EQ(values[23], std::to_wstring(15000 + 15));
  EXPECT_EQ(values[24], FormatSize64(3000000LL * 15 + 2048LL * 15));
  // Angle brackets are escaped, and each activity line ends in "<br>" and CRLF.
  EXPECT_EQ(values[25], L"Deleted C:\\t\\&lt;img src=x onerror=alert(1)&gt;.tmp<br>\r\n");
  EXPECT_EQ(page.find(L"<img src=x"), std::wstring::npos);
  for (const wchar_t* p : kReportPictures) EXPECT_TRUE(Exists(files_.reportImages + p));
}

// Yes opens the view and Save is clicked. The folder picked is a plain file, so saving fails; the
// second question is that failure, after the close confirmation.
TEST_F(ReportOffer, SaveCopiesThePageAndPicturesAndTellsWhenItCannot) {
  main_->AddActivityLine(L"line");
  test::TempDir target;
  test::WriteFile(target / L"file", "x");
  prompts_.AnswerNext(ui::mrYes);
  prompts_.PickNextFolder(target / L"file");  // no folder can be made under a file
  prompts_.AnswerNext(ui::mrOk);
  test::WhenIdle([] { ::SendMessageW(ui::FindControl(test::ActivePopup(), L"btnSave"), BM_CLICK, 0, 0); }, 200);
  CloseMain();
  ASSERT_EQ(prompts_.asked().size(), 2u);
  EXPECT_NE(prompts_.asked()[1].find(L"could not be saved"), std::wstring::npos);
  ASSERT_TRUE(Exists(files_.report));

  // A view built directly from the run state, the report files and a size formatter, outside the
  // close offer.
  TfrmViewReport view;
  ASSERT_TRUE(view.Create(nullptr, main_->run(), files_, [](long long n) { return FormatSize64(n); }));
  prompts_.PickNextFolder(target.path());
  test::WhenIdle([&] { ::SendMessageW(test::Named(view, L"btnSave"), BM_CLICK, 0, 0); }, 200);
  // After the save click, the modal result is expected to be mrOk.
  EXPECT_EQ(view.FlatShowModal(), ui::mrOk);
  WIN32_FIND_DATAW fd;
  HANDLE h = ::FindFirstFileW((target / L"VTL_Report-*").c_str(), &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ::FindClose(h);
  // Saving makes a folder named VTL_Report-something that holds report.htm and an Images folder
  // with every picture.
  const std::wstring saved = target / fd.cFileName;
  EXPECT_EQ(ReadFile(saved + L"\\report.htm"), ReadFile(files_.report));
  for (const wchar_t* p : kReportPictures) EXPECT_TRUE(Exists(saved + L"\\Images\\" + p));
}

}  // namespace
