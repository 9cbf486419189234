/*
 * Sizes, loads and draws bitmaps and makes fonts. LoadBitmapFile reads a whole .bmp into memory
 * and has SoundBitmapBits check every header field and offset against the byte count. It then
 * builds a DIB section from the checked header and copies exactly the verified rows into it.
 * DrawBitmap and DrawAlphaBitmap select the bitmap into a MemoryDC, which puts the previous object
 * back when it goes out of scope.
 */
#include "frame/ui/gdi.h"

#include "frame/appfolder.h"
#include "frame/ui/apply_language.h"

#include <cstring>
#include <string>
#include <vector>

namespace vtl::ui {

SIZE BitmapSize(HBITMAP bmp) {
  BITMAP bm{};
  // A null handle or a failed query gives 0 x 0.
  if (!bmp || !::GetObjectW(bmp, sizeof bm, &bm)) return {0, 0};
  return {bm.bmWidth, bm.bmHeight};
}

namespace {

// The size of the file header that comes before the info header; the pixel offset read below sits
// at byte 10 of it.
constexpr size_t kFileHeader = 14;
// Pictures of the skin are small; anything far bigger is not one of ours.
constexpr size_t kMaxBitmapFile = 64u << 20;
constexpr long kMaxSide = 16384;

template <typename T>
T ReadAt(std::string_view bytes, size_t at) {
  T v{};
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

}  // namespace

std::optional<size_t> SoundBitmapBits(std::string_view bytes) {
  if (bytes.size() < kFileHeader + sizeof(BITMAPINFOHEADER) || bytes[0] != 'B' || bytes[1] != 'M')
    return std::nullopt;
  const auto offBits = ReadAt<DWORD>(bytes, 10);
  const auto info = ReadAt<BITMAPINFOHEADER>(bytes, kFileHeader);
  const DWORD headerSize = info.biSize;
  if (headerSize != sizeof(BITMAPINFOHEADER) && headerSize != sizeof(BITMAPV4HEADER) &&
      headerSize != sizeof(BITMAPV5HEADER))
    return std::nullopt;
  const long width = info.biWidth, height = info.biHeight < 0 ? -info.biHeight : info.biHeight;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || info.biPlanes != 1)
    return std::nullopt;
  const WORD bpp = info.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return std::nullopt;
  size_t masks = 0;
  // With a version 3 header the three colour masks follow the header; version 4 and 5 headers hold
  // them inside.
  if (info.biCompression == BI_BITFIELDS) {
    if (bpp != 16 && bpp != 32) return std::nullopt;
    if (headerSize == sizeof(BITMAPINFOHEADER)) masks = 3 * sizeof(DWORD);
  } else if (info.biCompression != BI_RGB) {
    return std::nullopt;
  }
  size_t colours = info.biClrUsed;
  // A colour count of 0 means the full table: 256 entries at 8 bits, 2 at 1 bit.
  if (bpp <= 8) {
    if (colours == 0) colours = size_t{1} << bpp;
    if (colours > (size_t{1} << bpp)) return std::nullopt;
  } else if (colours > 256) {
    return std::nullopt;
  }
  const unsigned long long tableEnd =
      kFileHeader + headerSize + masks + colours * sizeof(RGBQUAD);
  // Rows are padded to whole 32-bit words: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8
  // words, so 32 bytes. 64-bit arithmetic keeps the product with the height from wrapping.
  const unsigned long long stride = ((static_cast<unsigned long long>(width) * bpp + 31) / 32) * 4;
  const unsigned long long bitsEnd = static_cast<unsigned long long>(offBits) + stride * height;
  // The pixel bits may not start inside the header or colour table, and the last row must end
  // within the file.
  if (tableEnd > bytes.size() || offBits < tableEnd || bitsEnd > bytes.size()) return std::nullopt;
  return offBits;
}

HBITMAP LoadBitmapFile(const std::wstring& storedPath) {
  // A picture named the way the design tools store it ("..\Bin\Data\...") is the one
  // under the installation's folder, wherever the program was started from.
  const std::wstring path = RewriteDesignPath(storedPath, AppFolder());
  // Read once and checked before the system sees a byte of it: a file cut short would
  // otherwise be drawn from beyond its end.
  std::string bytes;
  {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    LARGE_INTEGER size{};
    // An empty, oversized or unsized file, or a short read, leaves bytes empty, and the check
    // below rejects empty bytes as too short.
    if (::GetFileSizeEx(file, &size) && size.QuadPart > 0 &&
        static_cast<unsigned long long>(size.QuadPart) <= kMaxBitmapFile) {
      bytes.resize(static_cast<size_t>(size.QuadPart));
      DWORD got = 0;
      if (!::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
          got != bytes.size())
        bytes.clear();
    }
    ::CloseHandle(file);
  }
  const std::optional<size_t> bitsAt = SoundBitmapBits(bytes);
  if (!bitsAt) return nullptr;
  // The header and its colour table, copied so that they are aligned.
  std::vector<unsigned char> info(bytes.begin() + kFileHeader, bytes.begin() + *bitsAt);
  void* bits = nullptr;
  HBITMAP bmp = ::CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(info.data()),
                                   DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp || !bits) {
    if (bmp) ::DeleteObject(bmp);
    return nullptr;
  }
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(info.data());
  // These are the same stride and row count that SoundBitmapBits verified, so the copy stays
  // within the file's bytes.
  const size_t stride = ((static_cast<size_t>(header->biWidth) * header->biBitCount + 31) / 32) * 4;
  const size_t rows = static_cast<size_t>(header->biHeight < 0 ? -header->biHeight : header->biHeight);
  std::memcpy(bits, bytes.data() + *bitsAt, stride * rows);
  ::GdiFlush();
  return bmp;
}

void DrawBitmap(HDC dc, HBITMAP bmp, int x, int y, COLORREF key) {
  if (!bmp) return;
  const SIZE s = BitmapSize(bmp);
  MemoryDC mem(dc);
  mem.Select(bmp);
  // CLR_INVALID means an opaque copy; any other colour is keyed out.
  if (key == CLR_INVALID)
    ::BitBlt(dc, x, y, s.cx, s.cy, mem.get(), 0, 0, SRCCOPY);
  else
    ::TransparentBlt(dc, x, y, s.cx, s.cy, mem.get(), 0, 0, s.cx, s.cy, key);
}

void DrawAlphaBitmap(HDC dc, HBITMAP bmp, int x, int y) {
  if (!bmp) return;
  const SIZE s = BitmapSize(bmp);
  MemoryDC mem(dc);
  mem.Select(bmp);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ::AlphaBlend(dc, x, y, s.cx, s.cy, mem.get(), 0, 0, s.cx, s.cy, blend);
}

HFONT MakeFont(const wchar_t* face, int points, bool bold, bool underline, int dpi) {
  if (dpi <= 0) {
    HDC screen = ::GetDC(nullptr);
    dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
  }
  // A negative height asks for the character height: 8 points at 96 DPI gives MulDiv(8, 96, 72) =
  // 11 (rounded from 10.67), so -11.
  const int height = -::MulDiv(points, dpi, 72);
  return ::CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, underline, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, face);
}

HFONT UiFont() {
  // Made once at the first call, at the screen DPI, and kept for the rest of the program.
  static Font font(MakeFont(L"Tahoma", 8));
  return font.get();
}

HFONT UiBoldFont() {
  static Font font(MakeFont(L"Tahoma", 8, true));
  return font.get();
}

void UseFont(HWND wnd, HFONT font) {
  ::SendMessageW(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

}  // namespace vtl::ui
