/*
 * Keeps the scheduled shutdown as a work item of the COM task scheduler that runs pwrdn.exe with a
 * single trigger built from range-checked settings. UpdateShutdownJob writes it directly, or
 * inside a journal record when a journal is given. The journal kind registered here captures a job
 * as named text fields and applies a recorded state by deleting the job, or by rebuilding it
 * through JobFromFields and RestoreShutdownJob. Separate helpers check or start the scheduler
 * service, waiting in a loop that pumps and can be cancelled. Another helper lists the usable
 * local accounts.
 */
#include "sysconfig/shutdown_job.h"

#include <lm.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <type_traits>

#include "frame/journal.h"
#include "frame/strings.h"
#include "frame/win/handles.h"

namespace vtl {

namespace {

// MinGW does not link __uuidof for these classes.
const GUID kClsidCTaskScheduler = {0x148BD52A, 0xA2AB, 0x11CE, {0xB1, 0x1F, 0x00, 0xAA, 0x00, 0x53, 0x05, 0x03}};
const GUID kIidITaskScheduler = {0x148BD527, 0xA2AB, 0x11CE, {0xB1, 0x1F, 0x00, 0xAA, 0x00, 0x53, 0x05, 0x03}};
const GUID kClsidCTask = {0x148BD520, 0xA2AB, 0x11CE, {0xB1, 0x1F, 0x00, 0xAA, 0x00, 0x53, 0x05, 0x03}};
const GUID kIidITask = {0x148BD524, 0xA2AB, 0x11CE, {0xB1, 0x1F, 0x00, 0xAA, 0x00, 0x53, 0x05, 0x03}};
const GUID kIidIPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// An in-process COM object, so COM must be initialised on the calling thread.
HRESULT Scheduler(win::ComPtr<ITaskScheduler>& out) {
  return ::CoCreateInstance(kClsidCTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, kIidITaskScheduler, out.put_void());
}

// Fails when no job of that name exists; callers treat any failure as a cue to create the job.
HRESULT OpenJob(ITaskScheduler* ts, const std::wstring& name, win::ComPtr<ITask>& job) {
  return ts->Activate(name.c_str(), kIidITask, reinterpret_cast<IUnknown**>(job.put()));
}

constexpr std::wstring_view kShutdownJobKind = L"ShutdownJob";

// Copies a task-allocated string and frees it with CoTaskMemFree; null gives an empty string.
std::wstring TakeString(LPWSTR s) {
  std::wstring out = s ? s : L"";
  if (s) ::CoTaskMemFree(s);
  return out;
}

}  // namespace

// Each row pairs a settings field, through a pointer to member, with its inclusive bounds;
// WithinRanges walks them all.
const std::vector<ShutdownRange>& ShutdownRanges() {
  static const std::vector<ShutdownRange> ranges = {
      {L"edShutdownManagerHour", &ShutdownSettings::Hour, 0, 23},
      {L"edShutdownManagerMin", &ShutdownSettings::Min, 0, 59},
      {L"edShutdownManagerEvery", &ShutdownSettings::Every, 1, 23},
      {L"edMonthlyDay", &ShutdownSettings::MonthDay, 1, 31},
      {L"edShutdownRunDay", &ShutdownSettings::Day, 1, 31},
      {L"edShutdownRunMonth", &ShutdownSettings::Month, 1, 12},
      {L"edShutdownRunYear", &ShutdownSettings::Year, 2000, 2030},
  };
  return ranges;
}

ShutdownSettings WithinRanges(ShutdownSettings s) {
  // Clamped rather than rejected: Hour 27 becomes 23, Every 0 becomes 1, Year 1999 becomes 2000.
  for (const ShutdownRange& r : ShutdownRanges()) s.*r.field = std::clamp(s.*r.field, r.min, r.max);
  // Type and WeekDay are not clamped: an out-of-range value falls back to 0 (once, Monday).
  if (s.Type < 0 || s.Type > 3) s.Type = 0;
  if (s.WeekDay < 0 || s.WeekDay > 6) s.WeekDay = 0;
  return s;
}

// Starts from the caller's trigger, so end date, duration, interval and random minutes keep their
// values; only begin date, start time, flags and the kind-specific part change.
TASK_TRIGGER MakeShutdownTrigger(const ShutdownSettings& s, TASK_TRIGGER t) {
  t.cbTriggerSize = sizeof(TASK_TRIGGER);
  t.wBeginYear = static_cast<WORD>(s.Year);
  t.wBeginMonth = static_cast<WORD>(s.Month);
  t.wBeginDay = static_cast<WORD>(s.Day);
  t.wStartHour = static_cast<WORD>(s.Hour);
  t.wStartMinute = static_cast<WORD>(s.Min);
  // rgFlags is overwritten as a whole, so any other flag the trigger had is cleared.
  t.rgFlags = s.Enabled ? 0 : TASK_TRIGGER_FLAG_DISABLED;
  switch (s.Type) {
    case 1:
      t.TriggerType = TASK_TIME_TRIGGER_DAILY;
      t.Type.Daily.DaysInterval = static_cast<WORD>(s.Every);
      break;
    case 2: {
      static constexpr WORD kDays[] = {TASK_MONDAY, TASK_TUESDAY, TASK_WEDNESDAY, TASK_THURSDAY,
                                       TASK_FRIDAY, TASK_SATURDAY, TASK_SUNDAY};
      t.TriggerType = TASK_TIME_TRIGGER_WEEKLY;
      t.Type.Weekly.WeeksInterval = static_cast<WORD>(s.Every);
      // WeekDay counts from Monday: 2 picks TASK_WEDNESDAY and 6 picks TASK_SUNDAY.
      t.Type.Weekly.rgfDaysOfTheWeek = s.WeekDay >= 0 && s.WeekDay < 7 ? kDays[s.WeekDay] : TASK_MONDAY;
      break;
    }
    case 3:
      t.TriggerType = TASK_TIME_TRIGGER_MONTHLYDATE;
      // Bit n-1 stands for day n: MonthDay 15 gives 1 << 14. The months mask has all twelve bits
      // set, so the job runs every month.
      t.Type.MonthlyDate.rgfDays = s.MonthDay >= 1 && s.MonthDay <= 31 ? 1u << (s.MonthDay - 1) : 1u;
      t.Type.MonthlyDate.rgfMonths = 0x0FFF;
      break;
    // Type 0, and any value not handled above, runs once at the begin date and start time.
    default:
      t.TriggerType = TASK_TIME_TRIGGER_ONCE;
      break;
  }
  return t;
}

namespace {
// Declared ahead so UpdateShutdownJob can wrap it.
ShutdownJobResult UpdateJob(const ShutdownJobRequest& rq);
}  // namespace

ShutdownJobResult UpdateShutdownJob(const ShutdownJobRequest& rq) {
  if (!rq.journal) return UpdateJob(rq);
  // The job kind is registered before the record is made, so the journal can capture and later
  // apply the item.
  RegisterShutdownJobJournal();
  journal::Change change;
  change.part = journal::Part::ShutdownManager;
  // Reading the job first picks the change kind and the line, Created or Changed.
  const bool exists = ReadShutdownJob(rq.jobName).has_value();
  change.kind = exists ? journal::ChangeKind::Changed : journal::ChangeKind::Created;
  change.line = std::wstring(exists ? L"Changed" : L"Created") + L" the scheduled shutdown job \"" + rq.jobName + L"\"";
  change.items.push_back(journal::Item::Custom(std::wstring(kShutdownJobKind), rq.jobName));
  ShutdownJobResult r;
  // A false answer from WithRecord is reported as ERROR_WRITE_FAULT in error, replacing whatever
  // UpdateJob stored there.
  if (!journal::WithRecord(rq.journal, std::move(change), [&] { r = UpdateJob(rq); }))
    r.error = HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
  return r;
}

namespace {

ShutdownJobResult UpdateJob(const ShutdownJobRequest& rq) {
  ShutdownJobResult r;
  win::ComPtr<ITaskScheduler> ts;
  // A failure to create the scheduler is kept apart in createError, and error stays unset.
  r.createError = Scheduler(ts);
  if (FAILED(r.createError)) return r;

  // Each step stops the update at its first failure, which is kept for the caller.
  auto ok = [&r](HRESULT hr) {
    if (FAILED(hr)) r.error = hr;
    return SUCCEEDED(hr);
  };
  win::ComPtr<ITask> job;
  bool isNew = false;
  // Any failure to open, not only a missing job, leads to a new work item of that name.
  if (FAILED(OpenJob(ts.get(), rq.jobName, job))) {
    if (!ok(ts->NewWorkItem(rq.jobName.c_str(), kClsidCTask, kIidITask, reinterpret_cast<IUnknown**>(job.put()))))
      return r;
    isNew = true;
    WORD index = 0;
    win::ComPtr<ITaskTrigger> created;
    // A new work item has no trigger; this creates one so that GetTrigger(0) below finds it. The
    // returned interface is released at once.
    if (!ok(job->CreateTrigger(&index, created.put()))) return r;
  }
  const ShutdownSettings& s = rq.settings;
  // appFolder is joined to the file name directly, so it must already end with a separator.
  if (!ok(job->SetApplicationName((rq.appFolder + L"pwrdn.exe").c_str())) ||
      !ok(job->SetParameters(s.Ask ? L"ask" : L"")) || !ok(job->SetWorkingDirectory(rq.appFolder.c_str())))
    return r;
  // A job starts at normal priority; asking only when it differs keeps schedulers that
  // cannot change it (Wine answers "not implemented") usable.
  DWORD priority = 0;
  if ((FAILED(job->GetPriority(&priority)) || priority != NORMAL_PRIORITY_CLASS) &&
      !ok(job->SetPriority(NORMAL_PRIORITY_CLASS)))
    return r;
  // An existing job keeps its account when keepAccount is set; a new job always gets its account
  // written.
  if (isNew || !rq.keepAccount) {
    // Too long a name or password fails with E_INVALIDARG before anything is passed to the
    // scheduler.
    if (s.RunAsUsername.size() > kMaxAccountChars || rq.password.size() > kMaxAccountChars) {
      r.error = E_INVALIDARG;
      return r;
    }
    // An empty user name is passed as an empty account with no password.
    if (!ok(s.RunAsUsername.empty() ? job->SetAccountInformation(L"", nullptr)
                                    : job->SetAccountInformation(s.RunAsUsername.c_str(), rq.password.c_str())))
      return r;
  }
  win::ComPtr<ITaskTrigger> trigger;
  TASK_TRIGGER t{};
  t.cbTriggerSize = sizeof t;
  // Only trigger 0 is edited. Reading it first lets MakeShutdownTrigger keep the fields it does
  // not set.
  if (!ok(job->GetTrigger(0, trigger.put())) || !ok(trigger->GetTrigger(&t))) return r;
  t = MakeShutdownTrigger(s, t);
  if (!ok(trigger->SetTrigger(&t))) return r;
  SYSTEMTIME next{};
  // Only S_OK fills nextRun; any other success code leaves it empty.
  if (job->GetNextRunTime(&next) == S_OK) r.nextRun = next;
  win::ComPtr<IPersistFile> file;
  if (!ok(job->QueryInterface(kIidIPersistFile, file.put_void()))) return r;
  // Until this save every change exists only in the in-memory job; a null name saves to the job's
  // own file.
  r.saved = ok(file->Save(nullptr, TRUE));
  return r;
}

}  // namespace

// Empty only when the scheduler or the job cannot be opened; a failing getter just leaves its
// field empty or zero.
std::optional<ShutdownJobInfo> ReadShutdownJob(const std::wstring& jobName) {
  win::ComPtr<ITaskScheduler> ts;
  win::ComPtr<ITask> job;
  if (FAILED(Scheduler(ts)) || FAILED(OpenJob(ts.get(), jobName, job))) return std::nullopt;
  ShutdownJobInfo info;
  LPWSTR s = nullptr;
  if (SUCCEEDED(job->GetApplicationName(&s))) info.application = TakeString(s);
  // Reset after each getter, so one that fails without writing cannot hand the string just freed
  // to TakeString again.
  s = nullptr;
  if (SUCCEEDED(job->GetParameters(&s))) info.parameters = TakeString(s);
  s = nullptr;
  if (SUCCEEDED(job->GetWorkingDirectory(&s))) info.workingDirectory = TakeString(s);
  s = nullptr;
  if (SUCCEEDED(job->GetAccountInformation(&s))) info.account = TakeString(s);
  job->GetPriority(&info.priority);
  job->GetTriggerCount(&info.triggerCount);
  win::ComPtr<ITaskTrigger> trigger;
  info.trigger.cbTriggerSize = sizeof(TASK_TRIGGER);
  // Only the first trigger is read, while triggerCount reports them all.
  if (info.triggerCount > 0 && SUCCEEDED(job->GetTrigger(0, trigger.put()))) trigger->GetTrigger(&info.trigger);
  return info;
}

bool DeleteShutdownJob(const std::wstring& jobName) {
  win::ComPtr<ITaskScheduler> ts;
  if (FAILED(Scheduler(ts))) return false;
  // The task scheduler service reads a job file whenever it changes: just after the job
  // was written, the file may still be open there for a moment.
  for (int attempt = 0;; ++attempt) {
    const HRESULT hr = ts->Delete(jobName.c_str());
    if (SUCCEEDED(hr)) return true;
    // Up to 21 attempts 50 ms apart, about one second; a job that is not there ends the loop at
    // once with false.
    if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || attempt == 20) return false;
    ::Sleep(50);
  }
}

