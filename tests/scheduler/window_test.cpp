// The scheduler window driven for real: moving settings between the window and the five
// functions, OK and Cancel, enabling with the logon entry, the tray, and the run frame.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <atomic>

#include "frame/language.h"
#include "frame/strings.h"
#include "frame/ui/background_job.h"
#include "frame/ui/controls.h"
#include "frame/ui/listview.h"
#include "frame/win/handles.h"
#include "scheduler/params.h"
#include "scheduler/ui/schedmain.h"
#include "support/control_names.h"
#include "support/fixtures.h"
#include "support/scripted_prompts.h"
#include "support/ui_helpers.h"

using namespace vtl;
using namespace vtl::test;

namespace {

// Each test gets its own temporary vtsched.ini and starts with no logon entry; whatever entry the
// user had is saved in SetUp and put back in TearDown, so enabling the scheduler in a test leaves
// the registry as it was found.
class SchedWindow : public testing::Test {
protected:
  void SetUp() override {
    // The English strings are loaded first, so the function names and log text the assertions look
    // for ("Junk Files", "Folder Cleaner: 1 files") match.
    Language().LoadFromFile(SourcePath(L"installation\\Languages\\english.lng"));
    // The entry is saved before it is deleted, so ReadLogonEntry() checks in a test see only what
    // the window wrote.
    logonBefore_ = ReadLogonEntry();
    DeleteLogonEntry();
  }
  void TearDown() override {
    // The window is destroyed before the entry is cleaned up, so the entry left behind is the one
    // saved in SetUp.
    win_.reset();
    DeleteLogonEntry();
    if (!logonBefore_.empty()) WriteLogonEntry(logonBefore_);
  }
  // A window on a settings file the test wrote, hidden as after "/hide".
  TfrmSchedulerMain& Open(const std::string& ini, SchedStartOptions options = {true, false, true}) {
    // The settings text must be on disk before the window is built, because the window reads the
    // file when it is created.
    WriteFile(dir_ / L"vtsched.ini", ini);
    // The program path given here is the one the logon entry quotes: enabling writes
    // "\"C:\\App\\vtlsched.exe\" /startup".
    win_ = std::make_unique<TfrmSchedulerMain>(dir_ / L"vtsched.ini", L"C:\\App\\vtlsched.exe");
    EXPECT_TRUE(win_->Create(options));
    return *win_;
  }
  HWND Ctl(const wchar_t* name) { return test::Named(*win_, name); }
  // Clicks a control, and waits for a run it started (runs go on a worker).
  void Click(const wchar_t* name) {
    // Clicks go straight to the control's onClick handler, not through window messages.
    ui::Control* c = test::FindNamed(win_->controls(), name);
    ASSERT_NE(c, nullptr);
    c->onClick();
    // WaitForAll blocks until every background job has ended, so checks after a click see a
    // finished run, its log entry included.
    ui::BackgroundJob::WaitForAll();
  }
  // A fresh reader on the same path each time, so checks see what is on disk rather than the
  // window's copy in memory.
  SchedSettings File() const { return SchedSettings(dir_ / L"vtsched.ini"); }

