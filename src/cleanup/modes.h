#pragma once
// The disk clean-up's Modes: which scan the wizard's pages serve. The numbers are the
// scan settings' and the scheduler's too.
#include "frame/navigation.h"

namespace vtl {

inline constexpr ModeId mdJunkFiles = 1;
inline constexpr ModeId mdLargeFiles = 2;
inline constexpr ModeId mdOldFiles = 3;
inline constexpr ModeId mdBrokenLinks = 4;
inline constexpr ModeId mdEmptyFolders = 5;
inline constexpr ModeId mdFolderCleaner = 9;
inline constexpr ModeId mdDuplicateFiles = 14;

// The statistics category that clean-ups of found files add to in a Mode (see RunState).
constexpr int StatisticsCategory(ModeId mode) {
  switch (mode) {
    case mdLargeFiles: return 2;
    case mdOldFiles: return 3;
    case mdDuplicateFiles: return 4;
    default: return 1;
  }
}

}  // namespace vtl
