// Splitting and combining through the real main window's pages, on files made here.
#include <gtest/gtest.h>

#include "app/features.h"
#include "backup/ui/split_feature.h"
#include "frame/language.h"
#include "frame/main/mainform.h"
#include "frame/ui/background_job.h"
#include "frame/ui/listview.h"
#include "support/control_names.h"
#include "support/fake_host.h"
#include "support/fixtures.h"
#include "support/scripted_prompts.h"
#include "support/ui_helpers.h"

using namespace vtl;

namespace {

using test::Exists;
using test::ReadFile;
using test::WriteFile;

// Reads the whole file to measure it, which is fine for the few-kilobyte files here.
size_t SizeOf(const std::wstring& path) { return ReadFile(path).size(); }

class SplitPages : public ::testing::Test {
protected:
  // The split table's rows are kept aside and deleted, so each test sees only the rows it makes.
  void SetUp() override {
    Language().LoadFromFile(test::SourcePath(L"installation\\Languages\\english.lng"));
    AddFeatures(main_);
    ASSERT_TRUE(main_.Create());
    main_.CreateSharedDialogs();
    split_ = main_.FeatureOf<SplitFeature>();
    saved_ = Table().ReadAll();
    for (const Record& r : saved_) Table().Delete(r.RowId);
  }
  void TearDown() override {
    test::CancelWhenIdle();
    for (const Record& r : Table().ReadAll()) Table().Delete(r.RowId);
    // Each saved record is appended again with RowId zeroed, because SetUp deleted the original
    // rows.
    for (Record r : saved_) {
      r.RowId = 0;
      Table().Append(r);
    }
    Language().Unload();
  }
  vtl::Table& Table() { return main_.tables().Split(); }
  void Type(const wchar_t* control, const std::wstring& text) { ui::SetText(test::Named(main_, control), text); }
  // unit is an index into cmbSplitFilesSizeUM. The tests use 0 for bytes and 1 for KB, so "2" with
  // unit 1 gives 2048-byte volumes.
  void SplitThroughThePage(const std::wstring& source, const std::wstring& dest, const std::wstring& size,
                           int unit) {
    main_.FeatureButtonClick(L"btnSplitFiles");
    Type(L"edSplitFilesFileToSplit", source);
    Type(L"edSplitFilesDestination", dest);
    Type(L"edSplitFilesVolumeSize", size);
    ::SendMessageW(test::Named(main_, L"cmbSplitFilesSizeUM"), CB_SETCURSEL, unit, 0);
    Click(L"btnSplitFilesSplit");
  }
  // Presses the button and lets what it started run to its end.
  void Click(const wchar_t* button) {
    ::SendMessageW(test::Named(main_, button), BM_CLICK, 0, 0);
    // The split or combine runs as a background job; waiting for all jobs lets the checks see
    // finished files, table rows and prompts.
    ui::BackgroundJob::WaitForAll();
  }

  TfrmMain main_;
  SplitFeature* split_ = nullptr;
  std::vector<Record> saved_;
  test::TempDir dir_;
  test::ScriptedPrompts prompts_;
};

// 5000 bytes in 2048-byte volumes: 2016 data bytes in a.spl, 2048 in a.001, and 5000 - 2016 - 2048
// = 936 in a.002. a.spl is named from the text before the file name's first dot.
TEST_F(SplitPages, SplitDeletesTheSourceOnlyAfterEveryVolumeWasWritten) {
  const std::string data = test::RandomBytes(5000, 4);
  WriteFile(dir_ / L"a.txt.old.txt", data);
  test::MakeDirs(dir_ / L"out");
  ::SendMessageW(test::Named(main_, L"chkSplitFilesDeleteFile"), BM_SETCHECK, BST_CHECKED, 0);
  SplitThroughThePage(dir_ / L"a.txt.old.txt", dir_ / L"out", L"2", 1);  // 2 KB
  EXPECT_EQ(main_.Mode(), mdSplitFiles);
  EXPECT_EQ(main_.CurrentPage(), split_page::SplitFiles);
  EXPECT_FALSE(Exists(dir_ / L"a.txt.old.txt"));
  EXPECT_EQ(SizeOf(dir_ / L"out\\a.spl"), 2048u);
  EXPECT_EQ(SizeOf(dir_ / L"out\\a.001"), 2048u);
  EXPECT_EQ(SizeOf(dir_ / L"out\\a.002"), 5000u + 32 - 4096);
  const auto rows = Table().ReadAll();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Get(L"OriginalFileName"), dir_ / L"a.txt.old.txt");
  EXPECT_EQ(rows[0].Get(L"NewFileName"), dir_ / L"out\\a.spl");
  SYSTEMTIME today;
  ::GetLocalTime(&today);
  const auto date = rows[0].GetDateTime(L"Date");
  ASSERT_TRUE(date);
  EXPECT_EQ(date->wDay, today.wDay);
  // All three time fields summing to zero means the recorded date carries no time of day.
  EXPECT_EQ(date->wHour + date->wMinute + date->wSecond, 0);

