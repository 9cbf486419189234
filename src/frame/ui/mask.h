#pragma once
#include "frame/ui/layer.h"
// Window shapes from mask bitmaps: white and red pixels belong to the window, blue,
// green and black ones are cut away.
#include <cstdint>
#include <vector>

namespace vtl::ui {

enum class MaskClass { White, Red, Blue, Green, Black };
MaskClass ClassifyMaskPixel(uint8_t r, uint8_t g, uint8_t b);

struct MaskRun {
  int y, x0, x1;  // one row, columns [x0, x1)
};

// Pixels are 0x00RRGGBB, row-major, top row first. Runs of kept pixels per row, cut at
// limitWidth; columns past the mask's width count as black.
std::vector<MaskRun> KeptRuns(const std::vector<uint32_t>& pixels, int width, int height,
                              int limitWidth);

}  // namespace vtl::ui
