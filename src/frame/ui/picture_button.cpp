/*
 * Draws a custom button from a normal picture, an optional hover picture and a caption, and sends
 * BN_CLICKED to its parent. SetPictures stores the 96-DPI bitmaps, and FitPicturesToDpi makes
 * resized copies whenever the window's DPI differs from the design DPI. Paint prefers those copies
 * and draws them with alpha; otherwise it draws the originals with the key colour left out.
 * WndProc keeps the hover_ and pressed_ flags, which Paint reads to choose the picture, the text
 * colour, the hover font and a one-pixel press shift. HandleOwnButtonMessage sees every message
 * first, and a mouse click fires only when a press on the button is released inside it.
 */
#include "frame/ui/picture_button.h"

#include <windowsx.h>

#include "frame/ui/controls.h"
#include "frame/ui/dpi.h"
#include "frame/ui/own_button.h"
#include "frame/ui/panel.h"

namespace vtl::ui {

bool PictureButton::Create(HWND parent, int x, int y, int w, int h, const Style& style,
                           const std::wstring& caption) {
  style_ = style;
  doubleBuffered_ = true;  // hovering must not flicker
  // A null style font falls back to UiFont. SetFont also builds the hover font from it, so it must
  // run before the first paint.
  SetFont(style_.font ? style_.font : UiFont());
  // CS_DBLCLKS makes a quick second click arrive as WM_LBUTTONDBLCLK, which WndProc treats as
  // another press.
  return CreateBound({L"VantrelPictureButton", CS_DBLCLKS, nullptr, ::LoadCursorW(nullptr, IDC_HAND)},
                     0, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | (style_.tabStop ? WS_TABSTOP : 0),
                     caption, x, y, w, h, parent);
}

void PictureButton::SetFont(HFONT font) {
  style_.font = font;
  LOGFONTW lf{};
  ::GetObjectW(style_.font, sizeof lf, &lf);
  // The hover font copies the current font's attributes and sets its underline from
  // underlineOnHover alone.
  lf.lfUnderline = style_.underlineOnHover ? TRUE : FALSE;
  hoverFont_.reset(::CreateFontIndirectW(&lf));
}

void PictureButton::SetPictures(HBITMAP normal, HBITMAP hover) {
  normal_.reset(normal);
  hoverPic_.reset(hover);
  FitPicturesToDpi();
}

void PictureButton::FitPicturesToDpi() {
  // Before the window exists the system DPI is used, so pictures set before Create are already
  // fitted. kWmDpiChangedAfterParent calls this again later.
  const int dpi = hwnd() ? DpiOf(hwnd()) : SystemDpi();
  // At the design DPI both copies are cleared, and Paint then falls back to the originals.
  shownNormal_.reset(dpi == kDesignDpi ? nullptr : ScalePicture(normal_.get(), dpi, style_.key));
  shownHover_.reset(dpi == kDesignDpi ? nullptr : ScalePicture(hoverPic_.get(), dpi, style_.key));
  // TRUE erases as well, because the picture size may have changed.
  if (hwnd()) ::InvalidateRect(hwnd(), nullptr, TRUE);
}

void PictureButton::Paint(HDC dc, const RECT& rc) {
  // The parent paints what lies behind us, so the picture's key colour shows through.
  PaintParentBackground(hwnd(), dc);

  // A resized normal picture marks the pair as resized. The hover copy is then used only if it
  // exists, and the unscaled hover original is not used.
  const bool resized = static_cast<bool>(shownNormal_);
  HBITMAP pic = resized ? ((hover_ && shownHover_) ? shownHover_.get() : shownNormal_.get())
                        : ((hover_ && hoverPic_) ? hoverPic_.get() : normal_.get());
  const SIZE ps = BitmapSize(pic);
  // Picture and caption move one pixel down and right only while pressed with the pointer still
  // over the button, so dragging off looks released.
  const int shift = pressed_ && hover_ ? 1 : 0;
  int px = 0, py = 0;
  RECT text = rc;
  switch (style_.layout) {
    case Layout::PictureOnly:
      // Example: a 48-wide client with a 32-wide picture gives px = 8.
      px = (rc.right - ps.cx) / 2;
      py = (rc.bottom - ps.cy) / 2;
      break;
    case Layout::CaptionRight:
      py = (rc.bottom - ps.cy) / 2;
      // The caption starts 8 scaled units right of the picture. When the picture width is 0, it
      // takes the full width.
      text.left = ps.cx ? ps.cx + Scaled(hwnd(), 8) : 0;
      break;
    case Layout::CaptionBelow:
      px = (rc.right - ps.cx) / 2;
      // The caption starts 4 scaled units under the picture, whose top stays at 0.
      text.top = ps.cy + Scaled(hwnd(), 4);
      break;
  }
  // Resized copies carry alpha and are blended; the originals use the key colour as transparency.
  if (resized)
    DrawAlphaBitmap(dc, pic, px + shift, py + shift);
  else
    DrawBitmap(dc, pic, px + shift, py + shift, style_.key);

  // When no caption is drawn, the focus cue outlines the whole button.
  RECT focus = rc;
  const std::wstring caption = GetText(hwnd());
  if (style_.layout != Layout::PictureOnly && !caption.empty()) {
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, pressed_ ? style_.pressedTextColour
                       : hover_ ? style_.hoverTextColour
                                : style_.textColour);
    ::SelectObject(dc, hover_ ? hoverFont_.get() : style_.font);
    UINT flags = DT_WORDBREAK | DT_NOPREFIX;
    RECT measure = text;
    ::DrawTextW(dc, caption.c_str(), -1, &measure, flags | DT_CALCRECT);
    if (style_.layout == Layout::CaptionBelow) {
      flags |= DT_CENTER;
      const int w = measure.right - measure.left;
      // Example: with text 100 wide and a block 60 wide, measure.left = text.left + 20. Only
      // measure is moved here; the drawn text is centred by DT_CENTER.
      measure.left = text.left + (text.right - text.left - w) / 2;
      measure.right = measure.left + w;
    } else {
      // Centre the caption block vertically beside the picture.
      const int hgt = measure.bottom - measure.top;
      // Example: client height 40 and block height 16 give text.top = 12. measure is moved to
      // match, so the focus cue follows the text.
      text.top = (rc.bottom - hgt) / 2;
      ::OffsetRect(&measure, 0, text.top - measure.top);
    }
    ::OffsetRect(&text, shift, shift);
    ::DrawTextW(dc, caption.c_str(), -1, &text, flags);
    // The cue goes round the text the user reads, kept inside the button.
    ::InflateRect(&measure, 2, 1);
    ::IntersectRect(&focus, &measure, &rc);
  }
  DrawOwnButtonFocus(hwnd(), dc, focus);
}

