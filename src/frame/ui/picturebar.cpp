/*
 * Draws a progress bar from two pictures: the background stretched over the client width and the
 * bar over the part FilledWidth gives for pos_ of max_. The percentage is written centred on top
 * in bold. The setters only store and invalidate, and Paint reads all the state. A missing
 * background becomes white, and a missing bar draws nothing.
 */
#include "frame/ui/picturebar.h"

#include <algorithm>
#include <string>

namespace vtl::ui {

bool PictureBar::Create(HWND parent, int x, int y, int w, int h) {
  return CreateBound({L"VantrelPictureBar", 0}, 0, WS_CHILD | WS_VISIBLE, L"", x, y, w, h, parent);
}

void PictureBar::SetPictures(HBITMAP background, HBITMAP bar) {
  background_.reset(background);
  bar_.reset(bar);
  ::InvalidateRect(hwnd(), nullptr, FALSE);
}

void PictureBar::SetMax(long long max) {
  max_ = max;
  ::InvalidateRect(hwnd(), nullptr, FALSE);
}

void PictureBar::SetPosition(long long pos) {
  pos_ = pos;
  ::InvalidateRect(hwnd(), nullptr, FALSE);
}

// A non-positive max or pos gives 0, and pos at or past max gives the full width, so the result
// stays within 0..width. Example: pos 3, max 8 and width 200 give 75, with the fraction truncated.
int PictureBar::FilledWidth(long long pos, long long max, int width) {
  if (max <= 0 || pos <= 0) return 0;
  if (pos >= max) return width;
  // Divide first: pos * width could overflow for sizes near the 64-bit range.
  return static_cast<int>(static_cast<double>(pos) / static_cast<double>(max) * width);
}

void PictureBar::Paint(HDC dc, const RECT& rc) {
  // Draws the left part of bmp that matches width w, so the bar is cut rather than squeezed.
  // Example: a 300-wide picture on a 200-wide client with w 100 uses 150 source pixels, and at
  // least one. The early return for w <= 0 also keeps rc.right from being 0 in the division.
  auto stretch = [&](HBITMAP bmp, int w) {
    if (!bmp || w <= 0) return;
    const SIZE s = BitmapSize(bmp);
    MemoryDC mem(dc);
    mem.Select(bmp);
    ::SetStretchBltMode(dc, COLORONCOLOR);
    ::StretchBlt(dc, 0, 0, w, rc.bottom, mem.get(), 0, 0,
                 std::max<LONG>(1, static_cast<LONG>(static_cast<long long>(s.cx) * w / rc.right)), s.cy, SRCCOPY);
  };
  if (background_) {
    stretch(background_.get(), rc.right);
  } else {
    ::FillRect(dc, &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  }
  const int filled = FilledWidth(pos_, max_, rc.right);
  stretch(bar_.get(), filled);
  // With no positive maximum, no percentage is drawn.
  if (max_ > 0) {
    // The percentage truncates: pos 999 of 1000 shows 99, and 100 appears only at pos >= max.
    const long long pct = pos_ <= 0 ? 0 : pos_ >= max_ ? 100 : static_cast<long long>(static_cast<double>(pos_) * 100.0 / static_cast<double>(max_));
    // A share too small to round to one percent still shows that there is one.
    const std::wstring text = (pct == 0 && pos_ > 0) ? L"< 1%" : std::to_wstring(pct) + L"%";
    ::SetBkMode(dc, TRANSPARENT);
    ::SelectObject(dc, UiBoldFont());
    // A white copy one pixel down and right goes under the dark text, so the figure reads over
    // both the bar and the background.
    RECT shadow = rc;
    ::OffsetRect(&shadow, 1, 1);
    ::SetTextColor(dc, RGB(255, 255, 255));
    ::DrawTextW(dc, text.c_str(), -1, &shadow, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SetTextColor(dc, RGB(30, 50, 80));
    RECT box = rc;
    ::DrawTextW(dc, text.c_str(), -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

}  // namespace vtl::ui
