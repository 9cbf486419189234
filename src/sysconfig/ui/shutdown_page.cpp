#include "sysconfig/ui/shutdown_page.h"

#include <climits>

#include "frame/appfolder.h"
#include "frame/language.h"
#include "frame/strings.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/ui/prompts.h"
#include "frame/ui/window.h"
#include "sysconfig/sysreg.h"
#include "sysconfig/ui/page_kit.h"

namespace vtl {

namespace {

// Everything that follows the enable box.
constexpr const wchar_t* kScheduleControls[] = {
    L"labShutdownManagerShutdown", L"cmbShutdownManagerWhen", L"labShutdownManagerStartTime", L"edShutdownManagerHour",
    L"Label32", L"edShutdownManagerMin", L"labShutdownManagerEvery", L"edShutdownManagerEvery",
    L"lablShutdownManagerUM", L"chkShutdownManagerAsk", L"labShutdownRunOn", L"cbWeekDay", L"edMonthlyDay",
    L"labMonthlyMonth", L"labNextRun", L"labNextRunTime", L"labShutdownRunAs", L"edShutdownManUsername",
    L"labShutdownPassword", L"edShutdownManPassword", L"edShutdownRunDay", L"edShutdownRunMonth",
    L"edShutdownRunYear", L"labShutdownUsernameHint", L"labDD", L"labMM", L"labYY",
    L"edShutdownManagerHourArrows", L"edShutdownManagerMinArrows", L"edShutdownManagerEveryArrows",
    L"edMonthlyDayArrows", L"edShutdownRunDayArrows", L"edShutdownRunMonthArrows", L"edShutdownRunYearArrows"};

std::wstring RunTimeText(const SYSTEMTIME& t) {
  wchar_t date[128] = {}, time[128] = {};
  ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, date, 128, nullptr);
  ::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &t, nullptr, time, 128);
  return std::wstring(date) + L" " + time;
}

}  // namespace

