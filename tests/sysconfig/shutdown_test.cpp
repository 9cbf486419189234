// The shutdown job through the system's task scheduler, read back after each save, and
// what pwrdn.exe decides from its arguments (the shutdown itself is replaced here).
#include <gtest/gtest.h>

#include <cstring>

#include "frame/journal.h"
#include "support/fixtures.h"
#include "sysconfig/powerdown.h"
#include "sysconfig/shutdown_job.h"

using namespace vtl;

namespace {

constexpr wchar_t kJob[] = L"Vantrel Test Shutdown Task";

// Numbers from a damaged settings file are brought into the range the trigger accepts.
TEST(ShutdownTrigger, StoredNumbersAreKeptInRange) {
  struct Case {
    int ShutdownSettings::*field;
    int stored, want;
  } cases[] = {
      {&ShutdownSettings::Hour, 99, 23},   {&ShutdownSettings::Hour, -1, 0},   {&ShutdownSettings::Hour, 7, 7},
      {&ShutdownSettings::Min, 75, 59},    {&ShutdownSettings::Every, 0, 1},   {&ShutdownSettings::Every, 40, 23},
      {&ShutdownSettings::MonthDay, 32, 31}, {&ShutdownSettings::Day, 0, 1},  {&ShutdownSettings::Month, 13, 12},
      {&ShutdownSettings::Year, 1999, 2000}, {&ShutdownSettings::Year, 2031, 2030}, {&ShutdownSettings::Type, 9, 0},
      {&ShutdownSettings::WeekDay, 7, 0},
  };
  for (const Case& c : cases) {
    ShutdownSettings s;
    s.*c.field = c.stored;
    const ShutdownSettings got = WithinRanges(s);
    EXPECT_EQ(got.*c.field, c.want) << c.stored;
    ShutdownSettings others = got;
    others.*c.field = ShutdownSettings{}.*c.field;
    EXPECT_EQ(others, ShutdownSettings{}) << c.stored;  // nothing else moves
  }
}

TEST(ShutdownTrigger, FieldsFollowTheSettings) {
  TASK_TRIGGER base{};
  base.cbTriggerSize = sizeof base;
  base.wRandomMinutesInterval = 7;  // a field the settings do not name is kept
  base.rgFlags = TASK_TRIGGER_FLAG_HAS_END_DATE;
  ShutdownSettings s;
  s.Enabled = true;
  s.Hour = 22;
  s.Min = 45;
  s.Day = 3;
  s.Month = 4;
  s.Year = 2027;

  struct Case {
    int type, every, weekDay, monthDay;
    WORD triggerType;
    DWORD value;  // the type's interval, days of the week or days of the month
  } cases[] = {
      {0, 1, 1, 1, TASK_TIME_TRIGGER_ONCE, 0},
      {1, 3, 1, 1, TASK_TIME_TRIGGER_DAILY, 3},
      {2, 2, 6, 1, TASK_TIME_TRIGGER_WEEKLY, TASK_SUNDAY},
      {2, 1, 0, 1, TASK_TIME_TRIGGER_WEEKLY, TASK_MONDAY},
      {2, 1, 9, 1, TASK_TIME_TRIGGER_WEEKLY, TASK_MONDAY},
      {3, 5, 1, 31, TASK_TIME_TRIGGER_MONTHLYDATE, 1u << 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type * 100 + c.weekDay);
    s.Type = c.type;
    s.Every = c.every;
    s.WeekDay = c.weekDay;
    s.MonthDay = c.monthDay;
    const TASK_TRIGGER t = MakeShutdownTrigger(s, base);
    EXPECT_EQ(t.cbTriggerSize, 48);
    EXPECT_EQ(t.TriggerType, c.triggerType);
    EXPECT_EQ(t.wBeginYear, 2027);
    EXPECT_EQ(t.wBeginMonth, 4);
    EXPECT_EQ(t.wBeginDay, 3);
    EXPECT_EQ(t.wStartHour, 22);
    EXPECT_EQ(t.wStartMinute, 45);
    EXPECT_EQ(t.rgFlags, 0u);
    EXPECT_EQ(t.wRandomMinutesInterval, 7);
    if (c.type == 1) {
      EXPECT_EQ(t.Type.Daily.DaysInterval, c.value);
    }
    if (c.type == 2) {
      EXPECT_EQ(t.Type.Weekly.WeeksInterval, c.every);
      EXPECT_EQ(t.Type.Weekly.rgfDaysOfTheWeek, c.value);
    }
    if (c.type == 3) {
      EXPECT_EQ(t.Type.MonthlyDate.rgfDays, c.value);
      EXPECT_EQ(t.Type.MonthlyDate.rgfMonths, 4095);
    }
  }
  s.Enabled = false;
  EXPECT_EQ(MakeShutdownTrigger(s, base).rgFlags, static_cast<DWORD>(TASK_TRIGGER_FLAG_DISABLED));
}

void StopService(const wchar_t* name) {
  if (SC_HANDLE scm = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT)) {
    if (SC_HANDLE svc = ::OpenServiceW(scm, name, SERVICE_STOP | SERVICE_QUERY_STATUS)) {
      SERVICE_STATUS st{};
      ::ControlService(svc, SERVICE_CONTROL_STOP, &st);
      for (int i = 0; i < 40 && ::QueryServiceStatus(svc, &st) && st.dwCurrentState != SERVICE_STOPPED; ++i) ::Sleep(50);
      ::CloseServiceHandle(svc);
    }
    ::CloseServiceHandle(scm);
  }
}

