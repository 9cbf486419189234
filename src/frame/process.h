#pragma once
// Starting other programs.
#include <windows.h>

#include <string>

namespace vtl {

// Starts the command line as a new process in a new console with the given show-window
// value, waits for it to end and returns its exit code; (DWORD)-1 when it cannot start.
// The whole command line is passed on, however long it is.
DWORD RunAndWait(const std::wstring& commandLine, WORD showWindow);

// True when the command line names a program that can be started. The process is created
// suspended and ended at once, so none of its code runs.
bool CanStartProgram(const std::wstring& commandLine);

}  // namespace vtl
