/*
 * Keeps one DPI per top-level window in a process-wide locked map and answers DPI questions from
 * it, or from the system when it has no answer. It also turns design units into pixels and resizes
 * bitmaps and fonts for a DPI. A map entry goes through fixed states: NoteOwnTopWindow adds it as
 * 0 ("ours, not yet known"), the first DpiOf fills it from GetDpiForWindow and then keeps it,
 * RescaleWindowTree overwrites it on WM_DPICHANGED, and ForgetToldDpi removes it. The bitmap
 * helpers read and write pixels as top-down 32-bit DIBs through ReadPixels and PixelsToBitmap.
 */
#include "frame/ui/dpi.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "frame/ui/controls.h"
#include "frame/ui/gdi.h"
#include "frame/ui/glyphs.h"

namespace vtl::ui {

namespace {

// The DPI each top-level window was last told (WM_DPICHANGED). Kept in the process, not as
// a window property: layout code asks for it once per control it places, and a property
// read is a round trip to the window server under Wine.
struct ToldDpi {
  // Guards `of`; every reader and writer below holds it while touching the map, and none holds it
  // while calling into the system.
  std::mutex lock;
  // Keyed by root window. Absent means not ours, so the system is asked on every call. 0 means
  // noted but not yet known. Any other value is the DPI to keep.
  std::unordered_map<HWND, int> of;
};

// A function-local static, built on first use, so it never depends on the order in which statics
// are initialised.
ToldDpi& Told() {
  static ToldDpi t;
  return t;
}

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);

// Resolved once. The result is null when user32 lacks the export, and DpiOf then falls back to
// SystemDpi.
GetDpiForWindowFn DpiForWindowEntry() {
  // Looked up, not linked: older systems do not have it and report one DPI for everything.
  static const GetDpiForWindowFn fn = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  return fn;
}

// Anything outside 48..960 becomes kDesignDpi: a 0 from a failed query gives 96, while 144 stays
// 144.
int Sane(int dpi) { return dpi >= 48 && dpi <= 960 ? dpi : kDesignDpi; }

// The header of a top-down 32-bit bitmap.
BITMAPINFO TopDown32(int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  // A negative height makes the DIB top-down, so index 0 of the pixel vector is the top-left
  // pixel.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

}  // namespace

// The pixels of a bitmap as 0xAARRGGBB, top row first (alpha as stored).
std::vector<uint32_t> ReadPixels(HBITMAP bmp, int w, int h) {
  // The size is computed in size_t so w*h cannot overflow int. w and h must be the bitmap's real
  // size.
  std::vector<uint32_t> px(static_cast<size_t>(w) * static_cast<size_t>(h));
  BITMAPINFO bi = TopDown32(w, h);
  HDC screen = ::GetDC(nullptr);
  ::GetDIBits(screen, bmp, 0, static_cast<UINT>(h), px.data(), &bi, DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, screen);
  return px;
}

int SystemDpi() {
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return Sane(dpi);
}

// Null window: SystemDpi. Otherwise the root window's entry is used if it is non-zero. If it is 0,
// the system is asked and the answer is stored. If there is no entry, the system is asked each
// time.
int DpiOf(HWND wnd) {
  if (!wnd) return SystemDpi();
  // GA_ROOT makes every child share its top-level window's entry.
  HWND top = ::GetAncestor(wnd, GA_ROOT);
  if (!top) top = wnd;
  bool ours = false;
  {
    ToldDpi& t = Told();
    std::lock_guard hold(t.lock);
    if (const auto it = t.of.find(top); it != t.of.end()) {
      if (it->second) return Sane(it->second);
      ours = true;
    }
  }
  int dpi = 0;
  if (GetDpiForWindowFn fn = DpiForWindowEntry()) dpi = static_cast<int>(fn(top));
  // A missing entry point or a 0 answer gives SystemDpi, and nothing is stored.
  if (!dpi) return SystemDpi();
  // Asking the system costs a round trip to the window server each time (it looks at the
  // monitors); a window of ours keeps what it was told until WM_DPICHANGED tells again.
  if (ours) {
    ToldDpi& t = Told();
    std::lock_guard hold(t.lock);
    // The lock was dropped while the system was asked, so the entry is looked up again. A value
    // set by RescaleWindowTree or a removal by ForgetToldDpi in the meantime wins.
    if (const auto it = t.of.find(top); it != t.of.end() && !it->second) it->second = dpi;
  }
  return Sane(dpi);
}

void NoteOwnTopWindow(HWND top) {
  ToldDpi& t = Told();
  std::lock_guard hold(t.lock);
  // emplace never overwrites, so noting a window twice keeps a DPI it already has.
  t.of.emplace(top, 0);
}

void PlaceWindow(HWND wnd, int x, int y, int w, int h) {
  if (!wnd) return;
  // At 144 DPI, design rectangle (10,20,100,30) becomes (15,30,150,45).
  const int dpi = DpiOf(wnd);
  ::SetWindowPos(wnd, nullptr, Scale(x, dpi), Scale(y, dpi), Scale(w, dpi), Scale(h, dpi),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

HBITMAP PixelsToBitmap(const std::vector<uint32_t>& px, int w, int h) {
  BITMAPINFO bi = TopDown32(w, h);
  void* bits = nullptr;
  HBITMAP bmp = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp || !bits) {
    if (bmp) ::DeleteObject(bmp);
    return nullptr;
  }
  // Copies px.size() values, so px must hold exactly w*h pixels.
  std::copy(px.begin(), px.end(), static_cast<uint32_t*>(bits));
  ::GdiFlush();
  return bmp;
}

void Unpremultiply(std::vector<uint32_t>& px) {
  for (uint32_t& p : px) {
    const uint32_t a = p >> 24;
    // Fully transparent and fully opaque pixels are already straight. For alpha 128 with red 64:
    // 64*255/128 = 127. Results are capped at 255.
    if (a == 0 || a == 255) continue;
    auto part = [&](int shift) { return std::min<uint32_t>(255, ((p >> shift) & 0xFF) * 255 / a) << shift; };
    p = (a << 24) | part(16) | part(8) | part(0);
  }
}

// Turns the size from design units into pixels first: a 32x32 picture at 120 DPI becomes 40x40.
HBITMAP ScalePicture(HBITMAP picture, int dpi, COLORREF key) {
  const SIZE s = BitmapSize(picture);
  if (s.cx <= 0 || s.cy <= 0) return nullptr;
  return ResizePicture(picture, Scale(s.cx, dpi), Scale(s.cy, dpi), key);
}

HBITMAP ResizePicture(HBITMAP picture, int width, int height, COLORREF key) {
  const SIZE s = BitmapSize(picture);
  if (s.cx <= 0 || s.cy <= 0) return nullptr;
  // Each side is at least one pixel, so a request of 0 still yields a bitmap.
  const int w = std::max(1, width), h = std::max(1, height);
  std::vector<uint32_t> src = ReadPixels(picture, s.cx, s.cy);
  // Premultiplied, so the key colour's pixels (now fully transparent black) do not bleed
  // into their neighbours.
  const uint32_t keyRgb = key == CLR_INVALID ? 0xFFFFFFFFu
                                             : (uint32_t{GetRValue(key)} << 16) |
                                                   (uint32_t{GetGValue(key)} << 8) | GetBValue(key);
  // Key pixels become 0. Every other pixel is forced to alpha 255, so any stored alpha is ignored,
  // and opaque pixels are already premultiplied. With CLR_INVALID, keyRgb 0xFFFFFFFF can never
  // equal a masked pixel, so nothing is keyed.
  for (uint32_t& p : src) p = (p & 0x00FFFFFFu) == keyRgb ? 0u : (p | 0xFF000000u);
  std::vector<uint32_t> out(static_cast<size_t>(w) * static_cast<size_t>(h));
  // Source pixels per output pixel in each direction.
  const double fx = static_cast<double>(s.cx) / w, fy = static_cast<double>(s.cy) / h;
  auto at = [&](int x, int y) { return src[static_cast<size_t>(y) * static_cast<size_t>(s.cx) + static_cast<size_t>(x)]; };
  for (int y = 0; y < h; ++y) {
    // Maps pixel centres onto each other. Source 32 to output 40 gives fy = 0.8. At y=10:
    // 10.5*0.8-0.5 = 7.9, so y0=7, y1=8 and ty=0.9. At y=0 the value -0.1 clamps to 0.
    const double sy = std::clamp((y + 0.5) * fy - 0.5, 0.0, s.cy - 1.0);
    // y1 is held on the last row, so the bottom edge never reads past the source.
    const int y0 = static_cast<int>(sy), y1 = std::min(y0 + 1, static_cast<int>(s.cy) - 1);
    const double ty = sy - y0;
    for (int x = 0; x < w; ++x) {
      const double sx = std::clamp((x + 0.5) * fx - 0.5, 0.0, s.cx - 1.0);
      const int x0 = static_cast<int>(sx), x1 = std::min(x0 + 1, static_cast<int>(s.cx) - 1);
      const double tx = sx - x0;
      const uint32_t q[4] = {at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1)};
      // Bilinear weights, which always sum to 1.
      const double wq[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
      uint32_t result = 0;
      // Each of the four bytes, alpha included, is blended on its own, so the output stays
      // premultiplied.
      for (int shift = 0; shift < 32; shift += 8) {
        double c = 0;
        for (int i = 0; i < 4; ++i) c += wq[i] * ((q[i] >> shift) & 0xFF);
        result |= static_cast<uint32_t>(std::lround(std::clamp(c, 0.0, 255.0))) << shift;
      }
      out[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = result;
    }
  }
  return PixelsToBitmap(out, w, h);
}

HBITMAP ScaleMask(HBITMAP mask, int dpi) {
  const SIZE s = BitmapSize(mask);
  if (s.cx <= 0 || s.cy <= 0) return nullptr;
  // Nearest pixel by integer division. Source width 10 to output 15: x=14 reads 14*10/15 = 9.
  const int w = std::max(1, Scale(s.cx, dpi)), h = std::max(1, Scale(s.cy, dpi));
  const std::vector<uint32_t> src = ReadPixels(mask, s.cx, s.cy);
  std::vector<uint32_t> out(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
          src[static_cast<size_t>(y * s.cy / h) * static_cast<size_t>(s.cx) + static_cast<size_t>(x * s.cx / w)];
  return PixelsToBitmap(out, w, h);
}

HFONT FontForDpi(HFONT font, int fromDpi, int toDpi) {
  // The original font comes back when it is null, when both DPIs are equal, when it cannot be
  // read, or when creation fails.
  if (!font || fromDpi == toDpi) return font;
  LOGFONTW lf{};
  if (!::GetObjectW(font, sizeof lf, &lf)) return font;
  // MulDiv rounds to nearest: lfHeight -12 from 96 to 144 gives -18.
  lf.lfHeight = ::MulDiv(lf.lfHeight, toDpi, fromDpi);
  lf.lfWidth = ::MulDiv(lf.lfWidth, toDpi, fromDpi);
  using Key = std::tuple<std::wstring, LONG, LONG, LONG, BYTE, BYTE>;
  // Never emptied and not locked. Fonts differing only in LOGFONT fields outside the key share one
  // entry. A failed creation is stored too, so it is not retried.
  static std::map<Key, Font> fonts;
  Key k{lf.lfFaceName, lf.lfHeight, lf.lfWidth, lf.lfWeight, lf.lfItalic, lf.lfUnderline};
  auto it = fonts.find(k);
  if (it == fonts.end()) it = fonts.emplace(k, Font(::CreateFontIndirectW(&lf))).first;
  return it->second ? it->second.get() : font;
}

void ForgetToldDpi(HWND top) {
  ToldDpi& t = Told();
  std::lock_guard hold(t.lock);
  t.of.erase(top);
}

void RescaleWindowTree(HWND top, int oldDpi, int newDpi) {
  {
    ToldDpi& t = Told();
    std::lock_guard hold(t.lock);
    // Records newDpi even when it equals oldDpi, which also turns a 0 "unknown" entry into a known
    // one.
    t.of[top] = newDpi;
  }
  if (oldDpi == newDpi) return;
  const std::vector<HWND> all = Descendants(top);
  // Edges are scaled one by one rather than widths, so controls that touched still touch. At 96 to
  // 144, left 10 and right 110 become 15 and 165.
  auto scale = [&](LONG v) { return ::MulDiv(v, newDpi, oldDpi); };
  for (HWND wnd : all) {
    // Only the windows we placed: the insides of system controls (a list's header, a
    // combo box's edit) are laid out by their control.
    wchar_t cls[64] = {};
    ::GetClassNameW(wnd, cls, 64);
    const bool ours = ControlOf(wnd) || std::wstring_view(cls).starts_with(L"Vantrel");
    if (!ours) continue;
    RECT rc;
    ::GetWindowRect(wnd, &rc);
    ::MapWindowPoints(nullptr, ::GetParent(wnd), reinterpret_cast<POINT*>(&rc), 2);
    ::SetWindowPos(wnd, nullptr, scale(rc.left), scale(rc.top), scale(rc.right) - scale(rc.left),
                   scale(rc.bottom) - scale(rc.top), SWP_NOZORDER | SWP_NOACTIVATE);
    if (auto font = reinterpret_cast<HFONT>(::SendMessageW(wnd, WM_GETFONT, 0, 0)))
      ::SendMessageW(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(FontForDpi(font, oldDpi, newDpi)), FALSE);
    if (std::wstring_view(cls) == WC_LISTVIEWW) {
      if (HWND header = ListView_GetHeader(wnd))
        for (int i = 0, n = Header_GetItemCount(header); i < n; ++i)
          ListView_SetColumnWidth(wnd, i, scale(ListView_GetColumnWidth(wnd, i)));
    }
    if (const Control* c = ControlOf(wnd); c && c->kind == ControlKind::Button) ApplyGlyph(*c);
    ::SendMessageW(wnd, kWmDpiChangedAfterParent, 0, 0);
  }
  ::InvalidateRect(top, nullptr, TRUE);
}

}  // namespace vtl::ui