  TempDir dir_;
  std::unique_ptr<TfrmSchedulerMain> win_;
  std::wstring logonBefore_;
};

TEST_F(SchedWindow, StartsHiddenWithTheStoredStateAndItsHandleInTheFile) {
  // Section5 is function 4 (sections count from 1, Func from 0): Time2=7 arrives as hours 7, while
  // General Enabled=0 keeps the scheduler and its timer off.
  auto& w = Open("[General]\r\nEnabled=0\r\n[Section5]\r\nEnabled=1\r\nIntervals=2\r\nTime2=7\r\n");
  EXPECT_FALSE(::IsWindowVisible(w.hwnd()));
  EXPECT_FALSE(w.SchedulerEnabled());
  EXPECT_FALSE(w.TimerRunning());
  EXPECT_EQ(ReadLogonEntry(), L"") << "the start does not touch the registry";
  // The file holds the window's HWND as an integer; SaveAtExit sets it back to 0.
  EXPECT_EQ(File().Handle(), static_cast<long long>(reinterpret_cast<intptr_t>(w.hwnd())));
  EXPECT_EQ(w.Func(4).hours, 7);
  EXPECT_EQ(w.Func(4).name, L"Junk Files");
  EXPECT_TRUE(w.Tray().Visible());
  EXPECT_FALSE(w.Tray().ShowsEnabled());
  // Explorer started anew: the icon is put back.
  ::SendMessageW(w.hwnd(), TrayIcon::TaskbarCreatedMessage(), 0, 0);
  EXPECT_TRUE(w.Tray().Visible());
  // The main program's message opens the window.
  EXPECT_EQ(::SendMessageW(w.hwnd(), kSchedOpenMessage, 0, 0), 1);
  EXPECT_TRUE(::IsWindowVisible(w.hwnd()));
  EXPECT_EQ(::SendMessageW(w.hwnd(), kSchedPresenceMessage, 0, 0), kSchedPresenceAnswer);
  w.SaveAtExit();
  EXPECT_EQ(File().Handle(), 0);
}

TEST_F(SchedWindow, PutsEachFunctionIntoTheWindowAndTakesItBack) {
  // Section1 and Section2 hold too few flags, and Section3's list has an empty entry and no final
  // bar; the pages fill in the missing flags as true and rewrite the list as
  // "C:\\Temp|D:\\Cache|".
  auto& w = Open(
      "[Section1]\r\nParameters=1|0|\r\n[Section2]\r\nParameters=0|1|\r\n"
      "[Section3]\r\nEnabled=1\r\nIntervals=3\r\nTime3=4\r\nHour=22\r\nMin=15\r\n"
      "Parameters=C:\\Temp||D:\\Cache\r\n[Section4]\r\nIntervals=7\r\nMB=150\r\n");
  w.mnConfigClick();
  w.btnFunctionClick(sfFolders);
  EXPECT_TRUE(ui::IsChecked(Ctl(L"chkEnabled")));
  EXPECT_TRUE(ui::IsChecked(Ctl(L"radEvery3")));
  EXPECT_EQ(ui::GetText(Ctl(L"edTime3")), L"4");
  EXPECT_EQ(ui::GetText(Ctl(L"edHour")), L"22");
  EXPECT_EQ(ui::RowCount(Ctl(L"FoldersTree")), 2) << "the empty entry is no row";
  EXPECT_EQ(w.PageParameters(sfFolders), L"C:\\Temp|D:\\Cache|");
  w.btnFunctionClick(sfLaunch);
  EXPECT_TRUE(ui::IsChecked(Ctl(L"radEvery7")));
  EXPECT_EQ(ui::GetText(Ctl(L"edMB")), L"150");
  w.btnFunctionClick(sfRegistry);
  EXPECT_EQ(w.PageParameters(sfRegistry), L"1|0|1|");  // the missing third flag is true
  w.btnFunctionClick(sfPrivacy);
  EXPECT_EQ(w.PageParameters(sfPrivacy), L"0|1|1|1|1|1|1|1|1|");

  // Edits: no option, out-of-range numbers, a decimal value.
  for (const wchar_t* r : {L"radEvery1", L"radEvery2", L"radEvery3", L"radEvery4", L"radEvery5",
                           L"radEvery6", L"radEvery7", L"radEvery8"})
    ui::SetChecked(Ctl(r), false);
  // With no interval option checked, 250 minutes, 12.9 hours and unreadable date text, switching
  // to another function takes the page back: kind 0, 250 comes back as 100, 12.9 as 12, and the
  // date unchanged.
  ui::SetText(Ctl(L"edTime1"), L"250");
  ui::SetText(Ctl(L"edTime2"), L"12.9");
  ui::SetText(Ctl(L"edDate"), L"not a date");
  // The date is read before the edits so the check can show the unreadable text changed nothing.
  const DateTime onDate = w.Func(sfPrivacy).onDate;
  w.btnFunctionClick(sfJunk);
  const TSchedFunc& p = w.Func(sfPrivacy);
  EXPECT_EQ(p.intervalKind, 0) << "no option checked is kind 0";
  EXPECT_EQ(p.minutes, 100);
  EXPECT_EQ(p.hours, 12);
  EXPECT_EQ(p.onDate, onDate) << "an unreadable date leaves the date alone";
  EXPECT_EQ(p.parameters, L"0|1|1|1|1|1|1|1|1|");
}

TEST_F(SchedWindow, ListEditsSurviveSwitchingAndCancelDiscardsThem) {
  // The scripted prompts answer the folder picker, so btnAddFolder adds D:\Cache without a dialog.
  ScriptedPrompts prompts;
  auto& w = Open("[General]\r\nEnabled=0\r\n[Section3]\r\nParameters=C:\\Temp|\r\n");
  w.mnConfigClick();
  w.btnFunctionClick(sfFolders);
  prompts.PickNextFolder(L"D:\\Cache");
  Click(L"btnAddFolder");
  // Switching away and back shows the page keeps an added folder between switches.
  w.btnFunctionClick(sfJunk);
  w.btnFunctionClick(sfFolders);
  EXPECT_EQ(w.PageParameters(sfFolders), L"C:\\Temp|D:\\Cache|");
  ui::SelectRow(Ctl(L"FoldersTree"), 0);
  Click(L"btnDeleteFolder");
  EXPECT_EQ(w.PageParameters(sfFolders), L"D:\\Cache|");
  // Cancel hides the window and drops both edits: memory and file keep "C:\\Temp|".
  Click(L"btnCancel");
  EXPECT_FALSE(::IsWindowVisible(w.hwnd()));
  EXPECT_EQ(w.Result(), TfrmSchedulerMain::ResultMark::Cancel);
  EXPECT_EQ(w.Func(sfFolders).parameters, L"C:\\Temp|");
  EXPECT_EQ(File().ReadFunc(sfFolders).parameters, L"C:\\Temp|") << "Cancel writes nothing";
  EXPECT_FALSE(w.SchedulerEnabled());
}

TEST_F(SchedWindow, OkWritesEverySectionAndEnablesTheSchedulerOnlyForAnEnabledFunction) {
  auto& w = Open("[General]\r\nEnabled=0\r\n");
  w.mnConfigClick();
  // With every function disabled, OK writes the sections but neither enables the scheduler nor
  // writes a logon entry.
  Click(L"btnOK");
  EXPECT_FALSE(w.SchedulerEnabled()) << "every function disabled: the state stays";
  EXPECT_EQ(ReadLogonEntry(), L"");

  w.mnConfigClick();
  w.btnFunctionClick(sfLaunch);
  ui::SetChecked(Ctl(L"chkEnabled"), true);
  ui::SetChecked(Ctl(L"radEvery2"), true);
  ui::SetText(Ctl(L"edTime2"), L"36");
  // Now the Launch function is enabled with kind 2 and 36 hours, so OK enables the scheduler,
  // starts the timer and writes the entry.
  Click(L"btnOK");
  EXPECT_EQ(w.Result(), TfrmSchedulerMain::ResultMark::Ok);
  EXPECT_TRUE(w.SchedulerEnabled());
  EXPECT_TRUE(w.TimerRunning());
  EXPECT_EQ(ReadLogonEntry(), L"\"C:\\App\\vtlsched.exe\" /startup");
  const TSchedFunc stored = File().ReadFunc(sfLaunch);
  EXPECT_TRUE(stored.enabled);
  EXPECT_EQ(stored.intervalKind, 2);
  EXPECT_EQ(stored.hours, 36);

  // The menu's toggle turns it all off again, registry included.
  w.mnEnabledClick();
  EXPECT_FALSE(w.SchedulerEnabled());
  EXPECT_FALSE(w.TimerRunning());
  EXPECT_EQ(ReadLogonEntry(), L"");
}

TEST_F(SchedWindow, TheStartupPassRunsEnabledKindSixFunctionsEvenWhenDisabled) {
  std::vector<int> ran;
  WriteFile(dir_ / L"vtsched.ini",
            "[General]\r\nEnabled=0\r\n[Section2]\r\nEnabled=1\r\nIntervals=6\r\n"
            "[Section4]\r\nEnabled=1\r\nIntervals=6\r\nParameters=C:\\x.exe|\r\n"
            "[Section5]\r\nEnabled=0\r\nIntervals=6\r\n");
  // The runners are replaced before Create through a window made by hand.
  win_ = std::make_unique<TfrmSchedulerMain>(dir_ / L"vtsched.ini", L"C:\\App\\vtlsched.exe");
  // runOverride is set before Create, so the start-up pass calls this lambda instead of the real
  // runners.
  win_->runOverride = [&](int i, const std::wstring&) {
    ran.push_back(i);
    return RunReport{};
  };
  ASSERT_TRUE(win_->Create({true, false, true}));
  ui::BackgroundJob::WaitForAll();
  // Section2 and Section4 are functions 1 and 3, enabled with Intervals=6, and run although
  // General Enabled=0; Section5 (function 4) is disabled and does not.
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
  EXPECT_EQ(win_->Func(3).lastRun, 0) << "a start-up run keeps the last run";
}

TEST_F(SchedWindow, TheRunFrameChecksNothingDuringARunLogsEachRunAndSurvivesAFailingRunner) {
  auto& w = Open("[Section3]\r\nEnabled=1\r\nIntervals=1\r\nTime1=1\r\n");
  // The run waits on its worker until the test lets it end.
  win::KernelHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::atomic<int> calls = 0;
  w.runOverride = [&](int i, const std::wstring& params) {
    ++calls;
    ::WaitForSingleObject(release.get(), INFINITE);
    RunReport r;
    r.function = i;
    r.files = 1;
    r.removed.push_back(params);
    return r;
  };
  // Function 3 has kind 1 with a one-minute period and lastRun 0, so this first check starts it
  // and writes lastRun to the file before the run ends.
  w.TimerTimer();  // never ran: due at the first check
  EXPECT_TRUE(w.Busy());
  EXPECT_FALSE(::IsWindowEnabled(w.hwnd()));
  EXPECT_GT(w.Func(sfFolders).lastRun, 0);
  EXPECT_EQ(File().ReadFunc(sfFolders).lastRun, w.Func(sfFolders).lastRun) << "kept at once";
  // A check during the run starts nothing and marks nothing, even for a function due again.
  w.Func(sfFolders).lastRun = 0;
  w.TimerTimer();
  EXPECT_EQ(w.Func(sfFolders).lastRun, 0);
  ::SetEvent(release.get());
  ui::BackgroundJob::WaitForAll();
  EXPECT_EQ(calls.load(), 1);
  EXPECT_FALSE(w.Busy());
  EXPECT_TRUE(::IsWindowEnabled(w.hwnd()));
  // lastRun is still 0 from above, so the first check after the run starts it again (calls 2); the
  // next check finds the new lastRun less than a minute old.
  w.TimerTimer();  // the first check after the run: it is due again
  ui::BackgroundJob::WaitForAll();
  EXPECT_EQ(calls.load(), 2);
  w.TimerTimer();  // the period has not passed
  ui::BackgroundJob::WaitForAll();
  EXPECT_EQ(calls.load(), 2);
  const std::string log = ReadFile(w.Log().Path());
  EXPECT_NE(log.find("Folder Cleaner: 1 files"), std::string::npos) << log;

  // A runner that throws: the window must come back enabled and the run be logged with 0 files and
  // the error text.
  w.runOverride = [&](int, const std::wstring&) -> RunReport { throw std::runtime_error("boom"); };
  w.RunFunction(sfFolders, L"");
  ui::BackgroundJob::WaitForAll();
  EXPECT_FALSE(w.Busy());
  EXPECT_TRUE(::IsWindowEnabled(w.hwnd()));
  // The failed run is logged as one that did not finish, never as a clean run.
  const std::string failed = ReadFile(w.Log().Path()).substr(log.size());
  EXPECT_NE(failed.find("Folder Cleaner: 0 files"), std::string::npos) << failed;
  EXPECT_NE(failed.find("note: the run ended early after an error: boom"), std::string::npos) << failed;
  ::DeleteFileW(w.Log().Path().c_str());
}

// Runs asked for while one goes on follow it in the order asked, each logged.
TEST_F(SchedWindow, RunsAskedForDuringARunFollowItInOrder) {
  auto& w = Open("[General]\r\nEnabled=0\r\n");
  win::KernelHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::vector<int> ran;  // written by one worker at a time, read after the last
  w.runOverride = [&](int i, const std::wstring&) {
    ::WaitForSingleObject(release.get(), INFINITE);
    ran.push_back(i);
    return RunReport{};
  };
  // Three runs are asked for while the first is held, so the second and third must wait in order;
  // RunsDone stays 0 until the event is set.
  w.RunFunction(sfLaunch, L"");
  w.RunFunction(sfRegistry, L"");
  w.RunFunction(sfJunk, L"");
  EXPECT_TRUE(w.Busy());
  EXPECT_EQ(w.RunsDone(), 0);
  ::SetEvent(release.get());
  ui::BackgroundJob::WaitForAll();
  EXPECT_EQ(ran, (std::vector<int>{sfLaunch, sfRegistry, sfJunk}));
  EXPECT_EQ(w.RunsDone(), 3);
  EXPECT_FALSE(w.Busy());
  EXPECT_TRUE(::IsWindowEnabled(w.hwnd()));
  ::DeleteFileW(w.Log().Path().c_str());
}

// Run Now passes the list the page shows, including the file just added, not the stored list, and
// a manual run leaves lastRun at 0.
TEST_F(SchedWindow, RunNowUsesWhatTheWindowShowsAndKeepsTheLastRun) {
  auto& w = Open("[Section4]\r\nParameters=C:\\old.exe|\r\n");
  std::wstring got;
  w.runOverride = [&](int, const std::wstring& params) {
    got = params;
    return RunReport{};
  };
  w.mnConfigClick();
  w.btnFunctionClick(sfLaunch);
  ScriptedPrompts prompts;
  WriteFile(dir_ / L"new.exe", "MZ");
  prompts.PickNextFiles({dir_ / L"new.exe"});
  Click(L"btnAddLaunch");
  Click(L"btnRunNow");
  EXPECT_EQ(got, L"C:\\old.exe|" + (dir_ / L"new.exe") + L"|");
  EXPECT_EQ(w.Func(sfLaunch).lastRun, 0);
  ::DeleteFileW(w.Log().Path().c_str());
}

TEST_F(SchedWindow, ClosingHidesUnlessTheProgramIsEnding) {
  // With HideTrayIcon=1 the icon shows only while the window does; WM_CLOSE hides both without
  // asking the program to exit.
  auto& w = Open("[General]\r\nHideTrayIcon=1\r\n");
  EXPECT_FALSE(w.Tray().Visible()) << "hidden icon and hidden window";
  w.mnConfigClick();
  EXPECT_TRUE(w.Tray().Visible()) << "the icon shows while the window does";
  ::SendMessageW(w.hwnd(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(::IsWindowVisible(w.hwnd()));
  EXPECT_FALSE(w.ExitRequested());
  EXPECT_FALSE(w.Tray().Visible());
  w.HideTrayIcon1Click();
  EXPECT_TRUE(w.Tray().Visible());
  // Ending the session answers 1 and marks the exit, unlike WM_CLOSE.
  EXPECT_EQ(::SendMessageW(w.hwnd(), WM_QUERYENDSESSION, 0, 0), 1);
  EXPECT_TRUE(w.ExitRequested());
  MSG m;
  // Removes any messages still queued on this thread before the test ends.
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {}
}

TEST_F(SchedWindow, TheCommandLineSwitches) {
  wchar_t prog[] = L"vtlsched.exe", hide[] = L"/hide", startup[] = L"/STARTUP", enable[] = L"/enable",
          show[] = L"/show";
  wchar_t* a[] = {prog, hide, startup};
  // "/STARTUP" in capitals still counts as startup, and "/hide" counts only as the first
  // parameter; "/show" sets no option.
  SchedStartOptions o = ParseSchedCommandLine(3, a);
  EXPECT_TRUE(o.hide && o.startup && !o.enable);
  wchar_t* b[] = {prog, enable, hide};
  o = ParseSchedCommandLine(3, b);
  EXPECT_TRUE(!o.hide && o.enable) << "/hide counts only as the first parameter";
  wchar_t* c[] = {prog, show};
  o = ParseSchedCommandLine(2, c);
  EXPECT_FALSE(o.hide || o.startup || o.enable);
}

}  // namespace

TEST_F(SchedWindow, ADamagedSettingsFileIsKeptAsideAndSaidOnceBeforeAnythingIsWritten) {
  // A fixed pattern of 5000 bytes that does not read as settings text, so the window treats the
  // file as damaged.
  std::string garbage(5000, '\0');
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 131 + 7) % 256);
  ScriptedPrompts prompts;
  // The one message the window shows about the damaged file gets the answer 1.
  prompts.AnswerNext(1);
  auto& w = Open(garbage);
  ASSERT_EQ(prompts.asked().size(), 1u);
  const std::wstring aside = dir_ / L"vtsched.ini.unreadable";
  EXPECT_NE(prompts.asked()[0].find(aside), std::wstring::npos) << "the message names the kept copy";
  EXPECT_EQ(ReadFile(aside), garbage) << "kept byte for byte";
  // The damaged bytes stay in the kept copy after a fresh file is written.
  w.SaveAtExit();
  EXPECT_EQ(File().Handle(), 0) << "a fresh file carries on";
  EXPECT_EQ(ReadFile(aside), garbage);
  // The fresh file reads well: the next start says nothing.
  win_.reset();
  win_ = std::make_unique<TfrmSchedulerMain>(dir_ / L"vtsched.ini", L"C:\\App\\vtlsched.exe");
  EXPECT_TRUE(win_->Create({true, false, true}));
  EXPECT_EQ(prompts.asked().size(), 1u);
}

