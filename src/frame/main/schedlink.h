#pragma once
#include "frame/ui/layer.h"
// The main program's way to the scheduler: bring up its configuration window when it
// runs, start it with "/show" otherwise.
#include <windows.h>

#include <string>

namespace vtl {

inline constexpr UINT kSchedulerOpenMessage = WM_USER + 2500;  // 3524

enum class SchedulerLinkResult { Signalled, Started, StartFailed };

// The id of a running "vtlsched.exe" of this installation's folder, or 0.
DWORD FindSchedulerProcess(const std::wstring& appFolder);

// Sends the open message to the window that "vtsched.ini" names when a scheduler of this
// installation runs and that window is really its own; otherwise writes General/Close =
// false and starts "vtlsched.exe /show" from the application folder.
SchedulerLinkResult OpenScheduler(const std::wstring& appFolder);

}  // namespace vtl