// The scheduler service is waited for until it runs, with the caller's pump going, and a
// service that cannot run is answered at once. The service is left running, as the test
// environment found or made it.
TEST(SchedulerServiceStart, WaitsUntilItRunsOrSaysItDoesNot) {
  // A service that cannot run is answered at once, without waiting.
  EXPECT_EQ(EnsureTaskSchedulerRunning(WorkControl{[] { ADD_FAILURE() << "waited for a missing service"; }, nullptr},
                                       std::chrono::seconds(30), L"VantrelNoSuchService"),
            SchedulerService::NotRunning);
  EXPECT_FALSE(TaskSchedulerRunning(L"VantrelNoSuchService"));
  // A running one is not waited for.
  ASSERT_EQ(EnsureTaskSchedulerRunning(), SchedulerService::Running);
  EXPECT_EQ(EnsureTaskSchedulerRunning(WorkControl{[] { ADD_FAILURE() << "waited for a running service"; }, nullptr}),
            SchedulerService::Running);

  StopService(kSchedulerServiceName);
  if (TaskSchedulerRunning()) GTEST_SKIP() << "this system's scheduler service does not stop";
  bool stop = false;
  EXPECT_EQ(EnsureTaskSchedulerRunning(WorkControl{[&] { stop = true; }, &stop}), SchedulerService::Cancelled);
  StopService(kSchedulerServiceName);
  int pumped = 0;
  EXPECT_EQ(EnsureTaskSchedulerRunning(WorkControl{[&] { ++pumped; }, nullptr}), SchedulerService::Running);
  EXPECT_TRUE(TaskSchedulerRunning());  // at once, not some time later
}

class ShutdownJob : public ::testing::Test {
protected:
  void SetUp() override { DeleteShutdownJob(kJob); }
  void TearDown() override { DeleteShutdownJob(kJob); }
  ShutdownJobRequest Request() const {
    ShutdownJobRequest rq;
    rq.jobName = kJob;
    rq.appFolder = L"C:\\Program Files\\Vantrel 2\\";
    rq.settings.Enabled = true;
    rq.settings.Type = 1;
    rq.settings.Every = 2;
    rq.settings.Hour = 23;
    rq.settings.Min = 30;
    rq.settings.Year = 2030;
    rq.settings.Month = 12;
    rq.settings.Day = 1;
    return rq;
  }
};

TEST_F(ShutdownJob, CreatedChangedAndRemoved) {
  ShutdownJobRequest rq = Request();
  ShutdownJobResult r = UpdateShutdownJob(rq);
  ASSERT_EQ(r.createError, S_OK);
  ASSERT_TRUE(r.saved) << std::hex << r.error;
  EXPECT_TRUE(r.nextRun.has_value());

  std::optional<ShutdownJobInfo> job = ReadShutdownJob(kJob);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->application, L"C:\\Program Files\\Vantrel 2\\pwrdn.exe");
  EXPECT_EQ(job->parameters, L"ask");
  EXPECT_EQ(job->workingDirectory, L"C:\\Program Files\\Vantrel 2\\");
  EXPECT_EQ(job->priority, static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(job->triggerCount, 1);
  EXPECT_EQ(job->trigger.TriggerType, TASK_TIME_TRIGGER_DAILY);
  EXPECT_EQ(job->trigger.Type.Daily.DaysInterval, 2);
  EXPECT_EQ(job->trigger.wStartHour, 23);
  EXPECT_EQ(job->trigger.wStartMinute, 30);
  EXPECT_EQ(job->trigger.wBeginYear, 2030);
  EXPECT_EQ(job->trigger.rgFlags, 0u);

  // Changed: weekly on Saturday, no question, disabled. The one trigger is reused.
  rq.settings.Type = 2;
  rq.settings.WeekDay = 5;
  rq.settings.Ask = false;
  rq.settings.Enabled = false;
  r = UpdateShutdownJob(rq);
  ASSERT_TRUE(r.saved);
  EXPECT_FALSE(r.nextRun.has_value());  // "unable to determine"
  job = ReadShutdownJob(kJob);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->parameters, L"");
  EXPECT_EQ(job->triggerCount, 1);
  EXPECT_EQ(job->trigger.TriggerType, TASK_TIME_TRIGGER_WEEKLY);
  EXPECT_EQ(job->trigger.Type.Weekly.rgfDaysOfTheWeek, TASK_SATURDAY);
  EXPECT_EQ(job->trigger.rgFlags, static_cast<DWORD>(TASK_TRIGGER_FLAG_DISABLED));

  EXPECT_TRUE(DeleteShutdownJob(kJob));
  EXPECT_FALSE(ReadShutdownJob(kJob));
  // Removed outside the program: the next update makes it anew.
  ASSERT_TRUE(UpdateShutdownJob(Request()).saved);
  EXPECT_TRUE(ReadShutdownJob(kJob));
}

