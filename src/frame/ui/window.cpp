/*
 * Binds Win32 windows to Window objects. CreateBound scales design units to the DPI of the parent
 * or owner, and CreateBoundInPixels registers the class once and passes the object as the creation
 * parameter. SharedProc stores that pointer in GWLP_USERDATA at WM_NCCREATE and sends each later
 * message to the object's virtual WndProc. The binding ends at WM_NCDESTROY or in the destructor,
 * whichever comes first. PaintedWindow turns WM_PAINT into one Paint call, through an off-screen
 * bitmap if asked; ProcessMessages and Descendants are free helpers.
 */
#include "frame/ui/window.h"

#include <set>

#include "frame/trace.h"
#include "frame/ui/dpi.h"

namespace vtl::ui {

// The pointer is cleared before DestroyWindow, so the destroy messages sent during it find no
// object and go to DefWindowProcW instead of reaching an object whose derived parts are already
// destroyed.
Window::~Window() {
  if (hwnd_) {
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    ::DestroyWindow(hwnd_);
  }
}

Window* Window::FromHandle(HWND wnd) {
  return wnd ? reinterpret_cast<Window*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA)) : nullptr;
}

bool Window::CreateBound(const ClassInfo& cls, DWORD exStyle, DWORD style,
                         const std::wstring& title, int x, int y, int w, int h, HWND parent,
                         HMENU menu) {
  // Design units to the pixels of the window we land in (a child's parent, a top-level
  // window's owner or the screen).
  const int dpi = DpiOf(parent);
  return CreateBoundInPixels(cls, exStyle, style, title, Scale(x, dpi), Scale(y, dpi), Scale(w, dpi),
                             Scale(h, dpi), parent, menu);
}

bool Window::CreateBoundInPixels(const ClassInfo& cls, DWORD exStyle, DWORD style,
                                 const std::wstring& title, int x, int y, int w, int h, HWND parent,
                                 HMENU menu) {
  // Each class name is registered once per process. A name another part of the process already
  // registered (ERROR_CLASS_ALREADY_EXISTS) counts as registered, and later ClassInfo values for
  // the same name do not change the class.
  static std::set<std::wstring> registered;
  HINSTANCE inst = ::GetModuleHandleW(nullptr);
  if (!registered.count(cls.name)) {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.style = cls.style;
    wc.lpfnWndProc = &Window::SharedProc;
    wc.hInstance = inst;
    wc.hCursor = cls.cursor ? cls.cursor : ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = cls.background;
    wc.hIcon = cls.icon;
    wc.lpszClassName = cls.name;
    if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    registered.insert(cls.name);
  }
  // `this` travels as lpCreateParams and SharedProc binds it at WM_NCCREATE, before
  // CreateWindowExW returns; if the result is null the object stays unbound.
  return ::CreateWindowExW(exStyle, cls.name, title.c_str(), style, x, y, w, h, parent, menu, inst,
                           this) != nullptr;
}

LRESULT Window::WndProc(UINT msg, WPARAM wp, LPARAM lp) { return Default(msg, wp, lp); }

LRESULT CALLBACK Window::SharedProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* self = nullptr;
  // WM_NCCREATE carries the creation parameters. Messages that come before it, such as
  // WM_GETMINMAXINFO for top-level windows, find no pointer and go to DefWindowProcW.
  if (msg == WM_NCCREATE) {
    self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    self->hwnd_ = wnd;
    ::SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    if (!(reinterpret_cast<CREATESTRUCTW*>(lp)->style & WS_CHILD)) NoteOwnTopWindow(wnd);
  } else {
    self = FromHandle(wnd);
  }
  if (!self) return ::DefWindowProcW(wnd, msg, wp, lp);
  LRESULT result = 0;
  try {
    result = self->WndProc(msg, wp, lp);
  } catch (...) {
    // A failing handler ends that handler only; the window and the program go on.
    wchar_t message[24];
    // 24 characters hold "message 0x", up to eight hex digits and the terminator; WM_PAINT gives
    // "message 0x000F".
    swprintf(message, 24, L"message 0x%04X", msg);
    TraceCaught(L"window procedure", message);
    // After an exception the message still gets the system's default answer.
    result = ::DefWindowProcW(wnd, msg, wp, lp);
  }
  // The object's own WndProc has already seen WM_NCDESTROY. Then the DPI record and the binding
  // are dropped, and OnDestroyed runs with hwnd_ already null.
  if (msg == WM_NCDESTROY) {
    ForgetToldDpi(wnd);
    ::SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    self->OnDestroyed();
  }
  return result;
}

LRESULT PaintedWindow::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ERASEBKGND) return 1;
  if (msg != WM_PAINT) return Default(msg, wp, lp);
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(hwnd(), &ps);
  RECT rc;
  ::GetClientRect(hwnd(), &rc);
  // A zero-width or zero-height client area skips the bitmap, and Paint gets the screen DC
  // directly.
  if (doubleBuffered_ && rc.right > 0 && rc.bottom > 0) {
    HDC mem = ::CreateCompatibleDC(dc);
    // The bitmap is made compatible with the screen DC, not with mem, whose default bitmap is 1x1
    // monochrome. The client rect starts at 0,0, so right and bottom are its size.
    HBITMAP bmp = ::CreateCompatibleBitmap(dc, rc.right, rc.bottom);
    HGDIOBJ old = ::SelectObject(mem, bmp);
    // Paint fills the memory bitmap and one BitBlt copies it to the screen. The old bitmap is
    // selected back before the new one is deleted, so no object is deleted while selected.
    Paint(mem, rc);
    ::BitBlt(dc, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
  } else {
    Paint(dc, rc);
  }
  ::EndPaint(hwnd(), &ps);
  return 0;
}

// EnumChildWindows already walks children of children, so one call whose callback appends each
// handle collects the whole subtree; a window without children gives an empty vector.
std::vector<HWND> Descendants(HWND root) {
  std::vector<HWND> all;
  ::EnumChildWindows(
      root,
      [](HWND w, LPARAM lp) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  return all;
}

void ProcessMessages() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    // WM_QUIT is posted again and the loop stops, so the main message loop still receives the quit
    // and its exit code.
    if (m.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

}  // namespace vtl::ui
