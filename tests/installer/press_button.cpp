// Presses a button of a top-level window, for walking the setup's pages under Xvfb where
// there is no window manager and no input tool: press_button <window title> <button id>.
// Waits up to half a minute (a busy machine) for a visible window whose title starts so,
// with an enabled button; exit code 0 when pressed. Button id 0 only waits for the window,
// a negative id only waits until that button can be pressed (a page that is working).
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

struct Search {
  std::wstring title;
  int id = 0;
  HWND wnd = nullptr;
};

// Several top-level windows may carry the title (a setup keeps hidden ones): take the
// visible one whose button can be pressed.
BOOL CALLBACK Visit(HWND wnd, LPARAM lp) {
  auto& s = *reinterpret_cast<Search*>(lp);
  wchar_t text[256] = {};
  ::GetWindowTextW(wnd, text, 256);
  // The setup adds the page's name to the title on some pages.
  if (std::wstring(text).rfind(s.title, 0) != 0 || !::IsWindowVisible(wnd)) return TRUE;
  HWND button = s.id ? ::GetDlgItem(wnd, s.id < 0 ? -s.id : s.id) : nullptr;
  if (s.id && !(button && ::IsWindowEnabled(button) && ::IsWindowVisible(button))) return TRUE;
  s.wnd = wnd;
  return FALSE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  Search s{argv[1], static_cast<int>(std::wcstol(argv[2], nullptr, 10))};
  for (int i = 0; i < 300; ++i) {
    ::EnumWindows(Visit, reinterpret_cast<LPARAM>(&s));
    if (s.wnd) {
      if (s.id > 0)
        ::SendMessageW(s.wnd, WM_COMMAND, MAKEWPARAM(s.id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(s.wnd, s.id)));
      return 0;
    }
    ::Sleep(100);
  }
  return 1;
}
