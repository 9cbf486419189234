// Presses a button of a top-level window, for walking the setup's pages under Xvfb where
// there is no window manager and no input tool: press_button <window title> <button id>.
// Waits up to ten seconds for the window and an enabled button; exit code 0 when pressed.
// Button id 0 only waits for the window.
#include <windows.h>

#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const std::wstring title = argv[1];
  const int id = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
  for (int i = 0; i < 100; ++i) {
    HWND wnd = ::FindWindowW(nullptr, title.c_str());
    if (wnd && id == 0) return 0;
    HWND button = wnd ? ::GetDlgItem(wnd, id) : nullptr;
    if (button && ::IsWindowEnabled(button) && ::IsWindowVisible(button)) {
      ::SendMessageW(wnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
      return 0;
    }
    ::Sleep(100);
  }
  return 1;
}
