// The four configuration pages driven through the real main window.
#include <gtest/gtest.h>

#include "app/features.h"
#include "frame/language.h"
#include "frame/main/mainform.h"
#include "frame/regfile.h"
#include "frame/shortcut.h"
#include "frame/ui/background_job.h"
#include "frame/ui/controls.h"
#include "frame/ui/flatform.h"
#include "frame/ui/listview.h"
#include "support/control_names.h"
#include "support/fixtures.h"
#include "support/scripted_prompts.h"
#include "support/ui_helpers.h"
#include "sysconfig/reg_fixture.h"
#include "sysconfig/ui/page_kit.h"
#include "sysconfig/ui/shutdown_page.h"
#include "sysconfig/ui/startup_page.h"
#include "sysconfig/ui/sysconfig_feature.h"
#include "sysconfig/ui/tweak_page.h"
#include "sysconfig/ui/uninstall_page.h"

using namespace vtl;

namespace {

// Builds a real main window with every feature and the English language file, then finds the
// system configuration feature that the tests drive.
class ConfigPages : public ::testing::Test {
protected:
  void SetUp() override {
    Language().LoadFromFile(test::SourcePath(L"installation\\Languages\\english.lng"));
    AddFeatures(main_);
    // ASSERT in SetUp ends the test before its body when the window or the feature is missing.
    ASSERT_TRUE(main_.Create());
    feature_ = main_.FeatureOf<SysConfigFeature>();
    ASSERT_TRUE(feature_);
  }
  void TearDown() override {
    // Drops queued WhenIdle actions that no dialog consumed, so they cannot fire during the next
    // test.
    test::CancelWhenIdle();
    Language().Unload();
  }
  HWND C(const wchar_t* name) { return test::Named(main_.Controls(), name); }
  // The control's own visibility (the test's main window itself is not shown).
  bool Visible(const wchar_t* name) { return (::GetWindowLongW(C(name), GWL_STYLE) & WS_VISIBLE) != 0; }
  // Must be queued before the click that opens the modal entry dialog, because it runs from that
  // dialog's loop. An empty name leaves the name field alone, and a negative source leaves the
  // location combo alone.
  static void FillDialog(const std::wstring& name, const std::wstring& cmd, int source, const wchar_t* button) {
    test::WhenIdle([=] {
      HWND dlg = test::ActivePopup();
      if (!name.empty()) ::SetWindowTextW(ui::FindControl(dlg, L"edProgramName"), name.c_str());
      ::SetWindowTextW(ui::FindControl(dlg, L"edCommandLine"), cmd.c_str());
      if (source >= 0) ::SendMessageW(ui::FindControl(dlg, L"cmbLocation"), CB_SETCURSEL, static_cast<WPARAM>(source), 0);
      ::SendMessageW(ui::FindControl(dlg, button), BM_CLICK, 0, 0);
    });
  }

