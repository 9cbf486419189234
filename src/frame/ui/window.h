#pragma once
#include "frame/ui/layer.h"
// One window procedure for every window class of ours: the object pointer is stored at
// WM_NCCREATE and each message goes to that object's WndProc. Exceptions never leave it.
#include <windows.h>

#include <string>
#include <vector>

namespace vtl::ui {

class Window {
public:
  Window() = default;
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND hwnd() const { return hwnd_; }
  static Window* FromHandle(HWND wnd);

protected:
  struct ClassInfo {
    const wchar_t* name;
    UINT style = CS_DBLCLKS;
    HBRUSH background = nullptr;
    HCURSOR cursor = nullptr;  // arrow when null
    HICON icon = nullptr;
  };
  // Registers the class on first use and creates the window bound to this object. The
  // position and size are in design units (see dpi.h).
  bool CreateBound(const ClassInfo& cls, DWORD exStyle, DWORD style, const std::wstring& title,
                   int x, int y, int w, int h, HWND parent, HMENU menu = nullptr);
  // The same with the position and size in pixels already.
  bool CreateBoundInPixels(const ClassInfo& cls, DWORD exStyle, DWORD style, const std::wstring& title,
                           int x, int y, int w, int h, HWND parent, HMENU menu = nullptr);
  virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Default(UINT msg, WPARAM wp, LPARAM lp) { return ::DefWindowProcW(hwnd_, msg, wp, lp); }
  // Called after WM_NCDESTROY, when the handle is gone.
  virtual void OnDestroyed() {}

private:
  static LRESULT CALLBACK SharedProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
  HWND hwnd_ = nullptr;
};

// A window of ours that draws itself: the background is never erased separately (no
// flicker) and each WM_PAINT makes one Paint call, through an off-screen bitmap when
// asked.
class PaintedWindow : public Window {
protected:
  virtual void Paint(HDC dc, const RECT& client) = 0;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  bool doubleBuffered_ = false;
};

// Processes pending window messages once (the "pump" that long work calls between items).
void ProcessMessages();

// Every window below `root`, at any depth.
std::vector<HWND> Descendants(HWND root);

}  // namespace vtl::ui
