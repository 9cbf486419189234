#pragma once
#include "frame/ui/layer.h"
// Button glyphs. The programs carry one strip of 16 x 16 pictures ("Glyphs", drawn again
// at twice the size as "Glyphs2x"); a push button whose Tag is a picture number of the
// strip shows that picture left of its caption, sized for the button's DPI. Any other Tag
// (-1, or a number past the strip) leaves the button as it is.
#include <windows.h>

#include <commctrl.h>

namespace vtl::ui {

struct Control;

// The strip's pictures, in the order tools/art/make_art.py draws them.
enum GlyphTag : int {
  kGlyphNone = -1,
  kGlyphBack,
  kGlyphNext,
  kGlyphAdd,
  kGlyphRemove,
  kGlyphEdit,
  kGlyphSelectAll,
  kGlyphUnselectAll,
  kGlyphDelete,
  kGlyphRestore,
  kGlyphFilter,
  kGlyphOrganize,
  kGlyphStatistics,
  kGlyphScan,
  kGlyphStop,
  kGlyphSave,
  kGlyphOpenFolder,
  kGlyphZip,
  kGlyphUpload,
  kGlyphRun,
  kGlyphProperties,
  kGlyphRefresh,
  kGlyphOk,
  kGlyphCount,
};

// Picture `tag` of the strip as a one-picture image list for dpi (made once per DPI, kept
// for the program's life); null for a Tag past the strip or a program without the strip.
HIMAGELIST GlyphList(int tag, int dpi);
// Gives the button its Tag and shows the glyph it names.
void SetGlyph(Control& button, int tag);
// Shows the glyph of the button's Tag at the button's DPI now (after a DPI change, or when
// the captions are applied). Failures leave the button as it was.
void ApplyGlyph(const Control& button);

}  // namespace vtl::ui