// The job made, then changed, through the journal: each Undo gives back the job exactly as
// it stood (or no job), and a job changed since is a conflict left alone.
TEST_F(ShutdownJob, CreatedAndChangedJobsUndoThroughTheJournal) {
  test::TestJournal j;
  ShutdownJobRequest rq = Request();
  rq.journal = &j.journal();
  ASSERT_TRUE(UpdateShutdownJob(rq).saved);
  const long long created = j.LastId();
  ASSERT_NE(created, 0);
  EXPECT_EQ(j.journal().Find(created)->kind, journal::ChangeKind::Created);
  const std::optional<ShutdownJobInfo> first = ReadShutdownJob(kJob);
  ASSERT_TRUE(first);

  rq.settings.Hour = 5;
  rq.settings.Ask = false;
  ASSERT_TRUE(UpdateShutdownJob(rq).saved);
  const long long changed = j.LastId();
  ASSERT_NE(changed, created);
  auto same = [](const ShutdownJobInfo& a, const ShutdownJobInfo& b) {
    return a.application == b.application && a.parameters == b.parameters && a.workingDirectory == b.workingDirectory &&
           a.account == b.account && a.priority == b.priority && a.triggerCount == b.triggerCount &&
           std::memcmp(&a.trigger, &b.trigger, sizeof a.trigger) == 0;
  };
  EXPECT_EQ(j.journal().Undo(changed).result, journal::UndoResult::Done);
  ASSERT_TRUE(ReadShutdownJob(kJob));
  EXPECT_TRUE(same(*ReadShutdownJob(kJob), *first));

  // Changed by someone else since it was made: Undo of its creation does not delete it.
  ShutdownJobRequest other = Request();
  other.settings.Hour = 7;
  ASSERT_TRUE(UpdateShutdownJob(other).saved);
  EXPECT_EQ(j.journal().Undo(created).result, journal::UndoResult::Conflict);
  EXPECT_EQ(ReadShutdownJob(kJob)->trigger.wStartHour, 7);
  EXPECT_EQ(j.journal().Undo(created, true).result, journal::UndoResult::Done);
  EXPECT_FALSE(ReadShutdownJob(kJob));
}

TEST_F(ShutdownJob, AccountRules) {
  ShutdownJobRequest rq = Request();
  // A password longer than the scheduler's buffers is refused, never cut.
  rq.settings.RunAsUsername = L"alice";
  rq.password.assign(kMaxAccountChars + 1, L'p');
  ShutdownJobResult r = UpdateShutdownJob(rq);
  EXPECT_FALSE(r.saved);
  EXPECT_EQ(r.error, E_INVALIDARG);
  EXPECT_FALSE(ReadShutdownJob(kJob));
  rq.password.assign(kMaxAccountChars, L'p');
  ASSERT_TRUE(UpdateShutdownJob(rq).saved);

  if (ReadShutdownJob(kJob)->account != L"alice")
    GTEST_SKIP() << "this task scheduler keeps no account in its job files";
  // Unchanged name, empty password field: the job keeps the account it has.
  rq.settings.RunAsUsername = L"bob";
  rq.password.clear();
  rq.keepAccount = true;
  ASSERT_TRUE(UpdateShutdownJob(rq).saved);
  EXPECT_EQ(ReadShutdownJob(kJob)->account, L"alice");
  rq.keepAccount = false;
  ASSERT_TRUE(UpdateShutdownJob(rq).saved);
  EXPECT_EQ(ReadShutdownJob(kJob)->account, L"bob");
}

TEST(PowerDown, ArgumentsAndTheInjectedShutdown) {
  struct Case {
    const wchar_t* commandLine;
    bool ask;
  } cases[] = {
      {L"\"C:\\Program Files\\Vantrel 2\\pwrdn.exe\"", false},
      {L"\"C:\\Program Files\\Vantrel 2\\pwrdn.exe\" ask", true},
      {L"pwrdn.exe ASK", true},
      {L"pwrdn.exe /ask", true},
      {L"pwrdn.exe asking", false},
      {L"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParsePowerDownArgs(c.commandLine).ask, c.ask) << std::string(c.commandLine, c.commandLine + wcslen(c.commandLine));

  int asked = 0, shutdowns = 0;
  DWORD shutdownResult = ERROR_SUCCESS;
  bool answer = true;
  PowerDownCalls calls{[&] { ++asked; return answer; }, [&] { ++shutdowns; return shutdownResult; }};

  EXPECT_EQ(RunPowerDown({false}, calls), pdShutdown);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(shutdowns, 1);

  answer = false;
  EXPECT_EQ(RunPowerDown({true}, calls), pdCancelled);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(shutdowns, 1);

  answer = true;
  shutdownResult = ERROR_PRIVILEGE_NOT_HELD;
  EXPECT_EQ(RunPowerDown({true}, calls), pdFailed);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(shutdowns, 2);
}

}  // namespace
