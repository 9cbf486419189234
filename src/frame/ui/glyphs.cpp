#include "frame/ui/glyphs.h"

#include <array>
#include <map>

#include "frame/ui/controls.h"
#include "frame/ui/dpi.h"
#include "frame/ui/gdi.h"
#include "frame/ui/row_images.h"

namespace vtl::ui {

namespace {

constexpr int kGlyphSize = 16;
constexpr COLORREF kKey = RGB(255, 0, 255);

// One image list per picture: a button shows a whole list, its first picture in every state.
std::array<HIMAGELIST, kGlyphCount> MakeGlyphLists(int dpi) {
  std::array<HIMAGELIST, kGlyphCount> lists{};
  // The 2x drawing from 168 DPI on (175 %); below that the 1x one, enlarged less.
  Bitmap strip(static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), dpi >= 168 ? L"Glyphs2x" : L"Glyphs",
                                                 IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  if (!strip) return lists;
  for (int tag = 0; tag < kGlyphCount; ++tag)
    lists[static_cast<size_t>(tag)] = MakeRowImageList(strip.get(), kKey, kGlyphSize, dpi, {{.picture = tag}});
  return lists;
}

}  // namespace

HIMAGELIST GlyphList(int tag, int dpi) {
  if (tag < 0 || tag >= kGlyphCount) return nullptr;
  static std::map<int, std::array<HIMAGELIST, kGlyphCount>> lists;
  auto it = lists.find(dpi);
  if (it == lists.end()) it = lists.emplace(dpi, MakeGlyphLists(dpi)).first;
  return it->second[static_cast<size_t>(tag)];
}

void SetGlyph(Control& button, int tag) {
  button.tag = tag;
  ApplyGlyph(button);
}

void ApplyGlyph(const Control& button) {
  if (!button.hwnd) return;
  HIMAGELIST list = GlyphList(button.tag, DpiOf(button.hwnd));
  if (!list) return;
  BUTTON_IMAGELIST bil{list, {Scaled(button.hwnd, 4), 0, 0, 0}, BUTTON_IMAGELIST_ALIGN_LEFT};
  if (::SendMessageW(button.hwnd, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&bil)))
    ::InvalidateRect(button.hwnd, nullptr, TRUE);
}

}  // namespace vtl::ui