  TfrmMain main_;
  SysConfigFeature* feature_ = nullptr;
  test::TempDir dir_;
};

TEST_F(ConfigPages, StartupAddEditDeleteWithLogLines) {
  test::TestKey key(L"StartupPage");
  key.Make(L"Run");
  test::MakeDirs(dir_ / L"User");
  // One run key, a common folder that does not exist, and a real user folder: each target place
  // leads to a different outcome below.
  StartupPlaces places;
  places.runKeys = {{ssUserRun, key.Place(L"Run"), L"user run"}};
  places.commonFolder = dir_ / L"NoSuchFolder";  // a shortcut here cannot be written
  places.userFolder = dir_ / L"User";
  StartupPage& page = feature_->Startup();
  page.SetPlaces(places);
  page.btnRefreshStartupClick();
  HWND list = page.List();
  EXPECT_EQ(ui::RowCount(list), 0);

  // Choosing the user folder writes Tool.lnk there rather than a registry value.
  FillDialog(L"Tool", L"\"C:\\Program Files\\tool.exe\" /min", ssUserFolder, L"btnOk");
  page.btnAddStartupClick();
  ASSERT_EQ(ui::RowCount(list), 1);
  EXPECT_EQ(ui::CellText(list, 0, 1), L"\"C:\\Program Files\\tool.exe\" /min");
  EXPECT_TRUE(test::Exists(dir_ / L"User\\Tool.lnk"));
  // A successful add writes exactly one log line.
  ASSERT_EQ(main_.run().activityLog.size(), 1u);
  EXPECT_EQ(main_.run().activityLog[0], L"Startup Manager: added Tool");

  // Cancel changes nothing.
  FillDialog(L"Other", L"x.exe", ssUserRun, L"btnCancel");
  page.btnAddStartupClick();
  EXPECT_EQ(ui::RowCount(list), 1);

  // A shortcut that cannot be written: its reason is shown and no row or log line is added.
  {
    // Scoped to this block; the destructor puts the previous prompts back. The single answer
    // covers the message that explains why the shortcut failed.
    test::ScriptedPrompts prompts;
    prompts.AnswerNext(ui::mrOk);
    FillDialog(L"Shared", L"C:\\s.exe", ssCommonFolder, L"btnOk");
    page.btnAddStartupClick();
    EXPECT_EQ(prompts.asked().size(), 1u);
  }
  EXPECT_EQ(ui::RowCount(list), 1);
  EXPECT_EQ(main_.run().activityLog.size(), 1u);

  // Choosing the user run key writes a value named Reg under the test's Run key.
  FillDialog(L"Reg", L"C:\\r.exe -q", ssUserRun, L"btnOk");
  page.btnAddStartupClick();
  EXPECT_EQ(QueryString(key.Make(L"Run").get(), L"Reg"), L"C:\\r.exe -q");

  // Edit keeps name and place; the dialog shows them disabled.
  page.btnRefreshStartupClick();
  ASSERT_EQ(ui::RowCount(list), 2);
  ui::SelectRow(list, 0);
  ASSERT_EQ(page.EntryOf(0)->name, L"Reg");
  test::WhenIdle([] {
    HWND dlg = test::ActivePopup();
    EXPECT_FALSE(::IsWindowEnabled(ui::FindControl(dlg, L"edProgramName")));
    EXPECT_FALSE(::IsWindowEnabled(ui::FindControl(dlg, L"cmbLocation")));
    ::SetWindowTextW(ui::FindControl(dlg, L"edCommandLine"), L"C:\\r2.exe");
    ::SendMessageW(ui::FindControl(dlg, L"btnOk"), BM_CLICK, 0, 0);
  });
  page.btnEditStartupClick();
  EXPECT_EQ(QueryString(key.Make(L"Run").get(), L"Reg"), L"C:\\r2.exe");
  EXPECT_EQ(ui::CellText(list, 0, 1), L"C:\\r2.exe");
  EXPECT_EQ(main_.run().activityLog.back(), L"Startup Manager: changed Reg");

  // The first delete is answered No and leaves both rows. The second is answered Yes and removes
  // the value and writes a log line.
  test::ScriptedPrompts prompts;
  prompts.AnswerNext(ui::mrNo);
  page.btnDeleteStartupClick();
  EXPECT_EQ(ui::RowCount(list), 2);
  prompts.AnswerNext(ui::mrYes);
  page.btnDeleteStartupClick();
  EXPECT_EQ(ui::RowCount(list), 1);
  EXPECT_FALSE(ValueExists(key.Make(L"Run").get(), L"Reg"));
  EXPECT_EQ(main_.run().activityLog.back(), L"Startup Manager: removed Reg");
}

// OK on the entry dialog without a change leaves a shortcut as it is; a changed command
// line keeps the arguments exactly as typed.
TEST_F(ConfigPages, StartupEditKeepsShortcutArguments) {
  // Each case rewrites the shortcut with the original target and arguments, then edits it once. OK
  // without a change must leave the arguments untouched; a typed line must be split into target
  // and arguments.
  test::MakeDirs(dir_ / L"User");
  const std::wstring link = dir_ / L"User\\Tool.lnk";
  StartupPlaces places;
  places.userFolder = dir_ / L"User";
  StartupPage& page = feature_->Startup();
  page.SetPlaces(places);
  HWND list = page.List();
  struct Case {
    const wchar_t* arguments;
    const wchar_t* typed;  // nullptr: OK without a change
    const wchar_t* target;
  } cases[] = {
      {L"/a \"b c\"", nullptr, L"C:\\Tools\\tool.exe"},
      {L"-v", nullptr, L"C:\\Tools\\tool.exe"},
      {L"/a \"b c\"", L"\"C:\\New\\tool.exe\" /a \"b c\"", L"C:\\New\\tool.exe"},
      {L"-v", L"\"C:\\New\\tool.exe\" -v -q", L"C:\\New\\tool.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.arguments, c.arguments + wcslen(c.arguments)));
    ASSERT_TRUE(WriteShortcut(link, L"C:\\Tools\\tool.exe", c.arguments));
    page.btnRefreshStartupClick();
    ASSERT_EQ(ui::RowCount(list), 1);
    ui::SelectRow(list, 0);
    const size_t logged = main_.run().activityLog.size();
    // An empty typed text means OK is pressed without touching the command line.
    const std::wstring typed = c.typed ? c.typed : L"";
    test::WhenIdle([typed] {
      HWND dlg = test::ActivePopup();
      if (!typed.empty()) ::SetWindowTextW(ui::FindControl(dlg, L"edCommandLine"), typed.c_str());
      ::SendMessageW(ui::FindControl(dlg, L"btnOk"), BM_CLICK, 0, 0);
    });
    page.btnEditStartupClick();
    std::wstring target, arguments;
    ASSERT_TRUE(ReadShortcutParts(link, target, arguments));
    EXPECT_EQ(target, c.target);
    if (c.typed) {
      // The expected arguments come from the same SplitCommandLine the page uses, so quoted parts
      // must survive as typed.
      EXPECT_EQ(arguments, SplitCommandLine(c.typed).arguments);
      EXPECT_EQ(ui::CellText(list, 0, 1), c.typed);
      EXPECT_EQ(main_.run().activityLog.size(), logged + 1);
    } else {
      EXPECT_EQ(arguments, c.arguments);
      EXPECT_EQ(main_.run().activityLog.size(), logged);
    }
  }
}

TEST_F(ConfigPages, UninstallRunsTheCommandAndRemovesTheEntry) {
  test::TestKey key(L"UninstallPage");
  // Each entry gets a subkey under Uninstall with DisplayName and UninstallString values.
  auto add = [&](const wchar_t* name, const wchar_t* command) {
    win::RegKey k = key.Make(std::wstring(L"Uninstall\\") + name);
    SetString(k.get(), L"DisplayName", name);
    SetString(k.get(), L"UninstallString", command);
  };
  // Three entries: an uninstaller that exits 0 but leaves its key, one that exits 3, and one whose
  // program does not exist.
  add(L"Leaves entry", L"cmd.exe /c exit 0");
  add(L"Fails", L"cmd.exe /c exit 3");
  add(L"Broken", L"C:\\nowhere\\uninst.exe");
  UninstallPage& page = feature_->Uninstall();
  page.SetKeys({key.Place(L"Uninstall")});
  page.SetBackupFolder(dir_.path());
  page.btnAddRemoveProgramsRefreshClick();
  HWND list = page.List();
  ASSERT_EQ(ui::RowCount(list), 3);
  auto rowOf = [&](const std::wstring& name) {
    for (int r = 0; r < ui::RowCount(list); ++r)
      if (page.EntryOf(r)->displayName == name) return r;
    return -1;
  };
  // Checks that the helper hands back the child's exit code, 7 here, before any test relies on it.
  EXPECT_EQ(RunAndWaitPumped(L"cmd.exe /c exit 7"), 7u);

  test::ScriptedPrompts prompts;
  ui::SelectRow(list, rowOf(L"Fails"));
  // Yes answers the confirmation, and OK answers the failure message that follows it.
  prompts.AnswerNext(ui::mrYes);
  prompts.AnswerNext(ui::mrOk);
  page.btnAddRemoveProgramsUninstallClick();
  EXPECT_EQ(ui::RowCount(list), 3);  // a failed uninstaller keeps its entry, and says so
  ASSERT_EQ(prompts.asked().size(), 2u);
  EXPECT_NE(prompts.asked()[1].find(L"Fails"), std::wstring::npos);
  EXPECT_NE(prompts.asked()[1].find(L"exit code 3"), std::wstring::npos);
  ASSERT_EQ(main_.run().activityLog.size(), 1u);
  EXPECT_EQ(main_.run().activityLog[0], L"Uninstall Programs: the uninstaller of Fails failed (exit code 3)");
  // Clears the log so the next check counts from zero.
  main_.run().activityLog.clear();

  ui::SelectRow(list, rowOf(L"Leaves entry"));
  prompts.AnswerNext(ui::mrYes);
  // The uninstaller exits 0 yet leaves its key; the row and the key must both be gone afterwards.
  page.btnAddRemoveProgramsUninstallClick();
  EXPECT_EQ(ui::RowCount(list), 2);
  EXPECT_FALSE(OpenKey(key.Place(L"Uninstall\\Leaves entry"), KEY_READ));
  ASSERT_EQ(main_.run().activityLog.size(), 1u);

  // A broken entry: Uninstall only explains, Delete asks and removes it.
  ui::SelectRow(list, rowOf(L"Broken"));
  // For the broken entry, Uninstall only shows the invalid-entry explanation, answered with OK.
  prompts.AnswerNext(ui::mrOk);
  page.btnAddRemoveProgramsUninstallClick();
  EXPECT_EQ(prompts.asked().back(), Language().GetMessage(L"sUninstallInvalidInfo"));
  prompts.AnswerNext(ui::mrYes);
  page.btnAddRemoveProgramsDeleteClick();
  EXPECT_EQ(ui::RowCount(list), 1);
  EXPECT_FALSE(OpenKey(key.Place(L"Uninstall\\Broken"), KEY_READ));
  EXPECT_EQ(main_.run().activityLog.back(), L"Uninstall Programs: removed the entry of Broken");
  // Deleting the broken entry must leave a registry backup in the page's backup folder.
  EXPECT_EQ(NewestRegistryBackup(dir_.path()).empty(), false);  // saved before it went

  // Delete on a valid entry does nothing and asks nothing.
  ui::SelectRow(list, 0);
  const size_t asked = prompts.asked().size();
  page.btnAddRemoveProgramsDeleteClick();
  EXPECT_EQ(prompts.asked().size(), asked);
  EXPECT_EQ(ui::RowCount(list), 1);
}

// The same program in two places: the delete question names the entry that goes, with
// its key and view, and only that one goes.
TEST_F(ConfigPages, TheDeleteQuestionNamesTheEntryAndItsPlace) {
  test::TestKey key(L"UninstallTwice");
  for (const wchar_t* under : {L"Machine", L"User"}) {
    win::RegKey k = key.Make(std::wstring(under) + L"\\Tool");
    SetString(k.get(), L"DisplayName", L"Tool");
    SetString(k.get(), L"UninstallString", std::wstring(L"C:\\nowhere\\") + under + L"\\uninst.exe");
  }
  UninstallPage& page = feature_->Uninstall();
  page.SetKeys({key.Place(L"Machine"), key.Place(L"User")});
  page.SetBackupFolder(dir_.path());
  page.btnAddRemoveProgramsRefreshClick();
  HWND list = page.List();
  ASSERT_EQ(ui::RowCount(list), 2);
  // Copied before the delete, because the list is rebuilt afterwards.
  const UninstallEntry second = *page.EntryOf(1);
  ui::SelectRow(list, 1);
  test::ScriptedPrompts prompts;
  prompts.AnswerNext(ui::mrYes);
  page.btnAddRemoveProgramsDeleteClick();
  ASSERT_EQ(prompts.asked().size(), 1u);
  const std::wstring& asked = prompts.asked()[0];
  EXPECT_NE(asked.find(L"Tool"), std::wstring::npos);
  EXPECT_NE(asked.find(L"HKEY_CURRENT_USER\\" + second.key.path + L"\\Tool"), std::wstring::npos);
  // The other entry's place must not appear in the question, so the question names only the entry
  // that goes.
  EXPECT_EQ(asked.find(L"HKEY_CURRENT_USER\\" + (second.key.path == key.Place(L"User").path ? key.Place(L"Machine").path
                                                                                                 : key.Place(L"User").path)),
            std::wstring::npos);
  EXPECT_FALSE(OpenKey({HKEY_CURRENT_USER, second.key.path + L"\\Tool", 0}, KEY_READ));
  ASSERT_EQ(ui::RowCount(list), 1);
  EXPECT_NE(page.EntryOf(0)->key.path, second.key.path);

  // The 32-bit view of the machine's key is named as such.
  UninstallEntry e{L"Tool", L"Tool", L"x.exe", {HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", KEY_WOW64_32KEY}, false};
  EXPECT_EQ(UninstallEntryPlace(e), L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool (32-bit)");
  e.key.view = KEY_WOW64_64KEY;
  EXPECT_EQ(UninstallEntryPlace(e), L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool");
}

// Deletes the ShutdownManager section of the settings file (a null key name removes the whole
// section) and the test's job both before and after each test. The page is told not to start the
// scheduler service and to use the test's job name.
class ShutdownPageTest : public ConfigPages {
protected:
  void SetUp() override {
    ConfigPages::SetUp();
    ini_ = main_.AppSettings().File().Path();
    ::WritePrivateProfileStringW(L"ShutdownManager", nullptr, nullptr, ini_.c_str());
    DeleteShutdownJob(kJob);
    page_ = &feature_->Shutdown();
    page_->SetStartsSchedulerService(false);
    page_->SetJobName(kJob);
  }
  void TearDown() override {
    DeleteShutdownJob(kJob);
    ::WritePrivateProfileStringW(L"ShutdownManager", nullptr, nullptr, ini_.c_str());
    ConfigPages::TearDown();
  }
  static constexpr wchar_t kJob[] = L"Vantrel Test Page Shutdown Task";
  std::wstring ini_;
  ShutdownPage* page_ = nullptr;
};

TEST_F(ShutdownPageTest, ThePasswordGoesOnlyToTheJob) {
  // An older version's stored password is dropped at the next save.
  ::WritePrivateProfileStringW(L"ShutdownManager", L"RunAsPassword", L"old-clear", ini_.c_str());
  // Loading the page shows an empty password field and creates the job.
  page_->btnShutDownManagerClick();
  EXPECT_EQ(ui::GetText(C(L"edShutdownManPassword")), L"");
  EXPECT_TRUE(ReadShutdownJob(kJob));  // loading makes the job

  ui::SetChecked(C(L"chkShutdownManagerEnable"), true);
  ui::SetText(C(L"edShutdownManUsername"), L"");
  ui::SetText(C(L"edShutdownManPassword"), L"Sup3r-secret");
  ui::SetText(C(L"edShutdownManagerHour"), L"21");
  // A one-time run in a future year, so the next-run label can show a time.
  ui::SetText(C(L"edShutdownRunYear"), L"2030");  // once, in the future
  page_->btnShutdownManOkClick();
  const std::string ini = test::ReadFile(ini_);
  // The settings file is searched both as UTF-16 text and as bytes, since its encoding is not
  // fixed here.
  std::wstring wide(ini.size() / 2, L'\0');
  memcpy(wide.data(), ini.data(), wide.size() * 2);
  EXPECT_EQ(wide.find(L"Sup3r"), std::wstring::npos);
  EXPECT_EQ(ini.find("Sup3r"), std::string::npos);
  EXPECT_EQ(wide.find(L"old-clear"), std::wstring::npos);
  EXPECT_EQ(ini.find("old-clear"), std::string::npos);
  EXPECT_EQ(main_.AppSettings().ReadShutdown().RunAsPassword, L"");
  EXPECT_EQ(main_.AppSettings().ReadShutdown().Hour, 21);
  EXPECT_EQ(ui::GetText(C(L"edShutdownManPassword")), L"");
  EXPECT_EQ(ReadShutdownJob(kJob)->trigger.wStartHour, 21);
  EXPECT_NE(ui::GetText(C(L"labNextRunTime")), Language().GetMessage(L"sUnableToDetermine"));

  // Too long: refused with a message, nothing stored.
  test::ScriptedPrompts prompts;
  prompts.AnswerNext(ui::mrOk);
  // A 127-character password is refused. Hour 5 is typed with it to show that nothing is saved:
  // the stored hour and the job's hour stay 21.
  ui::SetText(C(L"edShutdownManPassword"), std::wstring(127, L'x'));
  ui::SetText(C(L"edShutdownManagerHour"), L"5");
  page_->btnShutdownManOkClick();
  ASSERT_EQ(prompts.asked().size(), 1u);
  EXPECT_EQ(main_.AppSettings().ReadShutdown().Hour, 21);
  EXPECT_EQ(ReadShutdownJob(kJob)->trigger.wStartHour, 21);

  // Unticking keeps the job but disables it.
  ui::SetText(C(L"edShutdownManPassword"), L"");
  // Unticking the box keeps the job but flags its trigger as disabled, and the label then says the
  // next run cannot be determined.
  ui::SetChecked(C(L"chkShutdownManagerEnable"), false);
  page_->btnShutdownManOkClick();
  EXPECT_EQ(ReadShutdownJob(kJob)->trigger.rgFlags, static_cast<DWORD>(TASK_TRIGGER_FLAG_DISABLED));
  EXPECT_EQ(ui::GetText(C(L"labNextRunTime")), Language().GetMessage(L"sUnableToDetermine"));
}

// A typed number outside its field's range is sent back to the field: nothing is stored
// and the job keeps its trigger. Out-of-range numbers in the settings file are loaded
// within range.
TEST_F(ShutdownPageTest, OutOfRangeNumbersAreRefusedWhereTyped) {
  ::WritePrivateProfileStringW(L"ShutdownManager", L"Hour", L"99", ini_.c_str());
  ::WritePrivateProfileStringW(L"ShutdownManager", L"Min", L"75", ini_.c_str());
  // Out-of-range values in the file load at the top of their range: 99 becomes 23 and 75 becomes
  // 59.
  page_->btnShutDownManagerClick();
  EXPECT_EQ(ui::GetText(C(L"edShutdownManagerHour")), L"23");
  EXPECT_EQ(ui::GetText(C(L"edShutdownManagerMin")), L"59");
  ui::SetChecked(C(L"chkShutdownManagerEnable"), true);
  ui::SetText(C(L"edShutdownManagerHour"), L"21");
  ui::SetText(C(L"edShutdownManagerMin"), L"30");
  // Stores 21:30 as the baseline that every refused case must leave unchanged.
  page_->btnShutdownManOkClick();
  ASSERT_EQ(main_.AppSettings().ReadShutdown().Hour, 21);

  // Each case types one bad value into one field, including an empty hour. Each must produce
  // exactly one message and leave both the stored settings and the job at 21:30.
  struct Case {
    const wchar_t* field;
    const wchar_t* typed;
  } cases[] = {{L"edShutdownManagerHour", L"99"}, {L"edShutdownManagerMin", L"75"}, {L"edShutdownManagerEvery", L"0"},
               {L"edShutdownRunMonth", L"13"},    {L"edShutdownRunYear", L"1999"},  {L"edMonthlyDay", L"32"},
               {L"edShutdownManagerHour", L""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field, c.field + wcslen(c.field)));
    const std::wstring before = ui::GetText(C(c.field));
    ui::SetText(C(c.field), c.typed);
    // A fresh set of prompts per case, so each case counts only its own message.
    test::ScriptedPrompts prompts;
    prompts.AnswerNext(ui::mrOk);
    page_->btnShutdownManOkClick();
    EXPECT_EQ(prompts.asked().size(), 1u);
    const ShutdownSettings stored = main_.AppSettings().ReadShutdown();
    EXPECT_EQ(stored.Hour, 21);
    EXPECT_EQ(stored.Min, 30);
    EXPECT_EQ(ReadShutdownJob(kJob)->trigger.wStartHour, 21);
    EXPECT_EQ(ReadShutdownJob(kJob)->trigger.wStartMinute, 30);
    // Restores the field so the next case starts from a valid page.
    ui::SetText(C(c.field), before);
  }
}

// A job the scheduler does not take is reported, not passed over in silence.
TEST_F(ShutdownPageTest, AJobTheSchedulerRefusesIsReported) {
  // A job in a folder that does not exist, which the scheduler refuses.
  page_->SetJobName(L"Vantrel\\No Such Folder\\Job");
  test::ScriptedPrompts prompts;
  prompts.AnswerNext(ui::mrOk);
  page_->btnShutDownManagerClick();
  ASSERT_EQ(prompts.asked().size(), 1u);
  // rfind with position 0 checks a prefix: the message must start with the first 20 characters of
  // sShutdownJobRefused.
  EXPECT_EQ(prompts.asked()[0].rfind(Language().GetMessage(L"sShutdownJobRefused").substr(0, 20), 0), 0u);
  // Restores the job name so TearDown deletes the right job.
  page_->SetJobName(kJob);
}

// A scheduler service that does not run is said plainly; the job is left alone.
TEST_F(ShutdownPageTest, ASchedulerServiceThatDoesNotRunIsSaid) {
  // Asks the page to start a service that does not exist, so the wait for it fails.
  page_->SetStartsSchedulerService(true);
  page_->SetSchedulerServiceName(L"VantrelNoSuchService");
  test::ScriptedPrompts prompts;
  prompts.AnswerNext(ui::mrOk);
  page_->btnShutDownManagerClick();
  // The message is raised on a worker, so the test waits before counting prompts.
  ui::BackgroundJob::WaitForAll();  // the wait for the service runs on a worker
  ASSERT_EQ(prompts.asked().size(), 1u);
  EXPECT_EQ(prompts.asked()[0], Language().GetMessage(L"sTaskSchedulerNotRunning"));
  EXPECT_FALSE(ReadShutdownJob(kJob));
}

TEST_F(ShutdownPageTest, TheTypeShowsItsOwnFields) {
  page_->btnShutDownManagerClick();
  struct Case {
    int type;
    bool every, weekDay, monthDay, date;
  } cases[] = {{0, false, false, false, true}, {1, true, false, false, false}, {2, true, true, false, false}, {3, true, false, true, false}};
  for (const Case& c : cases) {
    ::SendMessageW(C(L"cmbShutdownManagerWhen"), CB_SETCURSEL, static_cast<WPARAM>(c.type), 0);
    // Called directly because CB_SETCURSEL sends no selection-change notification.
    page_->cmbShutdownManagerWhenClick();
    EXPECT_EQ(Visible(L"edShutdownManagerEvery"), c.every) << c.type;
    EXPECT_EQ(Visible(L"cbWeekDay"), c.weekDay) << c.type;
    EXPECT_EQ(Visible(L"edMonthlyDay"), c.monthDay) << c.type;
    EXPECT_EQ(Visible(L"edShutdownRunYear"), c.date) << c.type;
  }
}

TEST_F(ConfigPages, TweakPageWritesWhatTheUserChanged) {
  test::TestKey key(L"TweakPage");
  win::RegKey hkcu = key.Make(L"HKCU"), other = key.Make(L"Other");
  win::RegKey desktop = key.Make(L"HKCU\\Control Panel\\Desktop");
  SetString(desktop.get(), L"MenuShowDelay", L"400");
  SetString(desktop.get(), L"AutoEndTasks", L"0");
  key.Make(L"Other\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon");
  TweakEnv env;
  env.family = OsFamily::Nt;
  // Redirects HKEY_CURRENT_USER to the test's HKCU key and every other root to Other, so the
  // tweaks read and write only the test's keys.
  env.mapRoot = [&](HKEY r) { return r == HKEY_CURRENT_USER ? hkcu.get() : other.get(); };
  // Storing the logon secret always reports it unavailable, which must produce a message below.
  env.storeLogonSecret = [](const std::wstring&) { return LogonSecret::Unavailable; };
  TweakPage& page = feature_->Tweaks();
  page.SetEnv(env);
  page.btnSystemTweakClick();
  EXPECT_EQ(ui::GetText(C(L"edMenuSpeed")), L"400");
  EXPECT_EQ(ui::GetText(C(L"labRegTweakCategory")), Language().GetMessage(L"sTweakExplorer"));

  // The boot menu is shown disabled off Windows 95/98/ME, the NT page enabled.
  page.SelectCategory(5);
  EXPECT_FALSE(::IsWindowEnabled(C(L"chkBootKeys")));
  page.SelectCategory(6);
  EXPECT_TRUE(::IsWindowEnabled(C(L"chkTweakShutdownHungApps")));
  EXPECT_FALSE(::IsWindowEnabled(C(L"edTweakLogonPassword")));
  EXPECT_TRUE(::GetWindowLongW(C(L"edTweakLogonPassword"), GWL_STYLE) & ES_PASSWORD);

  // An unchanged page writes nothing, even over a value changed meanwhile.
  SetString(desktop.get(), L"MenuShowDelay", L"999");
  page.btnSystemTweakOKClick();
  EXPECT_EQ(page.LastReport().written, 0);
  EXPECT_EQ(QueryString(desktop.get(), L"MenuShowDelay"), L"999");
  EXPECT_EQ(main_.CurrentPage(), host_page::SystemConfiguration);

  // Reloads the page, then ticks hung-app shutdown (AutoEndTasks must become 1) and automatic
  // logon with a password.
  page.btnSystemTweakClick();
  ui::SetChecked(C(L"chkTweakShutdownHungApps"), true);
  ui::SetChecked(C(L"chkTweakLogonEnabled"), true);
  page.chkTweakLogonEnabledClick();
  EXPECT_TRUE(::IsWindowEnabled(C(L"edTweakLogonPassword")));
  ui::SetText(C(L"edTweakLogonPassword"), L"pw");
  test::ScriptedPrompts prompts;
  prompts.AnswerNext(ui::mrOk);
  page.btnSystemTweakOKClick();
  ASSERT_EQ(prompts.asked().size(), 1u);
  EXPECT_EQ(prompts.asked()[0], Language().GetMessage(L"sLogonSecretUnavailable"));
  EXPECT_EQ(QueryString(desktop.get(), L"AutoEndTasks"), L"1");
  // The refused secret leaves no DefaultPassword value under Winlogon.
  EXPECT_FALSE(ValueExists(key.Make(L"Other\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon").get(), L"DefaultPassword"));
}

// A ticked setting that cannot be applied is named to the user.
TEST_F(ConfigPages, TweaksThatCannotBeAppliedAreNamed) {
  test::TestKey key(L"TweakPageMissing");
  // No Control Panel\Mouse key exists under the mapped HKCU, so the active window tracking tweak
  // cannot be applied.
  win::RegKey hkcu = key.Make(L"HKCU"), other = key.Make(L"Other");
  TweakEnv env;
  env.family = OsFamily::Nt;
  env.mapRoot = [&](HKEY r) { return r == HKEY_CURRENT_USER ? hkcu.get() : other.get(); };
  TweakPage& page = feature_->Tweaks();
  page.SetEnv(env);
  page.btnSystemTweakClick();
  ui::SetChecked(C(L"chkEnableActivewindowTracking"), true);  // Control Panel\Mouse is not there
  test::ScriptedPrompts prompts;
  prompts.AnswerNext(ui::mrOk);
  page.btnSystemTweakOKClick();
  ASSERT_EQ(prompts.asked().size(), 1u);
  EXPECT_NE(prompts.asked()[0].find(sysui::Caption(L"chkEnableActivewindowTracking")), std::wstring::npos);
  // The report names the failed setting by its control name, while the message shows its caption.
  EXPECT_EQ(page.LastReport().failed, std::vector<std::wstring>{L"chkEnableActivewindowTracking"});
}

}  // namespace