TEST_F(SchedWindow, ALongListIsShownWholeAndWrittenBackAsItWas) {
  std::string list;
  int n = 0;
  while (list.size() < (1u << 20)) list += "C:\\F" + std::to_string(n++) + "|";
  auto& w = Open("[General]\r\nEnabled=0\r\n[Section3]\r\nEnabled=1\r\nIntervals=1\r\nTime1=\"5\"\r\nParameters=" + list + "\r\n");
  // Time1 is quoted in the file yet reads as 5 minutes.
  EXPECT_EQ(w.Func(sfFolders).minutes, 5) << "a quoted value reads as the single-key reader reads it";
  w.mnConfigClick();
  w.btnFunctionClick(sfFolders);
  HWND rows = Ctl(L"FoldersTree");
  ASSERT_EQ(ui::RowCount(rows), n);
  EXPECT_EQ(ui::CellText(rows, n - 1, 0), L"C:\\F" + std::to_wstring(n - 1));
  ui::SelectRow(rows, 0);
  // Deleting row 0 removes C:\F0, so row 0 now shows C:\F1, and the page's list is the stored text
  // after its first bar.
  Click(L"btnDeleteFolder");
  EXPECT_EQ(ui::RowCount(rows), n - 1);
  EXPECT_EQ(ui::CellText(rows, 0, 0), L"C:\\F1");
  EXPECT_EQ(w.PageParameters(sfFolders), Utf8ToWide(list.substr(list.find('|') + 1)));
  // Cancel after the delete, then SaveAtExit: the stored list is the full original, unchanged.
  Click(L"btnCancel");
  w.SaveAtExit();
  EXPECT_EQ(File().ReadFunc(sfFolders).parameters, Utf8ToWide(list)) << "Cancel kept the stored list";
}
