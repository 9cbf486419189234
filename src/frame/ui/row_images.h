#pragma once
#include "frame/ui/layer.h"
// Pictures of list and tree rows, made for the DPI of the window that shows them: a tick
// box drawn by the system at that size (so it stays crisp) and pictures of a strip
// resized smoothly; what neither covers is transparent.
#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <vector>

namespace vtl::ui {

// One row picture, in design units. `box`: -1 none, 0 an empty tick box, 1 a ticked one.
// `picture`: the number of a square of the strip (16 x 16 at 1x), -1 none.
struct RowFace {
  int box = -1;
  int boxLeft = 1;
  int picture = -1;
  int pictureLeft = 0;
};

// A 32-bit image list of the faces, each `width` x 16 design units at dpi. `strip` (left
// to the caller) may be null: the faces then show their boxes only.
HIMAGELIST MakeRowImageList(HBITMAP strip, COLORREF key, int width, int dpi, const std::vector<RowFace>& faces);
// The same from a compiled-in bitmap strip of the program.
HIMAGELIST MakeRowImageList(const wchar_t* resource, COLORREF key, int width, int dpi,
                            const std::vector<RowFace>& faces);
// Every 16 x 16 square of a compiled-in strip, one picture each.
HIMAGELIST MakeStripImageList(const wchar_t* resource, COLORREF key, int dpi);

// Gives a list view (LVSIL_*) or tree view (TVSIL_*) the pictures `make` draws for its DPI,
// draws them again when its DPI changes, and frees them with the control (a list view is
// made to share its lists, so it never frees them itself).
void KeepRowImagesAtDpi(HWND control, int which, std::function<HIMAGELIST(int dpi)> make);

}  // namespace vtl::ui
