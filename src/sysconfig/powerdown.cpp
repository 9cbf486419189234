/*
 * Reads pwrdn's "ask" switch, takes the shutdown privilege and starts a powering-off shutdown.
 * RunPowerDown joins these steps into an exit code. Its confirm and shutdown callbacks can stand
 * in for the question and the real shutdown.
 */
#include "sysconfig/powerdown.h"

#include <shellapi.h>

#include "frame/strings.h"
#include "frame/win/handles.h"

namespace vtl {

PowerDownOptions ParsePowerDownArgs(const std::wstring& commandLine) {
  PowerDownOptions o;
  if (commandLine.empty()) return o;
  int argc = 0;
  win::LocalMem mem;
  LPWSTR* argv = ::CommandLineToArgvW(commandLine.c_str(), &argc);
  mem.reset(argv);
  // The program's own name comes first when the whole command line is passed.
  for (int i = 0; i < argc; ++i) {
    std::wstring a = argv[i];
    // "/ask", "-ask" and "ask" all match, in any case; only one leading sign is dropped, so
    // "--ask" does not.
    if (!a.empty() && (a[0] == L'/' || a[0] == L'-')) a.erase(0, 1);
    if (EqualsNoCase(a, L"ask")) o.ask = true;
  }
  return o;
}

DWORD SystemShutdown() {
  win::KernelHandle token;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put()))
    return ::GetLastError();
  TOKEN_PRIVILEGES tp{};
  tp.PrivilegeCount = 1;
  tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!::LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &tp.Privileges[0].Luid)) return ::GetLastError();
  ::AdjustTokenPrivileges(token.get(), FALSE, &tp, 0, nullptr, nullptr);
  // AdjustTokenPrivileges can succeed without granting the privilege, so the last error decides
  // and not its return value.
  if (const DWORD e = ::GetLastError(); e != ERROR_SUCCESS) return e;  // not all assigned
  // No timeout, applications not forced closed and no reboot: the machine powers off at once.
  if (!::InitiateSystemShutdownExW(nullptr, nullptr, 0, FALSE, FALSE,
                                   SHTDN_REASON_MAJOR_OTHER | SHTDN_REASON_MINOR_OTHER | SHTDN_REASON_FLAG_PLANNED))
    return ::GetLastError();
  return ERROR_SUCCESS;
}

int RunPowerDown(const PowerDownOptions& options, const PowerDownCalls& calls) {
  // Without a confirm callback the ask option is ignored and the shutdown goes ahead.
  if (options.ask && calls.confirm && !calls.confirm()) return pdCancelled;
  const DWORD rc = calls.shutdown ? calls.shutdown() : SystemShutdown();
  return rc == ERROR_SUCCESS ? pdShutdown : pdFailed;
}

}  // namespace vtl
