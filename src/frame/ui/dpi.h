#pragma once
#include "frame/ui/layer.h"
// Display scaling. Every position and size in our code is written for 96 DPI ("design
// units"); the window-creation helpers turn them into pixels for the DPI of the window they
// land in, so pages and dialogs scale without doing the sums themselves.
//
// Under Wine the DPI comes from the prefix's HKCU\Control Panel\Desktop\LogPixels
// (REG_DWORD); GetDpiForWindow and GetDeviceCaps(LOGPIXELSY) of a DPI-aware program both
// report it. The machine-wide Hardware Profiles\...\Fonts\LogPixels value is only read
// when the per-user one is missing.
#include <windows.h>

#include <cstdint>
#include <vector>

namespace vtl::ui {

inline constexpr int kDesignDpi = 96;
// WM_DPICHANGED and WM_DPICHANGED_AFTERPARENT (newer than the headers' target system).
inline constexpr UINT kWmDpiChanged = 0x02E0;
inline constexpr UINT kWmDpiChangedAfterParent = 0x02E3;

// The DPI the screen reports to this (DPI-aware) program.
int SystemDpi();
// The DPI the window is laid out for: the one its top-level window was last told about by
// WM_DPICHANGED, else the one the system reports for it. A null window gives SystemDpi().
int DpiOf(HWND wnd);
// Design units to pixels at dpi, and back (rounded up, so a measured text still fits).
inline int Scale(int v, int dpi) { return ::MulDiv(v, dpi, kDesignDpi); }
inline int Unscale(int px, int dpi) { return (px * kDesignDpi + dpi - 1) / dpi; }
inline int Scaled(HWND wnd, int v) { return Scale(v, DpiOf(wnd)); }
// Moves a child window; the rectangle is in design units.
void PlaceWindow(HWND wnd, int x, int y, int w, int h);

// The pixels of a bitmap as 0xAARRGGBB, top row first (alpha as stored).
std::vector<uint32_t> ReadPixels(HBITMAP bmp, int w, int h);
// A 32-bit bitmap of such pixels.
HBITMAP PixelsToBitmap(const std::vector<uint32_t>& px, int w, int h);
// Premultiplied colours (as ScalePicture makes them) to straight ones, as image lists take them.
void Unpremultiply(std::vector<uint32_t>& px);

// A copy of the picture resized smoothly for dpi (bilinear on premultiplied colours), as a
// 32-bit bitmap with alpha: pixels of the key colour (CLR_INVALID: none) become
// transparent, so edges do not pick up the key colour (draw it with DrawAlphaBitmap).
// Null for a null picture.
HBITMAP ScalePicture(HBITMAP picture, int dpi, COLORREF key = CLR_INVALID);
// The same to a given size in pixels (a picture drawn for another scale than 1x).
HBITMAP ResizePicture(HBITMAP picture, int width, int height, COLORREF key = CLR_INVALID);
// The same for masks: nearest pixel, so a mask keeps its exact colours.
HBITMAP ScaleMask(HBITMAP mask, int dpi);

// The font like `font` for another DPI (kept for the program's life, one per size).
HFONT FontForDpi(HFONT font, int fromDpi, int toDpi);

// Moves the top-level window's DPI to newDpi: records it, and scales every child window of
// ours (positions, sizes, fonts, list-view columns) by newDpi / oldDpi. Our own windows then
// get WM_DPICHANGED_AFTERPARENT to redo their pictures.
void RescaleWindowTree(HWND top, int oldDpi, int newDpi);
// A top-level window of ours, whose DPI changes only by WM_DPICHANGED (which rescales it
// and tells RescaleWindowTree): DpiOf keeps its first answer for it.
void NoteOwnTopWindow(HWND top);
// Drops what a top-level window was told, when it goes.
void ForgetToldDpi(HWND top);

}  // namespace vtl::ui
