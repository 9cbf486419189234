// Talks to a running vtlsched.exe the way other programs do: by its window handle.
//   sched_probe presence <hwnd>  - the presence message answers 123456
//   sched_probe tray <hwnd>      - the window owns an icon in the notification area
//   sched_probe visible <hwnd>   - the configuration window is shown
//   sched_probe open <hwnd>      - the main program's open message answers 1
//   sched_probe hide <hwnd>      - closes the window as its close button does
//   sched_probe close <hwnd>     - the tray menu's Close
// Prints what it found; exit code 0 when the check holds.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const std::wstring what = argv[1];
  const HWND wnd = reinterpret_cast<HWND>(static_cast<intptr_t>(std::wcstoll(argv[2], nullptr, 10)));
  if (!::IsWindow(wnd)) {
    std::printf("no window\n");
    return 1;
  }
  DWORD_PTR answer = 0;
  if (what == L"presence") {
    ::SendMessageTimeoutW(wnd, WM_APP + 101, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer);
    std::printf("%llu\n", static_cast<unsigned long long>(answer));
    return answer == 123456 ? 0 : 1;
  }
  if (what == L"open") {
    ::SendMessageTimeoutW(wnd, WM_USER + 2500, 0, ::GetCurrentProcessId(), SMTO_ABORTIFHUNG, 5000, &answer);
    std::printf("%llu\n", static_cast<unsigned long long>(answer));
    return answer == 1 ? 0 : 1;
  }
  if (what == L"visible") {
    const bool shown = ::IsWindowVisible(wnd);
    std::printf("%s\n", shown ? "shown" : "hidden");
    return shown ? 0 : 1;
  }
  if (what == L"tray") {
    // Changing nothing of an icon succeeds only when the icon is there.
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = wnd;
    nid.uID = 1;
    const bool there = ::Shell_NotifyIconW(NIM_MODIFY, &nid);
    std::printf("%s\n", there ? "icon" : "no icon");
    return there ? 0 : 1;
  }
  if (what == L"hide") {
    ::SendMessageTimeoutW(wnd, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer);
    return ::IsWindowVisible(wnd) ? 1 : 0;
  }
  if (what == L"close") {
    return ::PostMessageW(wnd, WM_COMMAND, 106 /* the menu's Close */, 0) ? 0 : 1;
  }
  return 2;
}