// Opens or creates the job, writes every field of info into it and saves it. Returns the first
// failing HRESULT, or the result of the save.
HRESULT RestoreShutdownJob(const std::wstring& jobName, const ShutdownJobInfo& info) {
  win::ComPtr<ITaskScheduler> ts;
  HRESULT hr = Scheduler(ts);
  if (FAILED(hr)) return hr;
  win::ComPtr<ITask> job;
  if (FAILED(OpenJob(ts.get(), jobName, job))) {
    hr = ts->NewWorkItem(jobName.c_str(), kClsidCTask, kIidITask, reinterpret_cast<IUnknown**>(job.put()));
    if (FAILED(hr)) return hr;
  }
  if (FAILED(hr = job->SetApplicationName(info.application.c_str())) ||
      FAILED(hr = job->SetParameters(info.parameters.c_str())) ||
      FAILED(hr = job->SetWorkingDirectory(info.workingDirectory.c_str())))
    return hr;
  DWORD priority = 0;
  // The priority is set only when it differs, as UpdateJob does.
  if ((FAILED(job->GetPriority(&priority)) || priority != info.priority) && FAILED(hr = job->SetPriority(info.priority)))
    return hr;
  LPWSTR now = nullptr;
  const std::wstring account = SUCCEEDED(job->GetAccountInformation(&now)) ? TakeString(now) : std::wstring();
  // The account is written only when it changed, and always with no password.
  if (account != info.account && FAILED(hr = job->SetAccountInformation(info.account.c_str(), nullptr))) return hr;
  WORD count = 0;
  job->GetTriggerCount(&count);
  // When info has no trigger, any triggers the job already has are left as they are.
  if (info.triggerCount > 0) {
    win::ComPtr<ITaskTrigger> trigger;
    WORD index = 0;
    // Reuses trigger 0 when there is one; otherwise one is created.
    hr = count > 0 ? job->GetTrigger(0, trigger.put()) : job->CreateTrigger(&index, trigger.put());
    if (FAILED(hr)) return hr;
    TASK_TRIGGER t = info.trigger;
    t.cbTriggerSize = sizeof t;
    if (FAILED(hr = trigger->SetTrigger(&t))) return hr;
  }
  win::ComPtr<IPersistFile> file;
  if (FAILED(hr = job->QueryInterface(kIidIPersistFile, file.put_void()))) return hr;
  return file->Save(nullptr, TRUE);
}

