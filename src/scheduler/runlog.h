#pragma once
// What the scheduler did while nobody watched: one entry per run in "vtsched.log" beside
// "vtsched.ini" - when, which function, how much was removed and each removed item.
#include <cstdint>
#include <string>
#include <vector>

#include "scheduler/schedfunc.h"

namespace vtl {

// The outcome of one run, as the run log records it.
struct RunReport {
  int function = 0;
  std::uint64_t files = 0;   // files deleted
  std::uint64_t bytes = 0;   // their bytes
  std::uint64_t values = 0;  // registry values deleted
  std::vector<std::wstring> removed;  // each deleted file or registry value
  std::vector<std::wstring> started;  // programs and documents opened
  std::vector<std::wstring> notes;    // steps that were skipped or failed
};

class RunLog {
public:
  explicit RunLog(std::wstring path) : path_(std::move(path)) {}
  // "vtsched.log" in the application folder.
  static std::wstring DefaultPath();
  const std::wstring& Path() const { return path_; }

  // Appends the entry (UTF-8). A log that has reached the limit is first renamed to
  // "<name>.old" (replacing the previous one), so the two files together stay near twice
  // the limit. Errors are ignored: logging never stops a run.
  void Append(const RunReport& report, const std::wstring& functionName, DateTime when) const;
  // Appends one line of its own, "[time] text", on the same terms. The tray scheduler's
  // trace lines come here.
  void AppendLine(const std::wstring& text, DateTime when) const;

  static constexpr std::uint64_t kRotateBytes = 1 << 20;

private:
  std::wstring path_;
};

// The text of one entry, lines ending in CR LF.
std::wstring FormatRunEntry(const RunReport& report, const std::wstring& functionName,
                            DateTime when);

}  // namespace vtl
