#pragma once
#include "frame/ui/layer.h"
// Owners for GDI objects and device contexts.
#include <windows.h>

#include <optional>
#include <string_view>

#include <string>
#include <utility>

namespace vtl::ui {

template <typename T>
class GdiObject {
public:
  GdiObject() noexcept = default;
  explicit GdiObject(T h) noexcept : h_(h) {}
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  GdiObject(GdiObject&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  GdiObject& operator=(GdiObject&& o) noexcept {
    if (this != &o) reset(std::exchange(o.h_, nullptr));
    return *this;
  }
  ~GdiObject() { reset(); }
  T get() const noexcept { return h_; }
  explicit operator bool() const noexcept { return h_ != nullptr; }
  void reset(T h = nullptr) noexcept {
    if (h_) ::DeleteObject(h_);
    h_ = h;
  }

private:
  T h_ = nullptr;
};
using Bitmap = GdiObject<HBITMAP>;
using Font = GdiObject<HFONT>;
using Brush = GdiObject<HBRUSH>;
using Region = GdiObject<HRGN>;

// A memory DC with one object selected, restored at scope end.
class MemoryDC {
public:
  explicit MemoryDC(HDC like = nullptr) : dc_(::CreateCompatibleDC(like)) {}
  ~MemoryDC() {
    if (old_) ::SelectObject(dc_, old_);
    ::DeleteDC(dc_);
  }
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  void Select(HGDIOBJ obj) {
    HGDIOBJ prev = ::SelectObject(dc_, obj);
    if (!old_) old_ = prev;
  }
  HDC get() const { return dc_; }

private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

// Selects an object into a DC for one scope and puts the previous one back.
class SelectScope {
public:
  SelectScope(HDC dc, HGDIOBJ obj) : dc_(dc), old_(::SelectObject(dc, obj)) {}
  ~SelectScope() {
    if (old_) ::SelectObject(dc_, old_);
  }
  SelectScope(const SelectScope&) = delete;
  SelectScope& operator=(const SelectScope&) = delete;

private:
  HDC dc_;
  HGDIOBJ old_;
};

SIZE BitmapSize(HBITMAP bmp);
// Loads a .bmp file as a DIB section; null when it cannot be read or is not a sound
// picture (SoundBitmapBits), so a damaged file gives a plain face instead of a crash. A
// path stored relative to the build folder ("..\Bin\...") is read from the application
// folder (RewriteDesignPath).
HBITMAP LoadBitmapFile(const std::wstring& path);
// For the bytes of a .bmp file: the offset of its pixel bits when the header is one the
// system draws (an info header of version 3 to 5, 1 to 32 bits per pixel, uncompressed or
// bit fields, sane dimensions) and the header, colour table and every row of bits lie
// inside the bytes; nothing otherwise.
std::optional<size_t> SoundBitmapBits(std::string_view bytes);
// Draws bmp at (x, y); pixels of the key colour are left out when transparentKey is set.
void DrawBitmap(HDC dc, HBITMAP bmp, int x, int y, COLORREF key = CLR_INVALID);
// Draws a 32-bit bitmap with premultiplied alpha (see ScalePicture) at (x, y).
void DrawAlphaBitmap(HDC dc, HBITMAP bmp, int x, int y);
// A font of the given face, point size and weight for the screen (or for another DPI).
HFONT MakeFont(const wchar_t* face, int points, bool bold = false, bool underline = false,
               int dpi = 0);
// The program's ordinary dialog font.
HFONT UiFont();
HFONT UiBoldFont();
// Gives a control its font (the dialog font unless told otherwise).
void UseFont(HWND wnd, HFONT font = UiFont());

}  // namespace vtl::ui
