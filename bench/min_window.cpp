// The least a Win32 program with one window costs to start on this platform: a class, a
// window, shown and painted, and the message loop. The start-up benchmark sets the main
// program's start against it. Closes on WM_CLOSE as any window does.
// Built a second time with VTL_COMMON_CONTROLS (and the programs' manifest): the same
// window with one common control on it, the least a program of our kind loads.
#include <windows.h>
#ifdef VTL_COMMON_CONTROLS
#include <commctrl.h>
#endif

namespace {

LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_DESTROY) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcW(wnd, msg, w, l);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE inst, HINSTANCE, PWSTR, int show) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = inst;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"MinWindow";
  ::RegisterClassW(&wc);
  HWND wnd = ::CreateWindowW(L"MinWindow", L"Minimal window", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                             CW_USEDEFAULT, 640, 480, nullptr, nullptr, inst, nullptr);
#ifdef VTL_COMMON_CONTROLS
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&icc);
  ::CreateWindowW(STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, wnd, nullptr, inst, nullptr);
#endif
  ::ShowWindow(wnd, show);
  ::UpdateWindow(wnd);
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}