  // A split that fails keeps the source even with the box ticked, and records nothing.
  WriteFile(dir_ / L"b.bin", data);
  // A folder holding the name b.001 makes creating that volume fail.
  test::MakeDirs(dir_ / L"out\\b.001");  // volume 2 cannot be made
  prompts_.AnswerNext(ui::mrOk);
  SplitThroughThePage(dir_ / L"b.bin", dir_ / L"out", L"2", 1);
  ASSERT_EQ(prompts_.asked().size(), 1u);
  EXPECT_NE(prompts_.asked()[0].find(L"could not be written"), std::wstring::npos);
  EXPECT_EQ(ReadFile(dir_ / L"b.bin"), data);
  EXPECT_FALSE(Exists(dir_ / L"out\\b.spl"));
  // Still only the row from the first, successful split.
  EXPECT_EQ(Table().ReadAll().size(), 1u);

  // A size not above the header is refused before anything is written.
  prompts_.AnswerNext(ui::mrOk);
  // 32 with unit 0 is 32 bytes, no room beyond the header. The out2 folder not existing afterwards
  // shows not even the destination was made.
  SplitThroughThePage(dir_ / L"b.bin", dir_ / L"out2", L"32", 0);
  EXPECT_NE(prompts_.asked().back().find(L"32-byte header"), std::wstring::npos);
  EXPECT_FALSE(Exists(dir_ / L"out2"));
}

// Only messages land in asked(); answered inputs do not. Volume 1 keeps the page's 1000 bytes (968
// of data); later volumes take 500. 2000 - 968 - 500 - 500 leaves 32 bytes for v.003.
TEST_F(SplitPages, VariableSizeAsksBeforeEachVolumeAndAgainWhenRefused) {
  WriteFile(dir_ / L"v.bin", test::RandomBytes(2000, 8));
  ::SendMessageW(test::Named(main_, L"chkVariableSize"), BM_SETCHECK, BST_CHECKED, 0);
  prompts_.AnswerNextInput(L"32");  // volume 1: no room for data
  prompts_.AnswerNext(ui::mrOk);
  prompts_.AnswerNextInput(L"100");
  prompts_.AnswerNextInput(L"500");  // volume 2
  prompts_.AnswerNextInput(std::nullopt);  // volume 3: cancelled, the size stays
  prompts_.AnswerNextInput(L"many");  // volume 4: not a number is said, and asked again
  prompts_.AnswerNext(ui::mrOk);
  prompts_.AnswerNextInput(std::nullopt);  // cancelled: the size stays
  SplitThroughThePage(dir_ / L"v.bin", dir_.path(), L"1000", 0);
  EXPECT_EQ(SizeOf(dir_ / L"v.spl"), 1000u);
  EXPECT_EQ(SizeOf(dir_ / L"v.001"), 500u);
  EXPECT_EQ(SizeOf(dir_ / L"v.002"), 500u);
  EXPECT_EQ(SizeOf(dir_ / L"v.003"), 2000u - 968 - 1000);
  ASSERT_EQ(prompts_.asked().size(), 2u);
  EXPECT_NE(prompts_.asked()[1].find(L"'many'"), std::wstring::npos);
}

