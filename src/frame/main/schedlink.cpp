/*
 * Finds a scheduler of this installation among the running processes by checking both the
 * executable name and its full image path. When one runs, the open message is posted to the window
 * that the scheduler's ini file names, but only once that window is confirmed to belong to the
 * same process. Otherwise a new scheduler is started with /show from the application folder.
 */
#include "frame/main/schedlink.h"

#include <tlhelp32.h>

#include "frame/inifile.h"
#include "frame/strings.h"
#include "frame/win/handles.h"

namespace vtl {

DWORD FindSchedulerProcess(const std::wstring& appFolder) {
  win::KernelHandle snap(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snap || snap.get() == INVALID_HANDLE_VALUE) {
    snap.release();
    return 0;
  }
  // appFolder is joined directly to the file name, so it must end with a path separator; comparing
  // the full image path keeps a scheduler from another folder from counting.
  const std::wstring expected = appFolder + L"vtlsched.exe";
  PROCESSENTRY32W pe{sizeof pe};
  for (BOOL ok = ::Process32FirstW(snap.get(), &pe); ok; ok = ::Process32NextW(snap.get(), &pe)) {
    if (!EqualsNoCase(pe.szExeFile, L"vtlsched.exe")) continue;
    win::KernelHandle proc(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pe.th32ProcessID));
    if (!proc) continue;
    wchar_t path[MAX_PATH * 2];
    DWORD size = static_cast<DWORD>(std::size(path));
    if (::QueryFullProcessImageNameW(proc.get(), 0, path, &size) && EqualsNoCase(path, expected))
      return pe.th32ProcessID;
  }
  return 0;
}

SchedulerLinkResult OpenScheduler(const std::wstring& appFolder) {
  const IniFile ini(appFolder + L"vtsched.ini");
  if (const DWORD pid = FindSchedulerProcess(appFolder)) {
    const auto handle = reinterpret_cast<HWND>(
        static_cast<intptr_t>(ini.ReadInt64(L"General", L"Handle", 0)));
    // The file names a window; only a window of that scheduler process gets the message.
    DWORD owner = 0;
    if (handle && ::IsWindow(handle) && ::GetWindowThreadProcessId(handle, &owner) && owner == pid) {
      ::PostMessageW(handle, kSchedulerOpenMessage, pid, 0);
      return SchedulerLinkResult::Signalled;
    }
  }
  ini.WriteBool(L"General", L"Close", false);
  std::wstring cmd = L"\"" + appFolder + L"vtlsched.exe\" /show";
  STARTUPINFOW si{sizeof si};
  PROCESS_INFORMATION pi{};
  // The command line goes through cmd.data() because CreateProcessW may write into it; both
  // process handles are closed at once, so the scheduler is not waited for.
  if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        appFolder.c_str(), &si, &pi))
    return SchedulerLinkResult::StartFailed;
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return SchedulerLinkResult::Started;
}

}  // namespace vtl
