/*
 * Appends timestamped entries to the run log as UTF-8 text. Append formats a RunReport through
 * FormatRunEntry, and AppendLine stamps one line. Both hand a text builder to WriteEntry, which
 * rotates an oversized log, opens the file for appending and writes, catching any exception.
 */
#include "scheduler/runlog.h"

#include <windows.h>

#include "frame/appfolder.h"
#include "frame/door.h"
#include "frame/strings.h"
#include "frame/trace.h"
#include "frame/win/handles.h"

namespace vtl {

std::wstring RunLog::DefaultPath() { return AppFolder() + L"vtsched.log"; }

namespace {

std::wstring Stamp(DateTime when) {
  const SYSTEMTIME st = ToSystemTime(when);
  wchar_t stamp[32];
  swprintf(stamp, 32, L"[%04u-%02u-%02u %02u:%02u:%02u] ", st.wYear, st.wMonth, st.wDay, st.wHour,
           st.wMinute, st.wSecond);
  return stamp;
}

// The entry is made inside the guard too: running out of memory for its text is one more
// error that must not stop a run.
template <class Entry>
void WriteEntry(const std::wstring& path, Entry&& entry) {
  try {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
      // The size comes in two 32-bit halves.
      const std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      // Rotation is checked before the file is opened, so the entry that finds the log full starts
      // the fresh file.
      if (size >= RunLog::kRotateBytes)
        door::MoveOwnFile(path, path + L".old", true);
    }
    // FILE_APPEND_DATA puts each write at the end, and OPEN_ALWAYS creates the log when it is
    // missing.
    win::FileHandle f(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    // When the log cannot be opened, the entry is dropped and its text is never built.
    if (!f) return;
    const std::string bytes = WideToUtf8(entry());
    DWORD done = 0;
    ::WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  } catch (...) {
    // Logging never stops a run; the debugger still hears of it.
    TraceCaught(L"run log", path);
  }
}

}  // namespace

std::wstring FormatRunEntry(const RunReport& r, const std::wstring& functionName, DateTime when) {
  std::wstring text = Stamp(when) + functionName + L": " +
                      ToWString(static_cast<long long>(r.files)) + L" files, " +
                      ToWString(static_cast<long long>(r.bytes)) + L" bytes, " +
                      ToWString(static_cast<long long>(r.values)) + L" registry values removed";
  // The opened count appears only for runs that started programs.
  if (!r.started.empty()) text += L", " + ToWString(static_cast<long long>(r.started.size())) + L" opened";
  text += L"\r\n";
  // Each item follows on its own indented line: removed items first, then opened ones, then notes.
  for (const auto& item : r.removed) text += L"  removed " + item + L"\r\n";
  for (const auto& item : r.started) text += L"  opened " + item + L"\r\n";
  for (const auto& note : r.notes) text += L"  note: " + note + L"\r\n";
  return text;
}

void RunLog::Append(const RunReport& report, const std::wstring& functionName,
                    DateTime when) const {
  WriteEntry(path_, [&] { return FormatRunEntry(report, functionName, when); });
}

void RunLog::AppendLine(const std::wstring& text, DateTime when) const {
  WriteEntry(path_, [&] { return Stamp(when) + text + L"\r\n"; });
}

}  // namespace vtl
