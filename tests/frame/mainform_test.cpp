/*
 * Drives the main window through its pages. A fixture builds the window with the English language
 * file, with no settings file, and with a recorder feature ahead of the real ones. Tests then
 * click controls by name and check the page, mode, title and visibility. Further cases cover
 * closing (the report question, saved totals, waiting for a background job), session end, the
 * program folders, deferred page building at start, mail link encoding, single instance, the
 * startup log, the scheduler link and hit testing for dragging.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/features.h"
#include "backup/ui/backup_feature.h"
#include "backup/ui/split_feature.h"
#include "cleanup/modes.h"
#include "cleanup/ui/pages.h"
#include "frame/appfolder.h"
#include "frame/language.h"
#include "frame/main/mainform.h"
#include "frame/main/startup.h"
#include "frame/shellutil.h"
#include "frame/ui/background_job.h"
#include "frame/ui/flatform.h"
#include "privacy/ui/pages.h"
#include "support/control_names.h"
#include "support/fixtures.h"
#include "support/scripted_prompts.h"
#include "support/ui_helpers.h"

using namespace vtl;

namespace {

// Each test starts from a fresh window with no settings file, and TearDown deletes the file again,
// so totals saved by one test do not reach the next.
class MainWindow : public ::testing::Test {
protected:
  void SetUp() override {
    Language().LoadFromFile(test::SourcePath(L"installation\\Languages\\english.lng"));
    ::DeleteFileW(Settings::DefaultPath().c_str());
    // A stand-in first in line, so the Next presses are seen and no scan starts.
    main_.AddFeature(std::make_unique<test::NextRecorder>(asked_));
    AddFeatures(main_);
    ASSERT_TRUE(main_.Create());
    main_.ShowCentred(SW_SHOWNOACTIVATE);
  }
  void TearDown() override {
    Language().Unload();
    ::DeleteFileW(Settings::DefaultPath().c_str());
  }
  // BM_CLICK runs the control's own handler, as a mouse click would. A failed ASSERT returns only
  // from this helper, so the calling test carries on after a missing name.
  void Click(const wchar_t* name) {
    HWND wnd = test::Named(main_, name);
    ASSERT_NE(wnd, nullptr) << "no control";
    ::SendMessageW(wnd, BM_CLICK, 0, 0);
  }
  // IsWindowVisible is false when the control or any parent is hidden, so a control on a hidden
  // page reads as not visible.
  bool Visible(const wchar_t* name) { return ::IsWindowVisible(test::Named(main_, name)) != FALSE; }
  std::wstring Msg(const wchar_t* key) { return Language().GetMessage(key); }

  std::vector<test::NextRecorder::Press> asked_;
  TfrmMain main_;
};

}  // namespace

TEST_F(MainWindow, StartsOnTheHubWithNothingChosen) {
  EXPECT_EQ(main_.CurrentPage(), host_page::MainForm);
  EXPECT_EQ(main_.Mode(), mdNone);
  EXPECT_EQ(main_.ActiveTitle(), L"");
  EXPECT_FALSE(Visible(L"btnBack"));
  EXPECT_FALSE(Visible(L"btnNext"));
  // No side bar on the main menu: it is made when a page first shows it.
  EXPECT_EQ(ui::FindControl(main_.hwnd(), L"btnICleanMyComputer"), nullptr);
  EXPECT_EQ(main_.CurrentOptionsPage(), cleanup_page::JunkFiles);
  EXPECT_EQ(ui::GetText(test::Named(main_, L"labCleanOptionsTitleDescription")), Msg(L"sModJunkFiles"));
  RECT rc;
  ::GetClientRect(main_.hwnd(), &rc);
  EXPECT_EQ(rc.right, 721);
  EXPECT_EQ(rc.bottom, 535);
}

TEST_F(MainWindow, JunkFilesWalkThroughAndBackResetsTheMode) {
  Click(L"btnCleanMyComputer");
  EXPECT_EQ(main_.CurrentPage(), host_page::CleanMyComputer);
  EXPECT_EQ(main_.ActiveTitle(), Msg(L"sModCleanMyComputer"));
  EXPECT_TRUE(Visible(L"bvMainCleanMyComputer"));
  EXPECT_TRUE(Visible(L"btnICleanMyComputer"));
  EXPECT_TRUE(Visible(L"btnBack"));
  EXPECT_FALSE(Visible(L"btnNext"));

  Click(L"labJunkFiles");  // the label runs the picture's handler
  EXPECT_EQ(main_.Mode(), mdJunkFiles);
  EXPECT_EQ(main_.CurrentPage(), cleanup_page::Drives);
  EXPECT_EQ(main_.ActiveTitle(), Msg(L"sModJunkFiles"));
  EXPECT_TRUE(Visible(L"btnNext"));

  Click(L"btnNext");
  EXPECT_EQ(main_.CurrentPage(), host_page::CleanOptions);
  EXPECT_EQ(main_.CurrentOptionsPage(), cleanup_page::JunkFiles);

  // Back unwinds one page at a time: options to drives, drives to the hub (which keeps the mode),
  // then the hub to the main menu, which clears the mode to mdNone and hides the side bar.
  Click(L"btnBack");
  EXPECT_EQ(main_.CurrentPage(), cleanup_page::Drives);
  Click(L"btnBack");
  EXPECT_EQ(main_.CurrentPage(), host_page::CleanMyComputer);
  EXPECT_EQ(main_.Mode(), mdJunkFiles);
  Click(L"btnBack");
  EXPECT_EQ(main_.CurrentPage(), host_page::MainForm);
  EXPECT_EQ(main_.Mode(), mdNone);
  EXPECT_FALSE(Visible(L"bvMainCleanMyComputer"));
}

TEST_F(MainWindow, FeatureButtonsSetModeOptionsAndDescriptions) {
  struct Case {
    const wchar_t* button;
    uint8_t mode;
    Page page;
    std::optional<OptionsPage> options;
  };
  // Options is nullopt where a button goes straight to a page of its own, and for those rows
  // CurrentOptionsPage is not checked.
  const Case cases[] = {
      {L"btnLargeFiles", mdLargeFiles, cleanup_page::Drives, cleanup_page::LargeFiles},
      {L"btnOldFiles", mdOldFiles, cleanup_page::Drives, cleanup_page::OldFiles},
      {L"btnDuplicateFiles", mdDuplicateFiles, cleanup_page::Drives, cleanup_page::DuplicatesFiles},
      {L"btnRegistryCleaner", mdRegistryCleaner, host_page::CleanOptions, privacy_page::RegistryOptions},
      {L"btnFolderCleaner", mdFolderCleaner, cleanup_page::FolderCleaner, std::nullopt},
      {L"btnSplitFiles", mdSplitFiles, split_page::SplitFiles, std::nullopt},
      {L"btnBackupRemote", mdBackupRemote, backup_page::BackupSelectFiles, std::nullopt},
  };
  for (const auto& c : cases) {
    main_.FeatureButtonClick(c.button);
    EXPECT_EQ(main_.Mode(), c.mode) << c.button;
    EXPECT_EQ(main_.CurrentPage(), c.page) << c.button;
    if (c.options) {
      EXPECT_EQ(main_.CurrentOptionsPage(), *c.options) << c.button;
    }
  }
  // The description follows the mode: large files take their caption from the language file, while
  // registry cleaning leaves the description empty.
  main_.FeatureButtonClick(L"btnLargeFiles");
  EXPECT_EQ(ui::GetText(test::Named(main_, L"labCleanOptionsTitleDescription")),
            Language().GetText(L"labLargeFilesOptionsDescription", L"Caption"));
  main_.FeatureButtonClick(L"btnRegistryCleaner");
  EXPECT_EQ(ui::GetText(test::Named(main_, L"labCleanOptionsTitleDescription")), L"");
  // A button that leaves the Mode alone.
  main_.FeatureButtonClick(L"btnStartUpManager");
  // Worked: btnRegistryCleaner set mdRegistryCleaner, and btnStartUpManager then changes only the
  // title, so the mode keeps the registry value.
  EXPECT_EQ(main_.Mode(), mdRegistryCleaner);
  EXPECT_EQ(main_.ActiveTitle(), Msg(L"sModStartupManager"));
}

TEST_F(MainWindow, NextStartsTheWorkOfTheFeature) {
  main_.FeatureButtonClick(L"btnBrokenLinks");
  Click(L"btnNext");
  main_.FeatureButtonClick(L"btnEmptyFolders");
  Click(L"btnNext");
  main_.FeatureButtonClick(L"btnOldFiles");
  Click(L"btnNext");  // to the options: no work yet
  Click(L"btnNext");
  using Press = test::NextRecorder::Press;
  // Each press is recorded with the page and mode it came from, including the one that only moved
  // to the options. Old files therefore appear twice: once from Drives and once from CleanOptions.
  EXPECT_EQ(asked_, (std::vector<Press>{{cleanup_page::Drives, mdBrokenLinks},
                                        {cleanup_page::Drives, mdEmptyFolders},
                                        {cleanup_page::Drives, mdOldFiles},
                                        {host_page::CleanOptions, mdOldFiles}}));
  EXPECT_EQ(main_.CurrentPage(), host_page::CleanOptions);
}

TEST_F(MainWindow, StatisticsButtonFollowsTheMode) {
  main_.SetMode(mdEmptyFolders);
  main_.ShowPage(cleanup_page::ScanResults);
  EXPECT_FALSE(Visible(L"btnScanStatictics"));
  main_.SetMode(mdJunkFiles);
  main_.ShowPage(cleanup_page::ScanResults);
  EXPECT_TRUE(Visible(L"btnScanStatictics"));
  EXPECT_EQ(main_.ActiveTitle(), Msg(L"sModJunkFiles"));
  main_.SetMode(mdNone);
  main_.ShowPage(cleanup_page::ScanResults);
  EXPECT_EQ(main_.ActiveTitle(), L"");
}

TEST_F(MainWindow, ClosingAsksForTheReportOnlyAfterSomethingWasDone) {
  test::ScriptedPrompts user;
  int reports = 0;
  main_.SetReportViewer([&] { ++reports; });
  // 3000000000 exceeds 2147483647, the largest 32-bit signed value, so the read-back below shows
  // whether the full number was kept.
  main_.AddCleaned(1, 2, 3000000000LL);
  // The answer is queued before the close because the question is asked during the handling of
  // WM_CLOSE.
  user.AnswerNext(ui::mrYes);
  ::SendMessageW(main_.hwnd(), WM_CLOSE, 0, 0);
  EXPECT_EQ(user.asked(), std::vector<std::wstring>{Msg(L"S_ViewReportConfirm")});
  EXPECT_EQ(reports, 1);
  EXPECT_FALSE(::IsWindow(main_.hwnd()));

  // The totals went to vt.ini as 64-bit numbers and come back at the next start.
  TfrmMain again;
  ASSERT_TRUE(again.Create());
  EXPECT_EQ(again.run().totalBytes[1], 3000000000LL);
  EXPECT_EQ(again.run().totalFiles[1], 2);
  // Only the totals carry over: the per-run count starts at 0 and activity is false, which is why
  // the close below asks nothing.
  EXPECT_EQ(again.run().runFiles[1], 0);
  EXPECT_FALSE(again.run().activity);
  ::SendMessageW(again.hwnd(), WM_CLOSE, 0, 0);  // nothing done: no question
  EXPECT_EQ(user.asked().size(), 1u);
}

// What a running job reports to goes with the window: closing stops the job and waits for
// its end before the window (and the pages its end would touch) is gone.
TEST_F(MainWindow, ClosingStopsRunningWorkAndWaitsForItsEnd) {
  bool ended = false, windowAtEnd = false;
  // The work loops until it is stopped, so it ends only because closing stops it. The end callback
  // records whether the window still existed at that moment.
  ui::BackgroundJob::Start(
      [](const ui::BackgroundJob::Context& job) {
        while (!job.Stopped()) ::Sleep(1);
      },
      [&] {
        ended = true;
        windowAtEnd = ::IsWindow(main_.hwnd()) != FALSE;
      });
  ::SendMessageW(main_.hwnd(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(windowAtEnd);
  EXPECT_FALSE(::IsWindow(main_.hwnd()));
  EXPECT_EQ(ui::BackgroundJob::Running(), 0);
}

TEST_F(MainWindow, BackupGroupButtonEndsABackupOfFoundFiles) {
  main_.ShowPage(cleanup_page::ScanResults);
  const test::NoFiles found;
  ASSERT_TRUE(main_.HandOverFiles(found));
  EXPECT_EQ(main_.CurrentPage(), backup_page::Backup);
  Click(L"btnIBackupData");
  EXPECT_EQ(main_.CurrentPage(), host_page::BackupRestore);
  // The backup's own way in: its selection page, not the found files' options.
  main_.FeatureButtonClick(L"btnBackupLocal");
  EXPECT_EQ(main_.CurrentPage(), backup_page::BackupSelectFiles);
}

TEST_F(MainWindow, TopicButtonsTakeTheirHintFromTheLanguageFile) {
  for (const wchar_t* name : {L"RoundedFlatSpeedButton1", L"RoundedFlatSpeedButton4"}) {
    const ui::Control* c = test::FindNamed(main_.Controls(), name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->hint, Language().GetText(name, L"Hint"));
    // This guards against the fallback: a missing section would make GetText return the name
    // itself, and the first check would then pass anyway.
    EXPECT_NE(c->hint, name);
  }
}

TEST_F(MainWindow, TotalsAreSavedWhenTheSessionEnds) {
  main_.AddCleaned(3, 5, 1234);
  ::SendMessageW(main_.hwnd(), WM_ENDSESSION, FALSE, 0);  // the end was called off
  RunState read;
  read.LoadTotals(main_.settings());
  // A called-off end saves nothing, so the count read back is still 0.
  EXPECT_EQ(read.totalFiles[3], 0);
  ::SendMessageW(main_.hwnd(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  read.LoadTotals(main_.settings());
  EXPECT_EQ(read.totalFiles[3], 5);
  EXPECT_EQ(read.totalBytes[3], 1234);
}

TEST_F(MainWindow, MakesTheProgramFolders) {
  EXPECT_TRUE(test::Exists(AppFolder() + L"Data"));
  EXPECT_TRUE(test::Exists(AppFolder() + L"Temp"));
  // Worked: substr(0, 3) keeps the drive with its backslash, e.g. "C:\". The protected list uses
  // substr(0, 2), e.g. "C:", and adds its own backslash.
  EXPECT_TRUE(test::Exists(AppFolder().substr(0, 3) + L"Vantrel Backups"));
  EXPECT_TRUE(test::Exists(GetWindowsFolder().substr(0, 1) + L":\\Vantrel Recycled"));
  const auto& protectedFolders = main_.ProtectedFolders();
  ASSERT_GE(protectedFolders.size(), 3u);
  EXPECT_EQ(protectedFolders[1], AppFolder().substr(0, 2) + L"\\Vantrel Backups");
  // The recycle store of every drive: a file deleted there could never come back.
  for (const wchar_t* store : {L"C:\\Vantrel Recycled", L"D:\\Vantrel Recycled"})
    EXPECT_NE(std::find(protectedFolders.begin(), protectedFolders.end(), store), protectedFolders.end())
        << store;
}

// The program's own start: the window shows before the features build their pages; they
// build while nothing else waits, or at once when the user turns to one first.
TEST(MainWindowStart, FeaturesBuildWhenIdleOrWhenFirstUsed) {
  Language().LoadFromFile(test::SourcePath(L"installation\\Languages\\english.lng"));
  // Dispatches messages with plain DispatchMessageW for up to 10 seconds of tick count. It returns
  // done() once more at the end, so a condition met on the last pass still counts.
  const auto pumpUntil = [](const std::function<bool()>& done) {
    for (const DWORD until = ::GetTickCount() + 10000; !done() && ::GetTickCount() < until;) {
      MSG msg;
      while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
      ::Sleep(5);
    }
    return done();
  };
  {  // left alone: every feature's pages come while the loop idles
    TfrmMain main;
    AddFeatures(main);
    // After this Create the features' pages are not built yet, as the null lookups show, but the
    // main menu's own label already has its text.
    ASSERT_TRUE(main.Create({}, true));
    main.ShowCentred(SW_SHOWNOACTIVATE);
    EXPECT_EQ(ui::FindControl(main.hwnd(), L"lvScanResults"), nullptr);
    EXPECT_EQ(ui::FindControl(main.hwnd(), L"labJunkFiles"), nullptr);  // another hub
    EXPECT_EQ(ui::GetText(test::Named(main, L"labCleanMyComputer")), L"Clean My Computer");
    // The split files edit box serves as the sign that building has finished, and the later checks
    // rely on it being there.
    EXPECT_TRUE(pumpUntil([&] { return ui::FindControl(main.hwnd(), L"edSplitFilesFileToSplit") != nullptr; }));
    EXPECT_NE(ui::FindControl(main.hwnd(), L"lvScanResults"), nullptr);
    // A hub built late has its texts as one built with the window.
    EXPECT_EQ(ui::GetText(test::Named(main, L"labJunkFiles")), L"Junk Files");
    EXPECT_EQ(ui::GetText(test::Named(main, L"btnJunkFilesDesc")), L"Find and remove temporary and leftover files");
    EXPECT_EQ(main.CurrentPage(), host_page::MainForm);
    ::SendMessageW(main.hwnd(), WM_CLOSE, 0, 0);
  }
  {  // a hub button clicked at once: its click goes through once the pages stand
    TfrmMain main;
    AddFeatures(main);
    ASSERT_TRUE(main.Create({}, true));
    main.ShowCentred(SW_SHOWNOACTIVATE);
    ::SendMessageW(test::Named(main, L"btnCleanMyComputer"), BM_CLICK, 0, 0);
    EXPECT_NE(ui::FindControl(main.hwnd(), L"edSplitFilesFileToSplit"), nullptr);
    EXPECT_TRUE(pumpUntil([&] { return main.CurrentPage() == host_page::CleanMyComputer; }));
    ::SendMessageW(test::Named(main, L"btnJunkFiles"), BM_CLICK, 0, 0);
    EXPECT_EQ(main.CurrentPage(), cleanup_page::Drives);
    EXPECT_EQ(main.Mode(), mdJunkFiles);
    ::SendMessageW(main.hwnd(), WM_CLOSE, 0, 0);
  }
  Language().Unload();
}

TEST(TellAFriend, MessagesArePercentEncoded) {
  // Worked: space becomes %20, "&" %26, CR LF %0D%0A, "=" %3D and "%" %25, while the mailto link's
  // own "?", "=" and "&" stay as they are.
  EXPECT_EQ(TfrmMain::TellAFriendUri(L"Try this & that", L"Line 1\r\nLine 2 = 100%"),
            L"mailto:?subject=Try%20this%20%26%20that&body=Line%201%0D%0ALine%202%20%3D%20100%25");
}

// Every object lives to the end of the test, so the first holds its claim while the others are
// made.
TEST(SingleInstance, OnePerExecutablePathIgnoringCase) {
  SingleInstance first(L"C:\\Apps\\Vantrel\\vtl.exe");
  ASSERT_TRUE(first.IsFirst());
  SingleInstance second(L"c:\\apps\\VANTREL\\VTL.EXE");
  EXPECT_FALSE(second.IsFirst());
  EXPECT_FALSE(second.ActivateFirst());  // the first has no window yet
  SingleInstance elsewhere(L"D:\\Copy\\vtl.exe");
  EXPECT_TRUE(elsewhere.IsFirst());
}

TEST(StartupLog, HoldsTheLinesOfThisStartOnly) {
  test::TempDir dir;
  const std::wstring path = dir / L"log.txt";
  // The old line is gone afterwards, so opening the log starts the file afresh.
  test::WriteFile(path, "[00:00:00]old start\r\n");
  StartupLog log(path);
  // Lines carry the time given, as [HH:MM:SS] with two digits each, e.g. 7, 5, 9 give [07:05:09].
  SYSTEMTIME t{};
  t.wHour = 7;
  t.wMinute = 5;
  t.wSecond = 9;
  log.Add(L"Loading...", t);
  log.Add(L"Loading Main Window...", t);
  EXPECT_EQ(test::ReadFile(path), "[07:05:09]Loading...\r\n[07:05:09]Loading Main Window...\r\n");
}

#include "frame/inifile.h"
#include "frame/main/schedlink.h"

TEST(SchedulerLink, WithoutARunningSchedulerItIsStartedWithShow) {
  test::TempDir dir;
  const std::wstring folder = dir.path() + L"\\";
  IniFile ini(folder + L"vtsched.ini");
  // The handle and Close=true are written first. After the failed open, Close reads false, so the
  // link clears it even when no program could be started.
  ini.WriteInt64(L"General", L"Handle", 12345);
  ini.WriteBool(L"General", L"Close", true);
  // No scheduler of this folder runs, so the stale handle is not used.
  EXPECT_EQ(FindSchedulerProcess(folder), 0u);
  EXPECT_EQ(OpenScheduler(folder), SchedulerLinkResult::StartFailed);  // no program there
  EXPECT_FALSE(ini.ReadBool(L"General", L"Close", true));
}

TEST_F(MainWindow, DraggedByTheBackgroundOnly) {
  // Finds the visible child under a point given in the target's client coordinates and asks it for
  // its hit test. HTTRANSPARENT passes the question on to the main window, as Windows does for
  // see-through children.
  auto hit = [&](HWND target, int x, int y) {
    POINT pt{x, y};
    ::ClientToScreen(target, &pt);
    HWND under = ::ChildWindowFromPointEx(main_.hwnd(), [&] {
      POINT c = pt;
      ::ScreenToClient(main_.hwnd(), &c);
      return c;
    }(), CWP_SKIPINVISIBLE);
    LRESULT r = ::SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    if (r == HTTRANSPARENT) r = ::SendMessageW(main_.hwnd(), WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    return r;
  };
  // The header area answers HTCAPTION, which lets the system drag the window by it, while labels
  // and buttons answer HTCLIENT and so keep their clicks.
  EXPECT_EQ(hit(main_.hwnd(), 200, 20), HTCAPTION);                 // the header picture
  EXPECT_EQ(hit(test::Named(main_, L"labActivePage"), 5, 5), HTCLIENT);          // a label
  EXPECT_EQ(hit(test::Named(main_, L"btnAbout"), 5, 5), HTCLIENT);               // a top button
}
