#include "frame/main/startup.h"

#include <algorithm>

#include "frame/appfolder.h"
#include "frame/strings.h"
#include "frame/ui/window.h"
#include "frame/win/handles.h"

namespace vtl {

std::wstring SingleInstance::NameFor(const std::wstring& exePath) {
  // FNV-1a of the lower-cased path: object names cannot hold backslashes.
  uint64_t h = 1469598103934665603ull;
  for (wchar_t c : ToLower(exePath)) {
    h ^= static_cast<uint16_t>(c);
    h *= 1099511628211ull;
  }
  wchar_t buf[32];
  swprintf(buf, 32, L"%016llx", static_cast<unsigned long long>(h));
  return std::wstring(L"Local\\Vantrel2.Instance.") + buf;
}

SingleInstance::SingleInstance(const std::wstring& exePath) {
  const std::wstring name = NameFor(exePath);
  mapping_ = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(HWND),
                                  name.c_str());
  const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
  if (!mapping_) {
    first_ = true;  // without the facility every start runs on its own
    return;
  }
  shared_ = static_cast<HWND*>(::MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(HWND)));
  first_ = !existed;
}

SingleInstance::~SingleInstance() {
  if (shared_ && first_) *shared_ = nullptr;
  if (shared_) ::UnmapViewOfFile(shared_);
  if (mapping_) ::CloseHandle(mapping_);
}

void SingleInstance::Publish(HWND mainWindow) {
  if (shared_ && first_) *shared_ = mainWindow;
}

bool SingleInstance::ActivateFirst() const {
  HWND wnd = shared_ ? *shared_ : nullptr;
  if (!wnd || !::IsWindow(wnd)) return false;
  if (::IsIconic(wnd)) ::ShowWindow(wnd, SW_RESTORE);
  ::SetForegroundWindow(wnd);
  return true;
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
  logo_.reset(static_cast<HBITMAP>(::LoadImageW(nullptr, (AppFolder() + L"Data\\about.bmp").c_str(),
                                                IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
  auto& status = controls().Add({.kind = ui::ControlKind::Other, .name = L"labStatus",
                                 .parent = hwnd(), .x = 20, .y = h - 34, .w = w - 40, .h = 18,
                                 .style = SS_NOPREFIX | SS_ENDELLIPSIS});
  ::SendMessageW(status.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(ui::UiFont()), FALSE);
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
  const int bandH = std::min<int>(s.cy, rc.bottom - TitleBarHeight() - 44);
  ::BitBlt(dc, 6, TitleBarHeight(), std::min<int>(s.cx, rc.right - 12), bandH, mem.get(), 0, 0, SRCCOPY);
}

void TfrmSplash::SetStatus(const std::wstring& text) {
  ui::SetText((*this)[L"labStatus"], text);
  log_.Add(text);
  ::RedrawWindow(hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  ui::ProcessMessages();
}

}  // namespace vtl