ShutdownPage::ShutdownPage(FeatureHost& host) : host_(host) {
  HWND p = host_.PageHandle(Page::ShutdownManager);
  sysui::PageKit kit(host_.Controls());
  const TLanguage& lang = Language();
  kit.Check(L"chkShutdownManagerEnable", p, 16, 12, 420);
  host_.Controls().Find(L"chkShutdownManagerEnable")->onClick = [this] { chkShutdownManagerEnableClick(); };

  kit.Label(L"labShutdownManagerShutdown", p, 16, 47, 110);
  HWND when = kit.Combo(L"cmbShutdownManagerWhen", p, 130, 44, 150,
                        {lang.GetMessage(L"sOnce"), lang.GetMessage(L"sDaily"), lang.GetMessage(L"sWeekly"),
                         lang.GetMessage(L"sMonthly")});
  host_.Controls().Find(L"cmbShutdownManagerWhen")->onChange = [this] { cmbShutdownManagerWhenClick(); };
  (void)when;
  kit.Label(L"labShutdownManagerStartTime", p, 16, 79, 110);
  kit.Number(L"edShutdownManagerHour", p, 130, 76, 56, 0, 23);
  kit.Label(L"Label32", p, 190, 79, 8);
  kit.Number(L"edShutdownManagerMin", p, 200, 76, 56, 0, 59);

  kit.Label(L"labShutdownManagerEvery", p, 16, 111, 110);
  kit.Number(L"edShutdownManagerEvery", p, 130, 108, 56, 1, 23);
  kit.Label(L"lablShutdownManagerUM", p, 192, 111, 120);
  kit.Label(L"labDD", p, 130, 111, 40);
  kit.Number(L"edShutdownRunDay", p, 172, 108, 50, 1, 31);
  kit.Label(L"labMM", p, 232, 111, 44);
  kit.Number(L"edShutdownRunMonth", p, 278, 108, 50, 1, 12);
  kit.Label(L"labYY", p, 338, 111, 36);
  kit.Number(L"edShutdownRunYear", p, 376, 108, 64, 2000, 2030);

  kit.Label(L"labShutdownRunOn", p, 16, 143, 110);
  kit.Combo(L"cbWeekDay", p, 130, 140, 150, {L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday", L"Saturday", L"Sunday"});
  kit.Number(L"edMonthlyDay", p, 130, 140, 56, 1, 31);
  host_.Controls().Find(L"edMonthlyDay")->onChange = [this] { chkShutdownManagerEnableClick(); };
  kit.Label(L"labMonthlyMonth", p, 192, 143, 160);

  kit.Check(L"chkShutdownManagerAsk", p, 16, 174, 420);

  kit.Label(L"labShutdownRunAs", p, 16, 209, 110);
  HWND users = kit.Combo(L"edShutdownManUsername", p, 130, 206, 200, {});
  for (const std::wstring& name : LocalAccounts())
    ::SendMessageW(users, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  kit.Label(L"labShutdownPassword", p, 16, 241, 110);
  HWND password = kit.Edit(L"edShutdownManPassword", p, 130, 238, 200, ES_PASSWORD);
  ::SendMessageW(password, EM_SETPASSWORDCHAR, L'*', 0);
  // The hint's caption marks its line break with "|".
  std::wstring hint = sysui::Caption(L"labShutdownUsernameHint");
  for (wchar_t& ch : hint)
    if (ch == L'|') ch = L'\n';
  kit.Label(L"labShutdownUsernameHint", p, 130, 266, 420, 34, hint);

  kit.Label(L"labNextRun", p, 16, 308, 110);
  kit.Label(L"labNextRunTime", p, 130, 308, 300);
  ui::AddButton(host_.Controls(), L"btnShutdownManOk", p, 467, 332, 90, [this] { btnShutdownManOkClick(); });
}

void ShutdownPage::LoadControls(const ShutdownSettings& s) {
  ui::SetChecked(C(L"chkShutdownManagerEnable"), s.Enabled);
  sysui::SetComboIndex(C(L"cmbShutdownManagerWhen"), s.Type);
  sysui::SetNumber(C(L"edShutdownManagerHour"), s.Hour);
  sysui::SetNumber(C(L"edShutdownManagerMin"), s.Min);
  sysui::SetNumber(C(L"edShutdownManagerEvery"), s.Every);
  ui::SetChecked(C(L"chkShutdownManagerAsk"), s.Ask);
  sysui::SetComboIndex(C(L"cbWeekDay"), s.WeekDay);
  sysui::SetNumber(C(L"edMonthlyDay"), s.MonthDay);
  HWND users = C(L"edShutdownManUsername");
  const LRESULT at = ::SendMessageW(users, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(s.RunAsUsername.c_str()));
  sysui::SetComboIndex(users, at == CB_ERR ? -1 : static_cast<int>(at));
  // The password is never kept by us: the field always starts empty.
  ui::SetText(C(L"edShutdownManPassword"), L"");
  sysui::SetNumber(C(L"edShutdownRunDay"), s.Day);
  sysui::SetNumber(C(L"edShutdownRunMonth"), s.Month);
  sysui::SetNumber(C(L"edShutdownRunYear"), s.Year);
}

ShutdownSettings ShutdownPage::SettingsFromControls() const {
  ShutdownSettings s;
  s.Enabled = ui::IsChecked(C(L"chkShutdownManagerEnable"));
  s.Type = std::max(0, sysui::ComboIndex(C(L"cmbShutdownManagerWhen")));
  s.Hour = sysui::NumberValue(C(L"edShutdownManagerHour"), s.Hour);
  s.Min = sysui::NumberValue(C(L"edShutdownManagerMin"), s.Min);
  s.Every = sysui::NumberValue(C(L"edShutdownManagerEvery"), s.Every);
  s.Ask = ui::IsChecked(C(L"chkShutdownManagerAsk"));
  s.WeekDay = sysui::ComboIndex(C(L"cbWeekDay"));
  s.MonthDay = sysui::NumberValue(C(L"edMonthlyDay"), s.MonthDay);
  s.RunAsUsername = ui::GetText(C(L"edShutdownManUsername"));
  s.Day = sysui::NumberValue(C(L"edShutdownRunDay"), s.Day);
  s.Month = sysui::NumberValue(C(L"edShutdownRunMonth"), s.Month);
  s.Year = sysui::NumberValue(C(L"edShutdownRunYear"), s.Year);
  return s;
}

void ShutdownPage::btnShutDownManagerClick() {
  // A damaged settings file cannot put a number into a field that the scheduler refuses.
  const ShutdownSettings s = WithinRanges(host_.AppSettings().ReadShutdown());
  loadedUser_ = s.RunAsUsername;
  LoadControls(s);
  cmbShutdownManagerWhenClick();
  chkShutdownManagerEnableClick();
  UpdateJob(false);
}

void ShutdownPage::cmbShutdownManagerWhenClick() {
  const int t = sysui::ComboIndex(C(L"cmbShutdownManagerWhen"));
  static constexpr const wchar_t* kUnits[] = {L"", L"sDays", L"sWeeks", L"sMonths"};
  if (t >= 1 && t <= 3) ui::SetText(C(L"lablShutdownManagerUM"), Language().GetMessage(kUnits[t]));
  for (const wchar_t* n : {L"labShutdownManagerEvery", L"edShutdownManagerEvery", L"edShutdownManagerEveryArrows",
                           L"lablShutdownManagerUM"})
    ui::Show(C(n), t != 0);
  ui::Show(C(L"labShutdownRunOn"), t > 1);
  ui::Show(C(L"cbWeekDay"), t == 2);
  for (const wchar_t* n : {L"edMonthlyDay", L"edMonthlyDayArrows", L"labMonthlyMonth"}) ui::Show(C(n), t == 3);
  for (const wchar_t* n : {L"edShutdownRunDay", L"edShutdownRunMonth", L"edShutdownRunYear", L"labDD", L"labMM",
                           L"labYY", L"edShutdownRunDayArrows", L"edShutdownRunMonthArrows", L"edShutdownRunYearArrows"})
    ui::Show(C(n), t == 0);
}

void ShutdownPage::chkShutdownManagerEnableClick() {
  const bool on = ui::IsChecked(C(L"chkShutdownManagerEnable"));
  for (const wchar_t* n : kScheduleControls) ::EnableWindow(C(n), on);
}

bool ShutdownPage::FieldsInRange() {
  // The arrows keep to the range, typing does not: a number the scheduler would refuse is
  // sent back to its field before anything is stored.
  for (const ShutdownRange& r : ShutdownRanges()) {
    HWND field = C(r.control);
    const int v = sysui::NumberValue(field, INT_MIN);
    if (v >= r.min && v <= r.max) continue;
    ui::FlatMessageBox(host_.Owner(), ui::AppTitle(),
                       FormatText(Language().GetMessage(L"sShutdownValueOutOfRange"),
                                  {ui::GetText(field), std::to_wstring(r.min), std::to_wstring(r.max)}),
                       ui::bsOk, ui::iconExclamation);
    ::SetFocus(field);
    ::SendMessageW(field, EM_SETSEL, 0, -1);
    return false;
  }
  return true;
}

void ShutdownPage::btnShutdownManOkClick() {
  if (!FieldsInRange()) return;
  const ShutdownSettings s = SettingsFromControls();
  const std::wstring password = ui::GetText(C(L"edShutdownManPassword"));
  // The account buffers of the scheduler hold 126 characters; a longer text would be cut
  // and the job could never log on, so it is refused before anything is stored.
  if (password.size() > kMaxAccountChars || s.RunAsUsername.size() > kMaxAccountChars) {
    ui::FlatMessageBox(host_.Owner(), ui::AppTitle(),
                       Language().GetMessage(L"sAccountTooLong"), ui::bsOk, ui::iconExclamation);
    return;
  }
  // The password is never written to the settings file: an empty value there also
  // replaces whatever an older version kept.
  host_.AppSettings().WriteShutdown(s);
  UpdateJob(true);
}

bool ShutdownPage::SchedulerReady() {
  if (TaskSchedulerRunning(serviceName_)) return true;
  SchedulerService state;
  {
    BusyScope busy(host_);
    ui::TfrmPleaseWait& wait = host_.PleaseWait();
    bool stop = false;
    wait.SetStopTarget(&stop);
    wait.ShowPleaseWait(Language().GetMessage(L"sStartingTaskScheduler"), true);
    state = EnsureTaskSchedulerRunning(WorkControl{[] { ui::ProcessMessages(); }, &stop}, std::chrono::seconds(30),
                                       serviceName_);
    wait.SetStopTarget(nullptr);
    wait.CloseWait();
  }
  if (state == SchedulerService::Running) return true;
  if (state == SchedulerService::NotRunning)
    ui::FlatMessageBox(host_.Owner(), ui::AppTitle(), Language().GetMessage(L"sTaskSchedulerNotRunning"), ui::bsOk,
                       ui::iconStop);
  return false;
}

void ShutdownPage::UpdateJob(bool fromOk) {
  ShutdownJobRequest rq;
  rq.settings = SettingsFromControls();
  rq.appFolder = AppFolder();
  rq.password = ui::GetText(C(L"edShutdownManPassword"));
  rq.keepAccount = rq.password.empty() && rq.settings.RunAsUsername == loadedUser_;
  rq.jobName = jobName_;
  if (startsService_ && !SchedulerReady()) return;
  const ShutdownJobResult r = UpdateShutdownJob(rq);
  if (FAILED(r.createError)) {
    wchar_t code[16];
    swprintf(code, 16, L"%08lX", static_cast<unsigned long>(r.createError));
    ui::FlatShowMessage(host_.Owner(), L"Error in ActiveX.CoCreateInstance.Error Code :" + std::wstring(code));
    return;
  }
  if (!r.saved) {
    // The job keeps what it had; the user hears that the schedule shown is not in force.
    ui::FlatMessageBox(host_.Owner(), ui::AppTitle(),
                       FormatText(Language().GetMessage(L"sShutdownJobRefused"), {SystemErrorText(static_cast<DWORD>(r.error))}),
                       ui::bsOk, ui::iconStop);
    return;
  }
  if (fromOk) {
    loadedUser_ = rq.settings.RunAsUsername;
    ui::SetText(C(L"edShutdownManPassword"), L"");
  }
  ui::SetText(C(L"labNextRunTime"), r.nextRun ? RunTimeText(*r.nextRun) : Language().GetMessage(L"sUnableToDetermine"));
}

}  // namespace vtl
