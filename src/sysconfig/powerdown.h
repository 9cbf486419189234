#pragma once
// What pwrdn.exe does, apart from its window: read its arguments, ask when told to, take
// the shutdown privilege and shut the computer down.
#include <windows.h>

#include <functional>
#include <string>

namespace vtl {

struct PowerDownOptions {
  bool ask = false;  // "ask": the user confirms first, with a countdown
};
PowerDownOptions ParsePowerDownArgs(const std::wstring& commandLine);

// The seconds the confirmation counts down before it shuts down by itself.
inline constexpr int kPowerDownCountdown = 60;

struct PowerDownCalls {
  // The question; false when the user cancelled.
  std::function<bool()> confirm;
  // The system's shutdown; returns 0 or the system error code.
  std::function<DWORD()> shutdown;
};

// The system's shutdown of this computer, powering off, with the privilege taken first.
DWORD SystemShutdown();

enum PowerDownExit : int { pdShutdown = 0, pdCancelled = 1, pdFailed = 2 };
int RunPowerDown(const PowerDownOptions& options, const PowerDownCalls& calls);

}  // namespace vtl