namespace {

// The job as the journal keeps it: every field by name, numbers in decimal; the trigger's
// kind-dependent part as its six meaningful bytes.
std::vector<std::pair<std::wstring, std::wstring>> JobFields(const ShutdownJobInfo& j) {
  const TASK_TRIGGER& t = j.trigger;
  unsigned char type[6] = {};
  // Each byte becomes two lowercase hex digits, so "type" is always 12 characters; JobFromFields
  // requires exactly that length.
  std::memcpy(type, &t.Type, std::min(sizeof type, sizeof t.Type));
  std::wstring typeHex;
  for (unsigned char b : type) {
    wchar_t two[3];
    swprintf(two, 3, L"%02x", b);
    typeHex += two;
  }
  // Numbers are unpadded decimal: hour 7 and minute 5 give "7:5".
  auto n = [](unsigned long long v) { return std::to_wstring(v); };
  return {{L"application", j.application}, {L"parameters", j.parameters}, {L"workingDirectory", j.workingDirectory},
          {L"account", j.account}, {L"priority", n(j.priority)}, {L"triggerCount", n(j.triggerCount)},
          {L"beginDate", n(t.wBeginYear) + L"-" + n(t.wBeginMonth) + L"-" + n(t.wBeginDay)},
          {L"endDate", n(t.wEndYear) + L"-" + n(t.wEndMonth) + L"-" + n(t.wEndDay)},
          {L"start", n(t.wStartHour) + L":" + n(t.wStartMinute)}, {L"duration", n(t.MinutesDuration)},
          {L"interval", n(t.MinutesInterval)}, {L"flags", n(t.rgFlags)}, {L"triggerType", n(t.TriggerType)},
          {L"type", typeHex}, {L"randomMinutes", n(t.wRandomMinutesInterval)}};
}

std::optional<ShutdownJobInfo> JobFromFields(const std::vector<std::pair<std::wstring, std::wstring>>& fields) {
  // A missing name reads as empty text. For a number field that rejects the whole record; for a
  // text field it gives an empty string. When a name appears twice, the map keeps the first.
  std::map<std::wstring, std::wstring> f(fields.begin(), fields.end());
  ShutdownJobInfo j;
  j.application = f[L"application"];
  j.parameters = f[L"parameters"];
  j.workingDirectory = f[L"workingDirectory"];
  j.account = f[L"account"];
  auto num = [](std::wstring_view text, auto& out) {
    long long v = 0;
    // Negative or unparsable text rejects the field; the value is cast to the target's type.
    if (!TryParseInt64(text, v) || v < 0) return false;
    out = static_cast<std::remove_reference_t<decltype(out)>>(v);
    return true;
  };
  // Splits on sep, one piece per output in order: "7:5" gives 7 and 5. Pieces beyond the outputs
  // are ignored, and a short text leaves the later outputs with empty text.
  auto parts = [&](const std::wstring& text, wchar_t sep, auto&... out) {
    std::wstring_view rest = text;
    bool ok = true;
    auto one = [&](auto& o) {
      const size_t at = rest.find(sep);
      ok = ok && num(rest.substr(0, at), o);
      rest = at == std::wstring_view::npos ? std::wstring_view() : rest.substr(at + 1);
    };
    (one(out), ...);
    return ok;
  };
  TASK_TRIGGER& t = j.trigger;
  t.cbTriggerSize = sizeof t;
  const std::wstring& type = f[L"type"];
  if (!num(f[L"priority"], j.priority) || !num(f[L"triggerCount"], j.triggerCount) ||
      !parts(f[L"beginDate"], L'-', t.wBeginYear, t.wBeginMonth, t.wBeginDay) ||
      !parts(f[L"endDate"], L'-', t.wEndYear, t.wEndMonth, t.wEndDay) ||
      !parts(f[L"start"], L':', t.wStartHour, t.wStartMinute) || !num(f[L"duration"], t.MinutesDuration) ||
      !num(f[L"interval"], t.MinutesInterval) || !num(f[L"flags"], t.rgFlags) ||
      !num(f[L"randomMinutes"], t.wRandomMinutesInterval) || type.size() != 12)
    return std::nullopt;
  int triggerType = 0;
  if (!num(f[L"triggerType"], triggerType)) return std::nullopt;
  t.TriggerType = static_cast<TASK_TRIGGER_TYPE>(triggerType);
  unsigned char bytes[6] = {};
  for (size_t i = 0; i < 6; ++i) {
    unsigned v = 0;
    // Reads the two hex digits at offset 2*i; any non-hex pair rejects the record.
    if (swscanf(type.c_str() + 2 * i, L"%2x", &v) != 1) return std::nullopt;
    bytes[i] = static_cast<unsigned char>(v);
  }
  std::memcpy(&t.Type, bytes, std::min(sizeof bytes, sizeof t.Type));
  return j;
}

}  // namespace

