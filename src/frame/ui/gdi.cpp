#include "frame/ui/gdi.h"

namespace vtl::ui {

SIZE BitmapSize(HBITMAP bmp) {
  BITMAP bm{};
  if (!bmp || !::GetObjectW(bmp, sizeof bm, &bm)) return {0, 0};
  return {bm.bmWidth, bm.bmHeight};
}

HBITMAP LoadBitmapFile(const std::wstring& path) {
  return static_cast<HBITMAP>(::LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                           LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}

void DrawBitmap(HDC dc, HBITMAP bmp, int x, int y, COLORREF key) {
  if (!bmp) return;
  const SIZE s = BitmapSize(bmp);
  MemoryDC mem(dc);
  mem.Select(bmp);
  if (key == CLR_INVALID)
    ::BitBlt(dc, x, y, s.cx, s.cy, mem.get(), 0, 0, SRCCOPY);
  else
    ::TransparentBlt(dc, x, y, s.cx, s.cy, mem.get(), 0, 0, s.cx, s.cy, key);
}

HFONT MakeFont(const wchar_t* face, int points, bool bold, bool underline) {
  HDC screen = ::GetDC(nullptr);
  const int height = -::MulDiv(points, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
  ::ReleaseDC(nullptr, screen);
  return ::CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, underline, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, face);
}

HFONT UiFont() {
  static Font font(MakeFont(L"Tahoma", 8));
  return font.get();
}

HFONT UiBoldFont() {
  static Font font(MakeFont(L"Tahoma", 8, true));
  return font.get();
}

}  // namespace vtl::ui