LRESULT PictureButton::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT own = 0;
  // Messages that HandleOwnButtonMessage consumes return its result in own and never reach the
  // switch. Click is the action it may invoke, and spaceDown_ is state it keeps between calls.
  if (HandleOwnButtonMessage(hwnd(), msg, wp, lp, [this] { Click(); }, spaceDown_, own)) return own;
  switch (msg) {
    case WM_MOUSEMOVE:
      // Leave tracking is armed only on entry. WM_MOUSELEAVE clears hover_, so the next move arms
      // it again.
      if (!hover_) {
        hover_ = true;
        TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, hwnd(), 0};
        ::TrackMouseEvent(&tme);
        ::InvalidateRect(hwnd(), nullptr, FALSE);
      }
      return 0;
    case WM_MOUSELEAVE:
      hover_ = false;
      ::InvalidateRect(hwnd(), nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    // A double click counts as a second press, so fast clicks are not lost.
    case WM_LBUTTONDBLCLK:
      pressed_ = true;
      ::SetCapture(hwnd());
      ::InvalidateRect(hwnd(), nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP: {
      // Only a release that follows a press on this button clicks. pressed_ and capture are
      // cleared either way.
      const bool was = pressed_;
      pressed_ = false;
      ::ReleaseCapture();
      ::InvalidateRect(hwnd(), nullptr, FALSE);
      RECT rc;
      ::GetClientRect(hwnd(), &rc);
      // The GET_ macros keep the sign, so a captured release left of or above the button gives
      // negative coordinates, which PtInRect rejects.
      POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      if (was && ::PtInRect(&rc, pt)) Click();
      return 0;
    }
    case WM_SETTEXT: {
      // The base stores the text first, and the repaint afterwards draws the new caption.
      LRESULT r = PaintedWindow::WndProc(msg, wp, lp);
      ::InvalidateRect(hwnd(), nullptr, FALSE);
      return r;
    }
    case WM_SETFONT:
      SetFont(reinterpret_cast<HFONT>(wp));
      // The low word of lp is WM_SETFONT's redraw flag.
      if (LOWORD(lp)) ::InvalidateRect(hwnd(), nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(style_.font);
    case kWmDpiChangedAfterParent:
      // FitPicturesToDpi invalidates on its own.
      FitPicturesToDpi();
      return 0;
    // BM_CLICK clicks at once, without going through the press state.
    case BM_CLICK:
      Click();
      return 0;
  }
  return PaintedWindow::WndProc(msg, wp, lp);
}

// SendMessageW runs the parent's BN_CLICKED handler before this returns.
void PictureButton::Click() {
  ::SendMessageW(::GetParent(hwnd()), WM_COMMAND,
                 MAKEWPARAM(::GetDlgCtrlID(hwnd()), BN_CLICKED), reinterpret_cast<LPARAM>(hwnd()));
}

}  // namespace vtl::ui
