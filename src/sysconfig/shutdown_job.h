#pragma once
// The scheduled shutdown: one job of the system's task scheduler that runs pwrdn.exe.
#include <windows.h>
#include <mstask.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "frame/settings.h"
#include "frame/work.h"

namespace vtl {
namespace journal {
class ChangeJournal;
}

inline constexpr wchar_t kShutdownJobName[] = L"Vantrel 2 Shutdown Task";
// The account buffers hold this many characters; a longer name or password is refused.
inline constexpr size_t kMaxAccountChars = 126;

// The whole-number fields of the page and the values the scheduler's trigger accepts.
struct ShutdownRange {
  const wchar_t* control;  // component name of the field
  int ShutdownSettings::*field;
  int min, max;
};
const std::vector<ShutdownRange>& ShutdownRanges();
// The settings with every number brought into its range (a damaged settings file).
ShutdownSettings WithinRanges(ShutdownSettings s);

// The trigger record for the settings; fields the settings do not name keep what `base`
// holds (the scheduler's defaults for a new trigger).
TASK_TRIGGER MakeShutdownTrigger(const ShutdownSettings& s, TASK_TRIGGER base);

struct ShutdownJobRequest {
  ShutdownSettings settings;      // the password in it is not used
  std::wstring appFolder;         // with trailing backslash
  std::wstring password;          // as typed; never stored by us
  // Set when the user name is the one the job already runs as and no password was typed:
  // the job's stored account is then left alone.
  bool keepAccount = false;
  std::wstring jobName = kShutdownJobName;
  // When set, the job as it stood (or that there was none) is recorded before it is
  // changed; a job whose record cannot be written is left alone (error
  // HRESULT_FROM_WIN32(ERROR_WRITE_FAULT)).
  journal::ChangeJournal* journal = nullptr;
};

struct ShutdownJobResult {
  HRESULT createError = S_OK;      // the scheduler object could not be made
  HRESULT error = S_OK;            // the first step that failed
  bool saved = false;
  std::optional<SYSTEMTIME> nextRun;  // nothing: "unable to determine"
};

ShutdownJobResult UpdateShutdownJob(const ShutdownJobRequest& request);

// What a saved job holds, read back through the scheduler.
struct ShutdownJobInfo {
  std::wstring application, parameters, workingDirectory, account;
  DWORD priority = 0;
  TASK_TRIGGER trigger{};
  WORD triggerCount = 0;
};
std::optional<ShutdownJobInfo> ReadShutdownJob(const std::wstring& jobName = kShutdownJobName);
bool DeleteShutdownJob(const std::wstring& jobName = kShutdownJobName);

// Puts a job back as read: application, parameters, folder, priority, the first trigger
// and the account (its password cannot be put back: a named account is set without one).
// Makes the job when it is not there.
HRESULT RestoreShutdownJob(const std::wstring& jobName, const ShutdownJobInfo& info);

// The change journal's kind "ShutdownJob": the job of the item's path, read and put back
// through the task scheduler. Registering it again does nothing more.
void RegisterShutdownJobJournal();

// The Task Scheduler service. Creating the scheduler object while the service is still
// starting blocks for a long time and then fails, so callers wait for it to run first.
enum class SchedulerService { Running, NotRunning, Cancelled };
inline constexpr wchar_t kSchedulerServiceName[] = L"Schedule";
// Whether the service runs now.
bool TaskSchedulerRunning(const std::wstring& service = kSchedulerServiceName);
// Starts the service when it is not running and waits, pumping `work` between looks,
// until it runs, it stops trying, `limit` passes or `work` is stopped.
SchedulerService EnsureTaskSchedulerRunning(const WorkControl& work = {},
                                            std::chrono::milliseconds limit = std::chrono::seconds(30),
                                            const std::wstring& service = kSchedulerServiceName);

// The enabled local accounts that need a password.
std::vector<std::wstring> LocalAccounts();

}  // namespace vtl