TEST_F(SplitPages, AVolumeSizeThatIsNoWholeNumberIsRefusedByWhatWasTyped) {
  WriteFile(dir_ / L"s.bin", test::RandomBytes(3000, 5));
  test::MakeDirs(dir_ / L"first");
  // Leaves a 1 KB size behind, so a refusal below cannot come from reusing it.
  SplitThroughThePage(dir_ / L"s.bin", dir_ / L"first", L"1", 1);  // a size the next must not reuse
  ASSERT_TRUE(Exists(dir_ / L"first\\s.002"));
  struct Case { const wchar_t* typed; const wchar_t* said; };
  const Case cases[] = {
      {L"1e6", L"'1e6' is not a whole number"},
      {L"-5", L"32-byte header"},
      {L"abc", L"'abc' is not a whole number"},
      {L"", L"'' is not a whole number"},
      {L"2.5", L"'2.5' is not a whole number"},
  };
  for (const Case& c : cases) {
    prompts_.AnswerNext(ui::mrOk);
    SplitThroughThePage(dir_ / L"s.bin", dir_ / L"again", c.typed, 0);
    // The typed text's length is streamed, because an empty entry would print as nothing.
    EXPECT_NE(prompts_.asked().back().find(c.said), std::wstring::npos) << std::wstring(c.typed).size();
    EXPECT_FALSE(Exists(dir_ / L"again")) << "nothing is written";
  }
  // Only the first split was recorded; none of the refused ones added a row.
  EXPECT_EQ(Table().ReadAll().size(), 1u);
}

TEST_F(SplitPages, CombineThroughTheListAndForgetARow) {
  const std::string first = test::RandomBytes(3000, 1), second = test::RandomBytes(1500, 2);
  WriteFile(dir_ / L"one.bin", first);
  WriteFile(dir_ / L"two.bin", second);
  test::MakeDirs(dir_ / L"vol");
  SplitThroughThePage(dir_ / L"one.bin", dir_ / L"vol", L"1", 1);
  SplitThroughThePage(dir_ / L"two.bin", dir_ / L"vol", L"1", 1);
  test::MakeDirs(dir_ / L"back");

  main_.FeatureButtonClick(L"btnCombineFiles");
  EXPECT_EQ(main_.CurrentPage(), split_page::UnsplitFiles);
  // Columns in the checks below: 0 is the original file name, 1 its folder with a trailing
  // backslash, 3 the first volume.
  HWND list = split_->CombineList();
  ASSERT_EQ(ui::RowCount(list), 2);
  EXPECT_EQ(ui::CellText(list, 0, 0), L"one.bin");
  EXPECT_EQ(ui::CellText(list, 0, 1), dir_.path() + L"\\");
  // Selecting a row fills the destination with the original file's folder.
  ui::SelectRow(list, 0);
  EXPECT_EQ(ui::GetText(test::Named(main_, L"edUnsplitFilesDestination")), dir_.path() + L"\\");

  Type(L"edUnsplitFilesDestination", dir_ / L"back");
  prompts_.AnswerNext(ui::mrOk);
  Click(L"btnUnsplitFilesCombine");
  EXPECT_EQ(prompts_.asked().back(), Language().GetMessage(L"CombineUnSplitFileOK"));
  EXPECT_TRUE(ReadFile(dir_ / L"back\\one.bin") == first);

  // Onto a file that exists: asked first; No leaves it alone and says nothing more.
  WriteFile(dir_ / L"back\\one.bin", "mine");
  // No to the overwrite question. That question is the last thing asked, so no result message
  // follows it.
  prompts_.AnswerNext(ui::mrNo);
  Click(L"btnUnsplitFilesCombine");
  EXPECT_EQ(ReadFile(dir_ / L"back\\one.bin"), "mine");
  EXPECT_NE(prompts_.asked().back().find(L"already exists"), std::wstring::npos);

  // A missing middle volume: the failure is told and no output is left.
  ui::SelectRow(list, 1);
  Type(L"edUnsplitFilesDestination", dir_ / L"back");
  ::DeleteFileW((dir_ / L"vol\\two.001").c_str());
  prompts_.AnswerNext(ui::mrOk);
  Click(L"btnUnsplitFilesCombine");
  // The failure message names the missing volume file.
  EXPECT_NE(prompts_.asked().back().find(L"two.001"), std::wstring::npos);
  EXPECT_FALSE(Exists(dir_ / L"back\\two.bin"));

  // Forgetting the first row removes exactly its record; then the other one is still
  // the one forgotten next, though its place in the table moved.
  ui::SelectRow(list, 0);
  prompts_.AnswerNext(ui::mrOk);
  Click(L"btnUnsplitFilesDelete");
  EXPECT_EQ(prompts_.asked().back(), Language().GetMessage(L"RemoveUnSplitFileOK"));
  ASSERT_EQ(ui::RowCount(list), 1);
  auto rows = Table().ReadAll();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Get(L"OriginalFileName"), dir_ / L"two.bin");
  EXPECT_TRUE(Exists(dir_ / L"vol\\one.spl"));  // the volumes stay
  ui::SelectRow(list, 0);
  prompts_.AnswerNext(ui::mrOk);
  Click(L"btnUnsplitFilesDelete");
  EXPECT_TRUE(Table().ReadAll().empty());
  EXPECT_EQ(ui::RowCount(list), 0);
}

}  // namespace

