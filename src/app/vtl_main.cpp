// Main program entry. The full start-up sequence arrives with the application frame;
// this shell shows the main window so the installation can be started and looked at.
#include <windows.h>

#include "frame/appfolder.h"
#include "frame/language.h"
#include "frame/win/handles.h"

namespace {

LRESULT CALLBACK MainProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(wnd, &ps);
      RECT rc;
      ::GetClientRect(wnd, &rc);
      ::FillRect(dc, &rc, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
      std::wstring text = vtl::Language().GetText(L"Application", L"Caption");
      ::DrawTextW(dc, text.c_str(), -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      ::EndPaint(wnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
  }
  return ::DefWindowProcW(wnd, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE inst, HINSTANCE, PWSTR, int show) {
  vtl::win::ComInit com;
  vtl::Language().LoadFromFile(vtl::AppFolder() + L"\\Languages\\english.lng");

  WNDCLASSEXW wc{sizeof(wc)};
  wc.lpfnWndProc = MainProc;
  wc.hInstance = inst;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"TfrmMain";
  ::RegisterClassExW(&wc);

  RECT rc{0, 0, 721, 535};
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  ::AdjustWindowRect(&rc, style, FALSE);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  HWND wnd = ::CreateWindowExW(0, wc.lpszClassName, L"Vantrel 2", style,
                               (::GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                               (::GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, nullptr, nullptr,
                               inst, nullptr);
  if (!wnd) return 1;
  ::ShowWindow(wnd, show);
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}
