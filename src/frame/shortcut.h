#pragma once
// Reading and writing shortcut (.lnk) files through the shell's link object. COM must be
// initialised on the calling thread (the programs do it at start).
#include <windows.h>

#include <string>

namespace vtl {

// The target path stored in the shortcut (the UNC form preferred); the link is not
// resolved, so a target that moved is not searched for. Empty when the file cannot be
// loaded as a shortcut.
std::wstring GetShortcutTarget(const std::wstring& linkFile);

// The target in double quotes (as it is when it already begins with one), then, when the
// shortcut has arguments, a space and the arguments, put in double quotes unless they
// begin with one. Empty when the file cannot be loaded as a shortcut.
std::wstring GetShortcutCommandLine(const std::wstring& linkFile);

// The stored target and arguments exactly as they are; false when the file cannot be
// loaded as a shortcut.
bool ReadShortcutParts(const std::wstring& linkFile, std::wstring& target, std::wstring& arguments);

// Sets target and arguments of the shortcut file, keeping the other properties of an
// existing one, or makes a new shortcut. True when the file was saved; callers that have
// nothing to do about a failed save may ignore it.
bool WriteShortcut(const std::wstring& linkFile, const std::wstring& target,
                   const std::wstring& arguments);
// The same, with the shell's answer for callers that show why a save failed.
HRESULT SaveShortcut(const std::wstring& linkFile, const std::wstring& target,
                     const std::wstring& arguments);

}  // namespace vtl
