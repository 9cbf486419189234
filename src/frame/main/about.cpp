/*
 * Shows a small borderless popup with the about picture and two lines of product text, run as a
 * modal window through its own message loop. Create loads the picture and fonts, sizes the window
 * to the picture, prepares a DPI-scaled copy when needed and centres the window over its owner.
 * ShowModal then disables the owner and pumps messages until done_ is set. A mouse click, Escape,
 * Enter, Space or a close request sets done_ through CloseAbout, which ends the loop. Paint draws
 * the scaled copy when one exists and the original picture otherwise.
 */
#include "frame/main/about.h"

#include "frame/appfolder.h"
#include "frame/ui/dpi.h"

namespace vtl {

bool TfrmAbout::Create(HWND owner) {
  picture_.reset(ui::LoadBitmapFile(AppFolder() + L"Data\\about.bmp"));
  SIZE s = ui::BitmapSize(picture_.get());
  if (s.cx <= 0) s = {420, 280};  // without its picture the window keeps a usable size
  big_.reset(ui::MakeFont(L"Tahoma", 9, true));
  small_.reset(ui::MakeFont(L"Tahoma", 8));
  // The extra 2 pixels on each axis leave room for the one-pixel WS_BORDER on each side, so the
  // client area matches the picture: a 420 by 280 picture gives a 422 by 282 window.
  if (!CreateBound({L"TfrmAbout", CS_DBLCLKS}, WS_EX_TOOLWINDOW, WS_POPUP | WS_BORDER, L"Vantrel 2",
                   0, 0, s.cx + 2, s.cy + 2, owner))
    return false;
  const int dpi = ui::DpiOf(hwnd());
  // At the design DPI shown_ stays empty and Paint falls back to picture_.
  if (dpi != ui::kDesignDpi) shown_.reset(ui::ScalePicture(picture_.get(), dpi));
  // Centres on the owner, or on the desktop when there is none. An owner spanning 100..900 and a
  // window 422 wide give left = 100 + (800 - 422) / 2 = 289. SWP_NOSIZE keeps the size CreateBound
  // set.
  RECT o, r;
  ::GetWindowRect(owner ? owner : ::GetDesktopWindow(), &o);
  ::GetWindowRect(hwnd(), &r);
  ::SetWindowPos(hwnd(), nullptr, o.left + (o.right - o.left - (r.right - r.left)) / 2,
                 o.top + (o.bottom - o.top - (r.bottom - r.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
  return true;
}

void TfrmAbout::ShowModal() {
  HWND owner = ::GetWindow(hwnd(), GW_OWNER);
  if (owner) ::EnableWindow(owner, FALSE);
  ::ShowWindow(hwnd(), SW_SHOW);
  ::SetForegroundWindow(hwnd());
  MSG m;
  // The loop also ends if the window was destroyed elsewhere, so it does not keep waiting on a
  // handle that is gone.
  while (!done_ && ::IsWindow(hwnd())) {
    // GetMessage returns 0 on WM_QUIT; the quit is posted again so the caller's own loop still
    // sees it.
    if (::GetMessageW(&m, nullptr, 0, 0) <= 0) {
      ::PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
  // The owner is enabled again before this window hides, so activation returns to it and not to
  // some other application.
  if (owner) {
    ::EnableWindow(owner, TRUE);
    ::SetActiveWindow(owner);
  }
  // The window is only hidden here, and done_ stays set.
  if (hwnd()) ::ShowWindow(hwnd(), SW_HIDE);
}

void TfrmAbout::CloseAbout() { done_ = true; }

LRESULT TfrmAbout::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      CloseAbout();
      return 0;
    // Every other key is also swallowed, because 0 is returned for each WM_KEYDOWN.
    case WM_KEYDOWN:
      if (wp == VK_ESCAPE || wp == VK_RETURN || wp == VK_SPACE) CloseAbout();
      return 0;
    // Not passed on, so the window is not destroyed here; ShowModal's loop ends and hides it.
    case WM_CLOSE:
      CloseAbout();
      return 0;
  }
  return PaintedWindow::WndProc(msg, wp, lp);
}

void TfrmAbout::Paint(HDC dc, const RECT& rc) {
  ::FillRect(dc, &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ui::DrawBitmap(dc, shown_ ? shown_.get() : picture_.get(), 0, 0);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, RGB(30, 50, 80));
  const int dpi = ui::DpiOf(hwnd());
  // At the design DPI the text box spans from 130 to 10 pixels above the bottom edge, with a
  // 24-pixel margin on each side.
  RECT text{ui::Scale(24, dpi), rc.bottom - ui::Scale(130, dpi), rc.right - ui::Scale(24, dpi),
            rc.bottom - ui::Scale(10, dpi)};
  ::SelectObject(dc, big_.get());
  ::DrawTextW(dc, L"Vantrel 2  \x2014  version 2.0", -1, &text, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  // The description starts 24 scaled pixels below the title line.
  text.top += ui::Scale(24, dpi);
  ::SelectObject(dc, small_.get());
  ::DrawTextW(dc,
              L"Finds and removes wasted disk space, erases browsing traces, backs up your "
              L"files and keeps your system tidy.\r\n\r\nCopyright \x00A9 2026 Vantrel. "
              L"Click anywhere to close.",
              -1, &text, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

}  // namespace vtl