void RegisterShutdownJobJournal() {
  journal::CustomKind kind;
  // A job that cannot be read is captured with present false and no fields.
  kind.capture = [](const journal::Item& item, const journal::Context&) -> std::optional<journal::ItemState> {
    journal::ItemState s;
    if (std::optional<ShutdownJobInfo> j = ReadShutdownJob(item.path)) {
      s.present = true;
      s.fields = JobFields(*j);
    }
    return s;
  };
  kind.apply = [](const journal::Item& item, const journal::ItemState& target, const journal::Context&) {
    // An absent target deletes the job; a job that is already gone counts as done.
    if (!target.present) {
      if (!ReadShutdownJob(item.path)) return door::Outcome::Ok();
      // Any delete failure is reported as access denied, whatever the cause.
      return DeleteShutdownJob(item.path) ? door::Outcome::Ok() : door::Outcome::System(ERROR_ACCESS_DENIED);
    }
    std::optional<ShutdownJobInfo> j = JobFromFields(target.fields);
    // Fields that do not parse are refused instead of rebuilding a partial job.
    if (!j) return door::Outcome::Refused(door::Refusal::BadName);
    const HRESULT hr = RestoreShutdownJob(item.path, *j);
    // A failed HRESULT is passed on unchanged, as a DWORD system code.
    return SUCCEEDED(hr) ? door::Outcome::Ok() : door::Outcome::System(static_cast<DWORD>(hr));
  };
  kind.text = [](const journal::Item& item) { return L"scheduled shutdown job \"" + item.path + L"\""; };
  journal::RegisterKind(std::wstring(kShutdownJobKind), std::move(kind));
}

