/*
 * Builds image lists for list and tree rows at a given DPI and keeps them current.
 * MakeRowImageList resizes a strip of square pictures once, then composes each RowFace in a 32-bit
 * pixel buffer. It first draws a tick box, drawn by the system and made opaque, then copies one
 * square of the strip at its left offset; every other pixel stays transparent. KeepRowImagesAtDpi
 * subclasses the control so that a DPI change rebuilds the list through the caller's make
 * function, and the last list is destroyed with the window.
 */
#include "frame/ui/row_images.h"

#include <algorithm>

#include <commctrl.h>

#include "frame/ui/dpi.h"
#include "frame/ui/gdi.h"

namespace vtl::ui {

namespace {
constexpr int kCell = 16;
}  // namespace

HIMAGELIST MakeRowImageList(HBITMAP strip, COLORREF key, int width, int dpi, const std::vector<RowFace>& faces) {
  const int w = Scale(width, dpi), h = Scale(kCell, dpi), cell = Scale(kCell, dpi);
  HIMAGELIST out = ImageList_Create(w, h, ILC_COLOR32, static_cast<int>(faces.size()), 0);
  if (!out) return nullptr;
  // Square pictures side by side, of any size (a strip drawn at 2x is resized down).
  const SIZE size = strip ? BitmapSize(strip) : SIZE{0, 0};
  // Example: a 64 x 16 strip holds 4 squares, and so does a 128 x 32 strip drawn at 2x. A strip
  // with no height holds none.
  const int count = size.cy > 0 ? size.cx / size.cy : 0;
  // Resized once to cell pixels per square; a 2x strip at 96 DPI goes from 32 to 16 pixels per
  // square.
  Bitmap sized(count > 0 ? ResizePicture(strip, cell * count, cell, key) : nullptr);
  // Row-major pixels, cell * count to a row.
  const std::vector<uint32_t> pictures = sized ? ReadPixels(sized.get(), cell * count, cell) : std::vector<uint32_t>{};
  for (const RowFace& f : faces) {
    // Every face starts all zero, fully transparent.
    std::vector<uint32_t> face(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    auto at = [&](int x, int y) -> uint32_t& {
      return face[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    };
    if (f.box >= 0) {
      // The box is drawn into a bitmap of the face, so the system renders it at the scaled size.
      Bitmap canvas(PixelsToBitmap(face, w, h));
      // A 13 x 13 design-unit box at boxLeft, one unit from the top.
      RECT box{Scale(f.boxLeft, dpi), Scale(1, dpi), Scale(f.boxLeft + 13, dpi), Scale(14, dpi)};
      {
        MemoryDC dc(nullptr);
        dc.Select(canvas.get());
        ::DrawFrameControl(dc.get(), &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (f.box ? DFCS_CHECKED : 0));
      }
      face = ReadPixels(canvas.get(), w, h);
      // Pixels inside the box get full alpha and all others are cleared, so only the box is
      // opaque.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) at(x, y) = ::PtInRect(&box, {x, y}) ? (at(x, y) | 0xFF000000u) : 0u;
    }
    // A picture number past the strip is skipped; with a null strip count is 0, so the face shows
    // its box only.
    if (f.picture >= 0 && f.picture < count) {
      const int left = Scale(f.pictureLeft, dpi);
      // Copying stops at the face's right edge, so a picture placed too far right is cut off.
      for (int y = 0; y < std::min(cell, h); ++y)
        for (int x = 0; x < cell && left + x < w; ++x)
          at(left + x, y) = pictures[static_cast<size_t>(y) * static_cast<size_t>(cell * count) +
                                     static_cast<size_t>(f.picture * cell + x)];
    }
    Unpremultiply(face);
    Bitmap picture(PixelsToBitmap(face, w, h));
    // One image per face, in order, so a face's index is its image number.
    ImageList_Add(out, picture.get(), nullptr);
  }
  return out;
}

HIMAGELIST MakeRowImageList(const wchar_t* resource, COLORREF key, int width, int dpi,
                            const std::vector<RowFace>& faces) {
  Bitmap strip(static_cast<HBITMAP>(
      ::LoadImageW(::GetModuleHandleW(nullptr), resource, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  // The loaded strip is owned here and released when this returns.
  return MakeRowImageList(strip.get(), key, width, dpi, faces);
}

HIMAGELIST MakeStripImageList(const wchar_t* resource, COLORREF key, int dpi) {
  Bitmap strip(static_cast<HBITMAP>(
      ::LoadImageW(::GetModuleHandleW(nullptr), resource, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  const SIZE size = strip ? BitmapSize(strip.get()) : SIZE{0, 0};
  // One face per square, each a picture at offset 0 in a kCell-wide face.
  std::vector<RowFace> faces(size.cy > 0 ? static_cast<size_t>(size.cx / size.cy) : 0);
  for (size_t i = 0; i < faces.size(); ++i) faces[i].picture = static_cast<int>(i);
  return MakeRowImageList(strip.get(), key, kCell, dpi, faces);
}

namespace {

// Per-control state owned by the subclass and deleted on WM_NCDESTROY. current is the list last
// handed to the control.
struct KeptImages {
  int which;
  bool tree;
  std::function<HIMAGELIST(int)> make;
  HIMAGELIST current = nullptr;

  void Set(HWND control) {
    HIMAGELIST made = make(DpiOf(control));
    if (!made) return;  // the old pictures stay rather than none
    // The new list is set before the old one is destroyed, so the control never holds a freed
    // list.
    if (tree) TreeView_SetImageList(control, made, which);
    else ListView_SetImageList(control, made, which);
    if (current) ImageList_Destroy(current);
    current = made;
  }
};

LRESULT CALLBACK KeptImagesProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data) {
  auto* kept = reinterpret_cast<KeptImages*>(data);
  if (msg == kWmDpiChangedAfterParent) {
    kept->Set(wnd);
  } else if (msg == WM_NCDESTROY) {
    ::RemoveWindowSubclass(wnd, KeptImagesProc, id);
    const LRESULT r = ::DefSubclassProc(wnd, msg, wp, lp);
    if (kept->current) ImageList_Destroy(kept->current);
    delete kept;
    return r;
  }
  return ::DefSubclassProc(wnd, msg, wp, lp);
}

}  // namespace

void KeepRowImagesAtDpi(HWND control, int which, std::function<HIMAGELIST(int dpi)> make) {
  wchar_t cls[32] = {};
  ::GetClassNameW(control, cls, 32);
  // The class name chooses between the tree view and list view macros; any other class is treated
  // as a list view.
  const bool tree = _wcsicmp(cls, WC_TREEVIEWW) == 0;
  // LVS_SHAREIMAGELISTS stops the list view from destroying lists that KeptImages destroys itself.
  if (!tree) ::SetWindowLongW(control, GWL_STYLE, ::GetWindowLongW(control, GWL_STYLE) | LVS_SHAREIMAGELISTS);
  auto* kept = new KeptImages{which, tree, std::move(make)};
  // If make returns null, the control keeps whatever list it had.
  kept->Set(control);
  // One subclass per picture kind: a list view may keep state and small pictures both.
  ::SetWindowSubclass(control, KeptImagesProc, static_cast<UINT_PTR>(0x5600 + which), reinterpret_cast<DWORD_PTR>(kept));
}

}  // namespace vtl::ui
