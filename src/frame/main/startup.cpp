/*
 * Writes start-up diagnostics and shows the splash window. TraceStartup appends timed step lines
 * to a file, but only when an environment variable names one. StartupLog keeps every status line
 * of this start and rewrites its whole file after each one. TfrmSplash shows the top band of the
 * about picture above a status label, and each SetStatus sets the label and logs the text before
 * the window is repainted.
 */
#include "frame/main/startup.h"

#include <algorithm>
#include <cstdio>

#include "frame/appfolder.h"
#include "frame/strings.h"
#include "frame/ui/dpi.h"
#include "frame/ui/gdi.h"
#include "frame/ui/window.h"
#include "frame/win/handles.h"

namespace vtl {

void TraceStartup(const wchar_t* step) {
  static const std::wstring file = [] {
    wchar_t path[MAX_PATH * 2] = {};
    const DWORD n = ::GetEnvironmentVariableW(L"VTL_STARTUP_TRACE", path, static_cast<DWORD>(std::size(path)));
    // A value too long for the buffer makes GetEnvironmentVariableW return the size it needs, so n
    // at or above the buffer size leaves tracing off for the whole run, as an unset variable does.
    return n > 0 && n < std::size(path) ? std::wstring(path, n) : std::wstring();
  }();
  if (file.empty()) return;
  FILETIME created, exited, kernel, user, now;
  ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
  ::GetSystemTimePreciseAsFileTime(&now);
  const auto ticks = [](const FILETIME& ft) {
    return static_cast<long long>((static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  };
  char line[160];
  // FILETIME counts 100-nanosecond ticks, so dividing by 10000 gives milliseconds: a difference of
  // 15,000,000 ticks is written as 1500.
  const int len = snprintf(line, sizeof line, "%lld\t%s\r\n", (ticks(now) - ticks(created)) / 10000,
                           WideToUtf8(step).c_str());
  win::FileHandle f(::CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD done = 0;
  // snprintf returns the length it wanted, so a step too long for the line is written only up to
  // the 159 bytes the buffer holds.
  if (f && len > 0) ::WriteFile(f.get(), line, static_cast<DWORD>(std::min<int>(len, sizeof line - 1)), &done, nullptr);
}

void StartupLog::Add(const std::wstring& text) {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  Add(text, now);
}

void StartupLog::Add(const std::wstring& text, const SYSTEMTIME& at) {
  wchar_t stamp[16];
  swprintf(stamp, 16, L"[%02u:%02u:%02u]", at.wHour, at.wMinute, at.wSecond);
  lines_.push_back(stamp + text);
  Write();
}

void StartupLog::Write() const {
  std::string out;
  for (const auto& line : lines_) out += WideToUtf8(line) + "\r\n";
  // CREATE_ALWAYS empties the file on each call, and every line so far is written again in UTF-8
  // with CRLF endings.
  win::FileHandle f(::CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return;  // a log that cannot be written does not stop the start
  DWORD done = 0;
  ::WriteFile(f.get(), out.data(), static_cast<DWORD>(out.size()), &done, nullptr);
}

bool TfrmSplash::Create() {
  const int w = 420, h = 200;
  if (!CreateForm(nullptr, L"frmSplash", w, h, WS_EX_TOPMOST | WS_EX_TOOLWINDOW)) return false;
  SetFormCaption(L"Vantrel 2");
  ui::Show(CloseButton(), false);
  ui::Show(HelpButton(), false);
  logo_.reset(ui::LoadBitmapFile(AppFolder() + L"Data\\about.bmp"));
  if (const int dpi = ui::DpiOf(hwnd()); dpi != ui::kDesignDpi && logo_)
    logo_.reset(ui::ScalePicture(logo_.get(), dpi));
  auto& status = controls().Add({.kind = ui::ControlKind::Other, .name = L"labStatus",
                                 .parent = hwnd(), .x = 20, .y = h - 34, .w = w - 40, .h = 18,
                                 .style = SS_NOPREFIX | SS_ENDELLIPSIS});
  status_ = status.hwnd;
  ::SendMessageW(status_, WM_SETFONT, reinterpret_cast<WPARAM>(ui::UiFont()), FALSE);
  CentreOnScreen();
  return true;
}

void TfrmSplash::PaintFace(HDC dc) {
  if (!logo_) return;
  // The top band of the about picture: logo and name.
  ui::MemoryDC mem(dc);
  mem.Select(logo_.get());
  RECT rc;
  ::GetClientRect(hwnd(), &rc);
  const SIZE s = ui::BitmapSize(logo_.get());
  const int dpi = ui::DpiOf(hwnd());
  // The band stops 44 scaled pixels above the client's bottom, leaving room for the status label;
  // with a 200-pixel-high client at 96 DPI and a 24-pixel title bar, it is at most 132 pixels
  // high.
  const int bandH = std::min<int>(s.cy, rc.bottom - TitleBarHeight() - ui::Scale(44, dpi));
  ::BitBlt(dc, ui::Scale(6, dpi), TitleBarHeight(), std::min<int>(s.cx, rc.right - ui::Scale(12, dpi)),
           bandH, mem.get(), 0, 0, SRCCOPY);
}

void TfrmSplash::SetStatus(const std::wstring& text) {
  ui::SetText(status_, text);
  log_.Add(text);
  ::RedrawWindow(hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  ui::ProcessMessages();
}

}  // namespace vtl
