/*
 * Paints container backgrounds and implements Panel and Notebook. A Panel fills its background on
 * WM_ERASEBKGND and WM_PRINTCLIENT and draws an optional etched frame on WM_PAINT. It answers
 * WM_CTLCOLORSTATIC and WM_CTLCOLORBTN with a cached brush and passes commands and notifications
 * up to its parent. A Notebook keeps one slot per page and builds each page panel on its first
 * PageHandle call, handing the panel to the slot's ControlSet and keeping only the handle.
 * SetActivePage hides the old page and shows the new one.
 */
#include "frame/ui/panel.h"

#include <windowsx.h>

#include <algorithm>

namespace vtl::ui {

namespace {

// Gives the position of wnd's client origin inside origin's client area, or (0,0) when there is no
// origin or origin is wnd itself.
POINT OffsetIn(HWND wnd, HWND origin) {
  POINT p{0, 0};
  if (origin && origin != wnd) ::MapWindowPoints(wnd, origin, &p, 1);
  return p;
}

}  // namespace

void PaintBackground(HWND wnd, HDC dc, const Background& bg) {
  RECT rc;
  ::GetClientRect(wnd, &rc);
  // The colour is filled first, so any part the picture does not cover shows bg.colour.
  Brush solid(::CreateSolidBrush(bg.colour));
  ::FillRect(dc, &rc, solid.get());
  if (!bg.picture) return;
  const POINT off = OffsetIn(wnd, bg.pictureOrigin);
  const SIZE s = BitmapSize(bg.picture);
  MemoryDC mem(dc);
  mem.Select(bg.picture);
  // Only the part of the picture that lies under this window.
  const int w = std::min<int>(rc.right, s.cx - off.x);
  const int h = std::min<int>(rc.bottom, s.cy - off.y);
  if (w > 0 && h > 0) ::BitBlt(dc, 0, 0, w, h, mem.get(), off.x, off.y, SRCCOPY);
}

void PaintParentBackground(HWND child, HDC dc) {
  HWND parent = ::GetParent(child);
  // The child's origin in parent coordinates is found first. The viewport is then shifted back by
  // that amount, so the parent paints in its own coordinates and the part behind the child lands
  // at the DC's origin; the old origin is restored after.
  POINT org{0, 0};
  ::MapWindowPoints(child, parent, &org, 1);
  POINT old;
  ::SetViewportOrgEx(dc, -org.x, -org.y, &old);
  ::SendMessageW(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  ::SetViewportOrgEx(dc, old.x, old.y, nullptr);
}

HBRUSH BackgroundBrushFor(HWND wnd, HWND child, HDC childDc, const Background& bg, Brush& cache) {
  ::SetBkMode(childDc, TRANSPARENT);
  if (!bg.picture) {
    // Each cache builds its brush once and reuses it; SetBackground empties the caches.
    if (!cache) cache.reset(::CreateSolidBrush(bg.colour));
    return cache.get();
  }
  if (!cache) cache.reset(::CreatePatternBrush(bg.picture));
  // Align the picture so that it continues behind the child.
  const POINT off = OffsetIn(child, bg.pictureOrigin ? bg.pictureOrigin : wnd);
  ::SetBrushOrgEx(childDc, -off.x, -off.y, nullptr);
  return cache.get();
}

bool Panel::Create(HWND parent, int x, int y, int w, int h, const Background& bg, Frame frame,
                   const std::wstring& caption) {
  bg_ = bg;
  frame_ = frame;
  // WS_EX_CONTROLPARENT lets dialog-key handling descend into the panel's children.
  return CreateBound({L"VantrelPanel", CS_DBLCLKS}, WS_EX_CONTROLPARENT,
                     WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, caption, x, y, w, h,
                     parent);
}

bool Panel::CreatePage(HWND notebook, int w, int h, const Background& bg) {
  bg_ = bg;
  // Made hidden and in place: moving and hiding it afterwards would cost a notebook of
  // twenty-five pages a few hundred round trips to the window server under Wine.
  return CreateBoundInPixels({L"VantrelPanel", CS_DBLCLKS}, WS_EX_CONTROLPARENT,
                             WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, {}, 0, 0, w, h, notebook);
}

void Panel::SetBackground(const Background& bg) {
  bg_ = bg;
  // The cached brushes were built from the old background, so they are dropped.
  patternCache_.reset();
  solidCache_.reset();
  if (hwnd()) ::InvalidateRect(hwnd(), nullptr, TRUE);
}

LRESULT Panel::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT routed = 0;
  // Messages that RouteChildMessage claims never reach the switch below.
  if (RouteChildMessage(msg, wp, lp, routed)) return routed;
  switch (msg) {
    case WM_ERASEBKGND:
      PaintBackground(hwnd(), reinterpret_cast<HDC>(wp), bg_);
      // Returning 1 reports the background as erased.
      return 1;
    case WM_PRINTCLIENT:
      PaintBackground(hwnd(), reinterpret_cast<HDC>(wp), bg_);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(hwnd(), &ps);
      if (frame_ != Frame::None) {
        RECT rc;
        ::GetClientRect(hwnd(), &rc);
        const std::wstring caption = GetText(hwnd());
        ::SelectObject(dc, UiFont());
        TEXTMETRICW tm;
        ::GetTextMetricsW(dc, &tm);
        // The group box's edge starts half a text height down, so the caption sits on the line.
        if (frame_ == Frame::Group) rc.top += tm.tmHeight / 2;
        ::DrawEdge(dc, &rc, EDGE_ETCHED, frame_ == Frame::Group ? BF_RECT : BF_TOP);
        // The caption is drawn opaque in the background colour, padded with a blank on each side,
        // so it cuts a gap in the line under it.
        if (frame_ == Frame::Group && !caption.empty()) {
          ::SetBkMode(dc, OPAQUE);
          ::SetBkColor(dc, bg_.colour);
          ::SetTextColor(dc, RGB(40, 60, 90));
          ::TextOutW(dc, 8, 0, (L" " + caption + L" ").c_str(), static_cast<int>(caption.size() + 2));
        }
      }
      ::EndPaint(hwnd(), &ps);
      return 0;
    }
    case WM_SETTEXT: {
      // The default handling stores the new text first; the repaint that follows then draws the
      // new caption.
      LRESULT r = Default(msg, wp, lp);
      ::InvalidateRect(hwnd(), nullptr, TRUE);
      return r;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // Picture and colour backgrounds keep separate cached brushes.
      return reinterpret_cast<LRESULT>(BackgroundBrushFor(
          hwnd(), reinterpret_cast<HWND>(lp), reinterpret_cast<HDC>(wp), bg_,
          bg_.picture ? patternCache_ : solidCache_));
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      // Not ours: the window that owns the page decides.
      return ::SendMessageW(::GetParent(hwnd()), msg, wp, lp);
  }
  return Default(msg, wp, lp);
}

bool Notebook::Create(HWND parent, int x, int y, int w, int h, const Background& bg) {
  // A notebook has no frame or caption of its own.
  return Panel::Create(parent, x, y, w, h, bg);
}

void Notebook::AddPage(ControlSet& owner, const std::wstring& name) {
  // No window is made here; the page panel is built by PageHandle.
  pages_.push_back({&owner, name});
}

HWND Notebook::PageHandle(int index) const {
  // An out-of-range index gives a null handle.
  if (index < 0 || index >= PageCount()) return nullptr;
  // pages_ is mutable so that the const PageHandle can build pages on demand.
  Slot& slot = pages_[static_cast<size_t>(index)];
  if (!slot.hwnd) {
    RECT rc;
    ::GetClientRect(hwnd(), &rc);
    auto page = std::make_unique<Panel>();
    // The page takes the notebook's client size, in pixels, at the moment it is built.
    page->CreatePage(hwnd(), rc.right, rc.bottom, background());
    // The handle is read before the panel is moved into the owner, because the moved-from pointer
    // is null afterwards.
    slot.hwnd = page->hwnd();
    slot.owner->Adopt(ControlKind::Panel, slot.name, std::move(page));
  }
  return slot.hwnd;
}

void Notebook::SetActivePage(int index) {
  if (index < 0 || index >= PageCount()) return;
  // Choosing the page that is already active shows nothing again.
  if (index != active_) {
    // The previous page is hidden only if its window has been built.
    if (active_ >= 0 && pages_[static_cast<size_t>(active_)].hwnd)
      ::ShowWindow(pages_[static_cast<size_t>(active_)].hwnd, SW_HIDE);
    active_ = index;
    ::ShowWindow(PageHandle(index), SW_SHOW);
  }
  // The callback runs on every valid call, including a call that chooses the page already shown.
  if (onPageChanged) onPageChanged(index);
}

}  // namespace vtl::ui
