/*
 * Starts other programs through `CreateProcessW`, always giving it a writable, NUL-terminated copy
 * of the command line. `RunAndWait` blocks until the child ends and returns its exit code, or
 * (DWORD)-1. `CanStartProgram` creates the process suspended and terminates it at once, only to
 * learn whether it could be created. Both place the returned process and thread handles in
 * `win::KernelHandle` objects.
 */
#include "frame/process.h"

#include <vector>

#include "frame/win/handles.h"

namespace vtl {

namespace {

// CreateProcess may write into the command line, so it gets a copy of its own.
std::vector<wchar_t> WritableCopy(const std::wstring& s) {
  std::vector<wchar_t> buf(s.begin(), s.end());
  // `CreateProcessW` reads the command line up to a NUL, which the copied characters do not
  // include.
  buf.push_back(L'\0');
  return buf;
}

}  // namespace

DWORD RunAndWait(const std::wstring& commandLine, WORD showWindow) {
  auto cmd = WritableCopy(commandLine);
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = showWindow;
  PROCESS_INFORMATION pi = {};
  // With no application name, the program is taken from the first token of the command line.
  if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE,
                        NORMAL_PRIORITY_CLASS | CREATE_NEW_CONSOLE, nullptr, nullptr, &si, &pi))
    return static_cast<DWORD>(-1);
  win::KernelHandle process(pi.hProcess);
  win::KernelHandle thread(pi.hThread);
  ::WaitForSingleObject(process.get(), INFINITE);
  DWORD code = static_cast<DWORD>(-1);
  if (!::GetExitCodeProcess(process.get(), &code)) return static_cast<DWORD>(-1);
  return code;
}

bool CanStartProgram(const std::wstring& commandLine) {
  auto cmd = WritableCopy(commandLine);
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        nullptr, &si, &pi))
    return false;
  win::KernelHandle process(pi.hProcess);
  win::KernelHandle thread(pi.hThread);
  // A suspended process reports `STILL_ACTIVE` here, and that value becomes its termination code.
  DWORD code = 0;
  ::GetExitCodeProcess(process.get(), &code);
  ::TerminateProcess(process.get(), code);
  return true;
}

}  // namespace vtl