namespace {

// Lets UniqueHandle close service-manager and service handles with CloseServiceHandle; null counts
// as invalid.
struct ServiceHandleTraits {  // a service manager or a service
  using type = SC_HANDLE;
  static type invalid() noexcept { return nullptr; }
  static void close(type h) noexcept { ::CloseServiceHandle(h); }
};
using ServiceHandle = win::UniqueHandle<ServiceHandleTraits>;

DWORD ServiceState(SC_HANDLE svc) {
  SERVICE_STATUS st{};
  // 0 on a failed query: it matches no service state, so callers treat it as not running.
  return ::QueryServiceStatus(svc, &st) ? st.dwCurrentState : 0;
}

}  // namespace

// Any failure to open the manager or the service counts as not running.
bool TaskSchedulerRunning(const std::wstring& service) {
  ServiceHandle scm(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!scm) return false;
  ServiceHandle svc(::OpenServiceW(scm.get(), service.c_str(), SERVICE_QUERY_STATUS));
  return svc && ServiceState(svc.get()) == SERVICE_RUNNING;
}

SchedulerService EnsureTaskSchedulerRunning(const WorkControl& work, std::chrono::milliseconds limit,
                                            const std::wstring& service) {
  ServiceHandle scm(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!scm) return SchedulerService::NotRunning;
  // A user who may not start services may still see that it runs.
  ServiceHandle svc(::OpenServiceW(scm.get(), service.c_str(), SERVICE_QUERY_STATUS | SERVICE_START));
  // With query-only rights, a stopped service fails the start request below and gives NotRunning.
  if (!svc) svc.reset(::OpenServiceW(scm.get(), service.c_str(), SERVICE_QUERY_STATUS));
  if (!svc) return SchedulerService::NotRunning;
  DWORD state = ServiceState(svc.get());
  if (state == SERVICE_RUNNING) return SchedulerService::Running;
  // A service already starting is not asked again; ERROR_SERVICE_ALREADY_RUNNING still leads into
  // the wait.
  if (state != SERVICE_START_PENDING && !::StartServiceW(svc.get(), 0, nullptr) &&
      ::GetLastError() != ERROR_SERVICE_ALREADY_RUNNING)
    return SchedulerService::NotRunning;
  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    state = ServiceState(svc.get());
    if (state == SERVICE_RUNNING) return SchedulerService::Running;
    const auto waited = std::chrono::steady_clock::now() - started;
    // Still (or again) stopped a while after the start request, or in any state but
    // starting: it will not come up by waiting longer.
    if (state != SERVICE_START_PENDING && (state != SERVICE_STOPPED || waited > std::chrono::seconds(5)))
      return SchedulerService::NotRunning;
    // limit bounds the whole wait. A service still stopped is tolerated for 5 s, but a larger
    // limit does not extend that.
    if (waited >= limit) return SchedulerService::NotRunning;
    // Pump lets the caller's window stay responsive; a stop request ends the wait with Cancelled.
    work.Pump();
    if (work.Stopped()) return SchedulerService::Cancelled;
    ::Sleep(50);
  }
}