// Two splits of one file, to p and q, share column 0 and differ in column 3. Re-splitting onto p's
// volumes (Yes to overwrite) puts p's row after q's, so the old p row was replaced, not kept
// beside the new one.
TEST_F(SplitPages, SplitsOfOneFileAreToldApartAndASplitOntoTheSameVolumesReplacesItsRow) {
  WriteFile(dir_ / L"same.bin", test::RandomBytes(2500, 6));
  for (const wchar_t* d : {L"p", L"q"}) test::MakeDirs(dir_ / d);
  SplitThroughThePage(dir_ / L"same.bin", dir_ / L"p", L"1", 1);
  SplitThroughThePage(dir_ / L"same.bin", dir_ / L"q", L"1", 1);
  prompts_.AnswerNext(ui::mrYes);  // over the first one's volumes
  SplitThroughThePage(dir_ / L"same.bin", dir_ / L"p", L"2", 1);
  main_.FeatureButtonClick(L"btnCombineFiles");
  HWND list = split_->CombineList();
  ASSERT_EQ(ui::RowCount(list), 2);
  EXPECT_EQ(ui::CellText(list, 0, 3), dir_ / L"q\\same.spl");
  EXPECT_EQ(ui::CellText(list, 1, 3), dir_ / L"p\\same.spl");
  EXPECT_EQ(ui::CellText(list, 0, 0), ui::CellText(list, 1, 0));
}

// The feature needs nothing of the main window but its host: built on a stand-in, it
// splits through its page and registers the split in the host's tables, and the combine
// list shows it.
TEST(SplitFeatureAlone, SplitsAndListsOnAHostThatIsNoMainWindow) {
  // The feature is built on FakeHost rather than TfrmMain, with its controls reached through the
  // host's control set.
  Language().LoadFromFile(test::SourcePath(L"installation\\Languages\\english.lng"));
  test::TempDir dir;
  test::MakeDirs(dir / L"host");
  test::MakeDirs(dir / L"out");
  const std::string data = test::RandomBytes(5000, 9);
  WriteFile(dir / L"big.bin", data);
  {
    test::FakeHost host(dir / L"host");
    SplitFeature split;
    split.Build(host);
    host.SetMode(mdSplitFiles);
    const ui::ControlSet& c = host.Controls();
    ui::SetText(test::Named(c, L"edSplitFilesFileToSplit"), dir / L"big.bin");
    ui::SetText(test::Named(c, L"edSplitFilesDestination"), dir / L"out");
    ui::SetText(test::Named(c, L"edSplitFilesVolumeSize"), L"2");
    ::SendMessageW(test::Named(c, L"cmbSplitFilesSizeUM"), CB_SETCURSEL, 1, 0);  // KB
    // From here on any question fails the test, so the split must finish without asking one.
    test::ScriptedPrompts prompts;
    ::SendMessageW(test::Named(c, L"btnSplitFilesSplit"), BM_CLICK, 0, 0);
    ui::BackgroundJob::WaitForAll();
    EXPECT_EQ(SizeOf(dir / L"out\\big.001"), 2048u);
    EXPECT_EQ(test::ReadFile(dir / L"big.bin"), data);  // kept: deleting it was not asked
    const auto rows = host.Tables().Split().ReadAll();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Get(L"NewFileName"), dir / L"out\\big.spl");

    // Choosing the combine feature fills the combine list from the host's split table.
    split.FeatureChosen(L"btnCombineFiles");
    ASSERT_EQ(ui::RowCount(split.CombineList()), 1);
    EXPECT_EQ(ui::CellText(split.CombineList(), 0, 3), dir / L"out\\big.spl");
  }
  Language().Unload();
}
