#pragma once
// System folders and the shell's Properties sheet.
#include <windows.h>

#include <string>

namespace vtl {

// The Windows folder as the system reports it (no trailing backslash).
std::wstring GetWindowsFolder();

// The file-system path of a special folder (CSIDL_STARTUP, CSIDL_COMMON_STARTUP, ...);
// the folder is not created. Empty when the system does not know the folder.
std::wstring GetSpecialFolder(int csidl);

// Shows the shell's Properties sheet of a file (or, with "*" or "?" in the name, of all
// matching files together). True when the shell accepted the command.
bool ShowFileProperties(const std::wstring& path, HWND owner);

}  // namespace vtl
