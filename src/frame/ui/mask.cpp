/*
 * Splits mask pixels into five classes by fixed channel thresholds, then collects the horizontal
 * runs of White and Red pixels row by row, within a width limit.
 */
#include "frame/ui/mask.h"

namespace vtl::ui {

MaskClass ClassifyMaskPixel(uint8_t r, uint8_t g, uint8_t b) {
  // The tests run in this order: a pixel bright in all three channels is White even though it
  // would also pass the Red test.
  if (r > 147 && g > 147 && b > 147) return MaskClass::White;
  if (r > 147 && g <= 200 && b <= 200) return MaskClass::Red;
  if (r <= 108 && g <= 108 && b > 147) return MaskClass::Blue;
  if (r <= 108 && g > 147 && b <= 108) return MaskClass::Green;
  return MaskClass::Black;
}

std::vector<MaskRun> KeptRuns(const std::vector<uint32_t>& pixels, int width, int height,
                              int limitWidth) {
  std::vector<MaskRun> runs;
  const int cols = width < limitWidth ? width : limitWidth;
  for (int y = 0; y < height; ++y) {
    int start = -1;
    // x runs one past the last column, so this extra step closes a run that reaches the right
    // edge.
    for (int x = 0; x <= cols; ++x) {
      bool kept = false;
      if (x < cols) {
        // Rows are stepped by the full mask width, not by cols, so the cut does not shift the
        // rows.
        const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
        const MaskClass c = ClassifyMaskPixel(static_cast<uint8_t>(p >> 16),
                                              static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p));
        kept = c == MaskClass::White || c == MaskClass::Red;
      }
      if (kept && start < 0) start = x;
      if (!kept && start >= 0) {
        runs.push_back({y, start, x});
        start = -1;
      }
    }
  }
  return runs;
}

}  // namespace vtl::ui
