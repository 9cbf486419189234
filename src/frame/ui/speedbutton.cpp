/*
 * Implements flat speed buttons that draw a rounded face when hovered or down, pick a glyph from a
 * strip by state, and can act as a group in which one stays down. Entering a button is seen
 * through WM_MOUSEMOVE. Leaving is found by one thread timer shared by all buttons, which every
 * 100 ms asks the single hovered button whether the cursor has left its window rect. g_hovered,
 * g_timer and g_buttons hold that shared state: Create counts a button in and starts the timer,
 * and the destructor counts it out and stops the timer at zero. Click handles group toggling and
 * sends BN_CLICKED to the parent.
 */
#include "frame/ui/speedbutton.h"

#include <windowsx.h>

#include <algorithm>

#include "frame/ui/controls.h"
#include "frame/ui/dpi.h"
#include "frame/ui/own_button.h"
#include "frame/ui/panel.h"

namespace vtl::ui {

namespace {

// At most one button is hovered; entering another clears the previous one.
TRoundedFlatSpeedButton* g_hovered = nullptr;
UINT_PTR g_timer = 0;
int g_buttons = 0;

// A thread timer with no window, delivered through the thread's message loop.
void CALLBACK HoverTick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_hovered) g_hovered->CheckMouseStillOver();
}

}  // namespace

// Glyph order by count: with 2, normal then hover or disabled; with 3, normal, disabled, down;
// with 4, normal, disabled, down, exclusive. Example: 3 glyphs and Exclusive give index 2. Any
// other count uses glyph 0, greyed when disabled.
GlyphChoice ChooseGlyph(int numGlyphs, SpeedState state, bool mouseOver) {
  switch (numGlyphs) {
    case 2:
      if (state == SpeedState::Disabled) return {1};
      if (state == SpeedState::Up && mouseOver) return {1};
      return {0};
    case 3:
      if (state == SpeedState::Disabled) return {1};
      if (state == SpeedState::Down || state == SpeedState::Exclusive) return {2};
      return {0};
    case 4:
      if (state == SpeedState::Disabled) return {1};
      if (state == SpeedState::Down) return {2};
      if (state == SpeedState::Exclusive) return {3};
      return {0};
    default:
      return {0, state == SpeedState::Disabled};
  }
}

TRoundedFlatSpeedButton::~TRoundedFlatSpeedButton() {
  if (g_hovered == this) g_hovered = nullptr;
  // The shared hover timer lives while at least one button does.
  if (--g_buttons == 0 && g_timer) {
    ::KillTimer(nullptr, g_timer);
    g_timer = 0;
  }
}

bool TRoundedFlatSpeedButton::Create(HWND parent, int x, int y, int w, int h,
                                     const std::wstring& caption) {
  ++g_buttons;
  // SetTimer without a window returns a new id, which is kept for KillTimer.
  if (!g_timer) g_timer = ::SetTimer(nullptr, 0, 100, &HoverTick);
  return CreateBound({L"VantrelSpeedButton", CS_DBLCLKS}, 0, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                     caption, x, y, w, h, parent);
}

void TRoundedFlatSpeedButton::SetGlyph(HBITMAP strip, int numGlyphs) {
  strip_.reset(strip);
  // Counts outside 1..4 are clamped; the glyph width is the strip width divided by this count.
  numGlyphs_ = std::clamp(numGlyphs, 1, 4);
  FitGlyphToDpi();
  ::InvalidateRect(hwnd(), nullptr, TRUE);
}

void TRoundedFlatSpeedButton::FitGlyphToDpi() {
  shownStrip_.reset();
  const int dpi = hwnd() ? DpiOf(hwnd()) : SystemDpi();
  // Nothing is resized at the design DPI, and Paint then uses strip_ with its key colour.
  if (!strip_ || dpi == kDesignDpi) return;
  const SIZE s = BitmapSize(strip_.get());
  MemoryDC mem;
  mem.Select(strip_.get());
  // The key colour is the strip's bottom-left pixel, as in Paint's unscaled path.
  shownStrip_.reset(ScalePicture(strip_.get(), dpi, ::GetPixel(mem.get(), 0, s.cy - 1)));
}

void TRoundedFlatSpeedButton::SetEnabled(bool enabled) {
  enabled_ = enabled;
  ::InvalidateRect(hwnd(), nullptr, TRUE);
}

// A mouse press reads as Down even in a group; a grouped button that is down reads as Exclusive.
SpeedState TRoundedFlatSpeedButton::State() const {
  if (!enabled_) return SpeedState::Disabled;
  if (pressed_) return SpeedState::Down;
  if (down_) return group_ ? SpeedState::Exclusive : SpeedState::Down;
  return SpeedState::Up;
}

void TRoundedFlatSpeedButton::SetDown(bool down) {
  if (down == down_) return;
  // In a group without allowAllUp_, SetDown(false) cannot raise a down button; only another member
  // going down releases it.
  if (!down && group_ && !allowAllUp_) return;  // the last one down stays down
  down_ = down;
  if (down_ && group_) ReleaseOthersOfGroup();
  ::InvalidateRect(hwnd(), nullptr, TRUE);
}

void TRoundedFlatSpeedButton::ReleaseOthersOfGroup() {
  HWND parent = ::GetParent(hwnd());
  // Only siblings under the same parent that map to speed buttons are searched. They are released
  // directly, without SetDown.
  for (HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    auto* other = dynamic_cast<TRoundedFlatSpeedButton*>(Window::FromHandle(c));
    if (other && other != this && other->group_ == group_ && other->down_) {
      other->down_ = false;
      ::InvalidateRect(c, nullptr, TRUE);
    }
  }
}

