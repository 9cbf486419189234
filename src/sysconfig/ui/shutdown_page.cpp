/*
 * Builds the shutdown schedule page and keeps it, the settings file and the task scheduler's job
 * in step. The constructor lays out the controls and collects those that follow the enable box in
 * schedule_, and cmbShutdownManagerWhenClick shows only the row that fits the chosen kind of
 * schedule. btnShutDownManagerClick loads stored settings into the controls and refreshes the job;
 * OK checks ranges and account lengths, writes the settings and refreshes the job again. UpdateJob
 * may go through WhenSchedulerReady, which can wait on a worker for the scheduler service, before
 * SaveJob hands the request over and shows the next run.
 */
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
#include "sysconfig/ui/pages.h"

namespace vtl {

namespace {

// Formats a run time in the user's short date and time formats, joined by a space; each buffer
// holds 128 characters.
std::wstring RunTimeText(const SYSTEMTIME& t) {
  wchar_t date[128] = {}, time[128] = {};
  ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, date, 128, nullptr);
  ::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &t, nullptr, time, 128);
  return std::wstring(date) + L" " + time;
}

}  // namespace

ShutdownPage::ShutdownPage(FeatureHost& host) : host_(host) {
  HWND p = host_.PageHandle(sysconfig_page::ShutdownManager);
  sysui::PageKit kit(host_.Controls());
  const TLanguage& lang = Language();
  enable_ = kit.Check(L"chkShutdownManagerEnable", p, 16, 12, 420);
  ui::ControlOf(enable_)->onClick = [this] { chkShutdownManagerEnableClick(); };
  // Both helpers record a control in schedule_ so the enable box can switch it on and off, then
  // pass it through unchanged for assignment.
  auto scheduled = [this](HWND wnd) {
    schedule_.push_back(wnd);
    return wnd;
  };
  auto scheduledNumber = [this](sysui::PageKit::NumberField field) {
    schedule_.push_back(field.edit);
    schedule_.push_back(field.arrows);
    return field;
  };

  scheduled(kit.Label(L"labShutdownManagerShutdown", p, 16, 47, 110));
  // The item order 0 once, 1 daily, 2 weekly, 3 monthly is what Type holds and what
  // cmbShutdownManagerWhenClick switches on.
  when_ = scheduled(kit.Combo(L"cmbShutdownManagerWhen", p, 130, 44, 150,
                              {lang.GetMessage(L"sOnce"), lang.GetMessage(L"sDaily"), lang.GetMessage(L"sWeekly"),
                               lang.GetMessage(L"sMonthly")}));
  ui::ControlOf(when_)->onChange = [this] { cmbShutdownManagerWhenClick(); };
  scheduled(kit.Label(L"labShutdownManagerStartTime", p, 16, 79, 110));
  hour_ = scheduledNumber(kit.Number(L"edShutdownManagerHour", p, 130, 76, 56, 0, 23));
  scheduled(kit.Label(L"Label32", p, 190, 79, 8));
  minute_ = scheduledNumber(kit.Number(L"edShutdownManagerMin", p, 200, 76, 56, 0, 59));

  // The interval row and the date row below both sit at y 108, and the week-day combo and
  // month-day field both sit at y 140; cmbShutdownManagerWhenClick shows only one of each pair.
  everyLabel_ = scheduled(kit.Label(L"labShutdownManagerEvery", p, 16, 111, 110));
  every_ = scheduledNumber(kit.Number(L"edShutdownManagerEvery", p, 130, 108, 56, 1, 23));
  everyUnit_ = scheduled(kit.Label(L"lablShutdownManagerUM", p, 192, 111, 120));
  dayLabel_ = scheduled(kit.Label(L"labDD", p, 130, 111, 40));
  day_ = scheduledNumber(kit.Number(L"edShutdownRunDay", p, 172, 108, 50, 1, 31));
  monthLabel_ = scheduled(kit.Label(L"labMM", p, 232, 111, 44));
  month_ = scheduledNumber(kit.Number(L"edShutdownRunMonth", p, 278, 108, 50, 1, 12));
  yearLabel_ = scheduled(kit.Label(L"labYY", p, 338, 111, 36));
  year_ = scheduledNumber(kit.Number(L"edShutdownRunYear", p, 376, 108, 64, 2000, 2030));

  runOnLabel_ = scheduled(kit.Label(L"labShutdownRunOn", p, 16, 143, 110));
  weekDay_ = scheduled(kit.Combo(L"cbWeekDay", p, 130, 140, 150,
                                 {L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday", L"Saturday", L"Sunday"}));
  monthDay_ = scheduledNumber(kit.Number(L"edMonthlyDay", p, 130, 140, 56, 1, 31));
  ui::ControlOf(monthDay_.edit)->onChange = [this] { chkShutdownManagerEnableClick(); };
  monthDayLabel_ = scheduled(kit.Label(L"labMonthlyMonth", p, 192, 143, 160));

  ask_ = scheduled(kit.Check(L"chkShutdownManagerAsk", p, 16, 174, 420));

  scheduled(kit.Label(L"labShutdownRunAs", p, 16, 209, 110));
  user_ = scheduled(kit.Combo(L"edShutdownManUsername", p, 130, 206, 200, {}));
  // The run-as list holds the local accounts; the combo is not editable, so only a listed account
  // can be chosen.
  for (const std::wstring& name : LocalAccounts())
    ::SendMessageW(user_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  scheduled(kit.Label(L"labShutdownPassword", p, 16, 241, 110));
  password_ = scheduled(kit.Edit(L"edShutdownManPassword", p, 130, 238, 200, ES_PASSWORD));
  ::SendMessageW(password_, EM_SETPASSWORDCHAR, L'*', 0);
  // The hint's caption marks its line break with "|".
  std::wstring hint = sysui::Caption(L"labShutdownUsernameHint");
  for (wchar_t& ch : hint)
    if (ch == L'|') ch = L'\n';
  // The hint is passed as text so the label shows the split version; the 34-pixel height leaves
  // room for the two lines.
  scheduled(kit.Label(L"labShutdownUsernameHint", p, 130, 266, 420, 34, hint));

  scheduled(kit.Label(L"labNextRun", p, 16, 308, 110));
  nextRunTime_ = scheduled(kit.Label(L"labNextRunTime", p, 130, 308, 300));
  // The OK button is not put in schedule_, so it stays usable while the schedule is switched off.
  ui::AddButton(host_.Controls(), L"btnShutdownManOk", p, 467, 332, 90, [this] { btnShutdownManOkClick(); });
}

// Maps a settings member to its edit by a linear search of seven pairs; a member not listed gives
// nullptr.
HWND ShutdownPage::NumberField(int ShutdownSettings::*field) const {
  const std::pair<int ShutdownSettings::*, HWND> fields[] = {
      {&ShutdownSettings::Hour, hour_.edit},         {&ShutdownSettings::Min, minute_.edit},
      {&ShutdownSettings::Every, every_.edit},       {&ShutdownSettings::MonthDay, monthDay_.edit},
      {&ShutdownSettings::Day, day_.edit},           {&ShutdownSettings::Month, month_.edit},
      {&ShutdownSettings::Year, year_.edit},
  };
  for (const auto& [f, wnd] : fields)
    if (f == field) return wnd;
  return nullptr;
}

void ShutdownPage::LoadControls(const ShutdownSettings& s) {
  ui::SetChecked(enable_, s.Enabled);
  sysui::SetComboIndex(when_, s.Type);
  sysui::SetNumber(hour_.edit, s.Hour);
  sysui::SetNumber(minute_.edit, s.Min);
  sysui::SetNumber(every_.edit, s.Every);
  ui::SetChecked(ask_, s.Ask);
  sysui::SetComboIndex(weekDay_, s.WeekDay);
  sysui::SetNumber(monthDay_.edit, s.MonthDay);
  // wParam -1 searches the whole list and CB_FINDSTRINGEXACT ignores case; an account that is not
  // listed leaves the combo with no selection.
  const LRESULT at = ::SendMessageW(user_, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(s.RunAsUsername.c_str()));
  sysui::SetComboIndex(user_, at == CB_ERR ? -1 : static_cast<int>(at));
  // The password is never kept by us: the field always starts empty.
  ui::SetText(password_, L"");
  sysui::SetNumber(day_.edit, s.Day);
  sysui::SetNumber(month_.edit, s.Month);
  sysui::SetNumber(year_.edit, s.Year);
}

ShutdownSettings ShutdownPage::SettingsFromControls() const {
  ShutdownSettings s;
  s.Enabled = ui::IsChecked(enable_);
  // No selection (-1) counts as type 0, a single run.
  s.Type = std::max(0, sysui::ComboIndex(when_));
  // Each fallback is the value of a freshly constructed ShutdownSettings, used when the field
  // holds no parsable int.
  s.Hour = sysui::NumberValue(hour_.edit, s.Hour);
  s.Min = sysui::NumberValue(minute_.edit, s.Min);
  s.Every = sysui::NumberValue(every_.edit, s.Every);
  s.Ask = ui::IsChecked(ask_);
  s.WeekDay = sysui::ComboIndex(weekDay_);
  s.MonthDay = sysui::NumberValue(monthDay_.edit, s.MonthDay);
  s.RunAsUsername = ui::GetText(user_);
  s.Day = sysui::NumberValue(day_.edit, s.Day);
  s.Month = sysui::NumberValue(month_.edit, s.Month);
  s.Year = sysui::NumberValue(year_.edit, s.Year);
  return s;
}

void ShutdownPage::btnShutDownManagerClick() {
  // A damaged settings file cannot put a number into a field that the scheduler refuses.
  const ShutdownSettings s = WithinRanges(host_.AppSettings().ReadShutdown());
  // Recorded before UpdateJob so that an unchanged account with an empty password keeps the logon
  // the job already has.
  loadedUser_ = s.RunAsUsername;
  LoadControls(s);
  // Runs after LoadControls because it reads the combo's new index to pick the visible row.
  cmbShutdownManagerWhenClick();
  chkShutdownManagerEnableClick();
  // With fromOk false, a successful save leaves loadedUser_ and the password field as they are.
  UpdateJob(false);
}

void ShutdownPage::cmbShutdownManagerWhenClick() {
  const int t = sysui::ComboIndex(when_);
  static constexpr const wchar_t* kUnits[] = {L"", L"sDays", L"sWeeks", L"sMonths"};
  // Index 0, a single run, has no interval, so kUnits[0] is never read.
  if (t >= 1 && t <= 3) ui::SetText(everyUnit_, Language().GetMessage(kUnits[t]));
  for (HWND w : {everyLabel_, every_.edit, every_.arrows, everyUnit_}) ui::Show(w, t != 0);
  // Types 2 and 3 share the run-on label; type 0 shows the date fields in place of the interval
  // row.
  ui::Show(runOnLabel_, t > 1);
  ui::Show(weekDay_, t == 2);
  for (HWND w : {monthDay_.edit, monthDay_.arrows, monthDayLabel_}) ui::Show(w, t == 3);
  for (HWND w : {day_.edit, month_.edit, year_.edit, dayLabel_, monthLabel_, yearLabel_, day_.arrows, month_.arrows,
                 year_.arrows})
    ui::Show(w, t == 0);
}

void ShutdownPage::chkShutdownManagerEnableClick() {
  const bool on = ui::IsChecked(enable_);
  // Every collected control follows the box, labels and arrows included.
  for (HWND w : schedule_) ::EnableWindow(w, on);
}

bool ShutdownPage::FieldsInRange() {
  // The arrows keep to the range, typing does not: a number the scheduler would refuse is
  // sent back to its field before anything is stored.
  for (const ShutdownRange& r : ShutdownRanges()) {
    HWND field = NumberField(r.field);
    // INT_MIN as the fallback makes an empty or unparsable field fail unless a range starts at
    // INT_MIN; an hour typed as 24 against 0..23 shows the message, focuses the edit and selects
    // its text.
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
  // The check runs before the controls are read, so nothing is saved from a refused field.
  if (!FieldsInRange()) return;
  const ShutdownSettings s = SettingsFromControls();
  const std::wstring password = ui::GetText(password_);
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
  // true: after a successful save the account is remembered and the typed password cleared.
  UpdateJob(true);
}

void ShutdownPage::WhenSchedulerReady(std::function<void()> then) {
  // With the service already running, `then` runs at once and no wait window appears.
  if (TaskSchedulerRunning(serviceName_)) {
    then();
    return;
  }
  // Shared so that the busy state lasts until the done callback drops it, however the wait ends.
  auto busy = std::make_shared<BusyScope>(host_);
  ui::TfrmPleaseWait& wait = host_.PleaseWait();
  wait.ShowPleaseWait(Language().GetMessage(L"sStartingTaskScheduler"), true);
  // Written by the worker and read by the done callback; it starts as NotRunning.
  auto state = std::make_shared<SchedulerService>(SchedulerService::NotRunning);
  // The worker gives the service up to 30 seconds, and wait_ keeps the job so Cancel can reach it.
  wait_ = ui::BackgroundJob::Start(
      [state, service = serviceName_](const ui::BackgroundJob::Context& job) {
        *state = EnsureTaskSchedulerRunning(job.Work(), std::chrono::seconds(30), service);
      },
      [this, state, busy, then = std::move(then), &wait]() mutable {
        // Cancel is unhooked before the window closes so a late click cannot reach a job that has
        // already finished.
        wait.onCancel = nullptr;
        wait.CloseWait();
        busy.reset();
        if (*state == SchedulerService::Running) {
          then();
          return;
        }
        if (*state == SchedulerService::NotRunning)
          ui::FlatMessageBox(host_.Owner(), ui::AppTitle(), Language().GetMessage(L"sTaskSchedulerNotRunning"),
                             ui::bsOk, ui::iconStop);
      });
  // Set after Start returns, so the handler captures the job that is running.
  wait.onCancel = [job = wait_] { job->Stop(); };
}

void ShutdownPage::UpdateJob(bool fromOk) {
  // While a wait is in progress a new request is dropped, so two job updates never run together.
  if (wait_ && !wait_->Finished()) return;
  ShutdownJobRequest rq;
  rq.settings = SettingsFromControls();
  rq.appFolder = AppFolder();
  rq.password = ui::GetText(password_);
  // The stored logon is kept only when no password was typed and the account is the one last
  // given: loaded X, empty password, still X gives true; choosing Y or typing a password gives
  // false.
  rq.keepAccount = rq.password.empty() && rq.settings.RunAsUsername == loadedUser_;
  rq.jobName = jobName_;
  // The request is moved into the callback, which may run only after the wait ends.
  if (startsService_) WhenSchedulerReady([this, rq = std::move(rq), fromOk] { SaveJob(rq, fromOk); });
  else SaveJob(rq, fromOk);
}

void ShutdownPage::SaveJob(const ShutdownJobRequest& rq, bool fromOk) {
  const ShutdownJobResult r = UpdateShutdownJob(rq);
  // When the scheduler object cannot be created, its HRESULT is shown and nothing else on the page
  // changes.
  if (FAILED(r.createError)) {
    wchar_t code[16];
    // A failing HRESULT prints as eight upper-case hex digits.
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
  // Only a save from OK adopts the new account and clears the typed password.
  if (fromOk) {
    loadedUser_ = rq.settings.RunAsUsername;
    ui::SetText(password_, L"");
  }
  // When the job reports no next run, the label says it cannot be determined.
  ui::SetText(nextRunTime_, r.nextRun ? RunTimeText(*r.nextRun) : Language().GetMessage(L"sUnableToDetermine"));
}

}  // namespace vtl
