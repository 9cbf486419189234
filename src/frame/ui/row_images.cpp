#include "frame/ui/row_images.h"

#include <algorithm>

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
  const int count = size.cy > 0 ? size.cx / size.cy : 0;
  Bitmap sized(count > 0 ? ResizePicture(strip, cell * count, cell, key) : nullptr);
  const std::vector<uint32_t> pictures = sized ? ReadPixels(sized.get(), cell * count, cell) : std::vector<uint32_t>{};
  for (const RowFace& f : faces) {
    std::vector<uint32_t> face(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    auto at = [&](int x, int y) -> uint32_t& {
      return face[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    };
    if (f.box >= 0) {
      Bitmap canvas(PixelsToBitmap(face, w, h));
      RECT box{Scale(f.boxLeft, dpi), Scale(1, dpi), Scale(f.boxLeft + 13, dpi), Scale(14, dpi)};
      {
        MemoryDC dc(nullptr);
        dc.Select(canvas.get());
        ::DrawFrameControl(dc.get(), &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (f.box ? DFCS_CHECKED : 0));
      }
      face = ReadPixels(canvas.get(), w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) at(x, y) = ::PtInRect(&box, {x, y}) ? (at(x, y) | 0xFF000000u) : 0u;
    }
    if (f.picture >= 0 && f.picture < count) {
      const int left = Scale(f.pictureLeft, dpi);
      for (int y = 0; y < std::min(cell, h); ++y)
        for (int x = 0; x < cell && left + x < w; ++x)
          at(left + x, y) = pictures[static_cast<size_t>(y) * static_cast<size_t>(cell * count) +
                                     static_cast<size_t>(f.picture * cell + x)];
    }
    Unpremultiply(face);
    Bitmap picture(PixelsToBitmap(face, w, h));
    ImageList_Add(out, picture.get(), nullptr);
  }
  return out;
}

HIMAGELIST MakeRowImageList(const wchar_t* resource, COLORREF key, int width, int dpi,
                            const std::vector<RowFace>& faces) {
  Bitmap strip(static_cast<HBITMAP>(
      ::LoadImageW(::GetModuleHandleW(nullptr), resource, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  return MakeRowImageList(strip.get(), key, width, dpi, faces);
}

HIMAGELIST MakeStripImageList(const wchar_t* resource, COLORREF key, int dpi) {
  Bitmap strip(static_cast<HBITMAP>(
      ::LoadImageW(::GetModuleHandleW(nullptr), resource, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  const SIZE size = strip ? BitmapSize(strip.get()) : SIZE{0, 0};
  std::vector<RowFace> faces(size.cy > 0 ? static_cast<size_t>(size.cx / size.cy) : 0);
  for (size_t i = 0; i < faces.size(); ++i) faces[i].picture = static_cast<int>(i);
  return MakeRowImageList(strip.get(), key, kCell, dpi, faces);
}

}  // namespace vtl::ui