void TRoundedFlatSpeedButton::CheckMouseStillOver() {
  POINT pt;
  ::GetCursorPos(&pt);
  RECT rc;
  ::GetWindowRect(hwnd(), &rc);
  // Screen coordinates against the window rect, so the border counts as over.
  if (!::PtInRect(&rc, pt)) {
    over_ = false;
    if (g_hovered == this) g_hovered = nullptr;
    ::InvalidateRect(hwnd(), nullptr, TRUE);
  }
}

void TRoundedFlatSpeedButton::Click() {
  // Grouped buttons toggle. A down button that cannot be raised stays down, but the click is still
  // sent.
  if (group_) SetDown(!down_);
  ::SendMessageW(::GetParent(hwnd()), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(hwnd()), BN_CLICKED),
                 reinterpret_cast<LPARAM>(hwnd()));
}

void TRoundedFlatSpeedButton::Paint(HDC dc, const RECT& rc) {  PaintParentBackground(hwnd(), dc);

  const SpeedState state = State();
  // The face is drawn only when hovered or down; otherwise the parent's background shows.
  if (over_ || state == SpeedState::Down || state == SpeedState::Exclusive) {
    Brush face(::CreateSolidBrush(state == SpeedState::Up ? kColorFocused : kColorDown));
    Brush border(::CreateSolidBrush(kColorBorder));
    // One pixel past the client size so the frame covers the last row and column. The corners are
    // rounded with an 8 x 8 ellipse.
    HRGN round = ::CreateRoundRectRgn(0, 0, rc.right + 1, rc.bottom + 1, 8, 8);
    ::FillRgn(dc, round, face.get());
    ::FrameRgn(dc, round, border.get(), 1, 1);
    ::DeleteObject(round);
  }
  // Focus is drawn before the glyph, so the glyph paints over it.
  DrawOwnButtonFocus(hwnd(), dc, rc);
  if (!strip_) return;
  if (shownStrip_) {
    // Resized for the DPI: drawn with its alpha, a greyed glyph at half strength.
    const SIZE s = BitmapSize(shownStrip_.get());
    // Example: a 64-wide strip with 4 glyphs gives 16-pixel glyphs, and glyph 2 starts at x 32.
    const int gw = s.cx / numGlyphs_;
    const GlyphChoice g = CurrentGlyph();
    const int shift = (state == SpeedState::Down || state == SpeedState::Exclusive) ? 1 : 0;
    MemoryDC mem(dc);
    mem.Select(shownStrip_.get());
    // A greyed glyph gets a constant alpha of 128 of 255 on top of its own per-pixel alpha.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(g.greyed ? 128 : 255), AC_SRC_ALPHA};
    ::AlphaBlend(dc, (rc.right - gw) / 2 + shift, (rc.bottom - s.cy) / 2 + shift, gw, s.cy,
                 mem.get(), g.index * gw, 0, gw, s.cy, blend);
    return;
  }
  const SIZE s = BitmapSize(strip_.get());
  const int gw = s.cx / numGlyphs_;
  const GlyphChoice g = CurrentGlyph();
  const int shift = (state == SpeedState::Down || state == SpeedState::Exclusive) ? 1 : 0;
  MemoryDC mem(dc);
  mem.Select(strip_.get());
  const COLORREF key = ::GetPixel(mem.get(), 0, s.cy - 1);
  const int x = (rc.right - gw) / 2 + shift, y = (rc.bottom - s.cy) / 2 + shift;
  if (g.greyed) {
    // Embossed: the picture's shape in the highlight colour, then in the shadow colour.
    ::TransparentBlt(dc, x + 1, y + 1, gw, s.cy, mem.get(), 0, 0, gw, s.cy, key);
  }
  ::TransparentBlt(dc, x, y, gw, s.cy, mem.get(), g.index * gw, 0, gw, s.cy, key);
}

LRESULT TRoundedFlatSpeedButton::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT own = 0;
  // A disabled button drops the own-button action instead of clicking.
  if (HandleOwnButtonMessage(hwnd(), msg, wp, lp, [this] { if (enabled_) Click(); }, spaceDown_, own))
    return own;
  switch (msg) {
    case kWmDpiChangedAfterParent:
      FitGlyphToDpi();
      ::InvalidateRect(hwnd(), nullptr, TRUE);
      return 0;
    case WM_MOUSEMOVE:
      if (!over_ && enabled_) {
        // Handing hover over here covers moving between adjacent buttons faster than the timer
        // ticks.
        if (g_hovered && g_hovered != this) {
          g_hovered->over_ = false;
          ::InvalidateRect(g_hovered->hwnd(), nullptr, TRUE);
        }
        g_hovered = this;
        over_ = true;
        ::InvalidateRect(hwnd(), nullptr, TRUE);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Disabled buttons ignore presses, so the following WM_LBUTTONUP finds pressed_ false.
      if (!enabled_) return 0;
      pressed_ = true;
      ::SetCapture(hwnd());
      ::InvalidateRect(hwnd(), nullptr, TRUE);
      return 0;
    case WM_LBUTTONUP: {
      // A release without a press on this button does nothing.
      if (!pressed_) return 0;
      pressed_ = false;
      ::ReleaseCapture();
      RECT rc;
      ::GetClientRect(hwnd(), &rc);
      POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ::InvalidateRect(hwnd(), nullptr, TRUE);
      // Clicks only when released inside; the press ends either way.
      if (::PtInRect(&rc, pt)) Click();
      return 0;
    }
    case BM_CLICK:
      if (enabled_) Click();
      return 0;
  }
  return PaintedWindow::WndProc(msg, wp, lp);
}

}  // namespace vtl::ui