std::vector<std::wstring> LocalAccounts() {
  std::vector<std::wstring> out;
  DWORD index = 0;
  for (;;) {
    DWORD count = 0;
    void* buf = nullptr;
    // Level 1 returns user accounts, one entry per call, starting at index.
    const NET_API_STATUS rc = ::NetQueryDisplayInformation(nullptr, 1, index, 1, MAX_PREFERRED_LENGTH, &count, &buf);
    if (rc != NERR_Success && rc != ERROR_MORE_DATA) {
      if (buf) ::NetApiBufferFree(buf);
      break;
    }
    const auto* users = static_cast<const NET_DISPLAY_USER*>(buf);
    for (DWORD i = 0; i < count; ++i) {
      // Disabled accounts and accounts that need no password are left out.
      if (!(users[i].usri1_flags & (UF_ACCOUNTDISABLE | UF_PASSWD_NOTREQD)) && users[i].usri1_name)
        out.emplace_back(users[i].usri1_name);
      // The next call starts at the index the last returned entry gives.
      index = users[i].usri1_next_index;
    }
    if (buf) ::NetApiBufferFree(buf);
    // Stops on a final batch, or when nothing came back, so a stuck enumeration cannot loop
    // forever.
    if (rc != ERROR_MORE_DATA || count == 0) break;
  }
  return out;
}

}  // namespace vtl
