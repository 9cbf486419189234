#pragma once
#include "frame/ui/layer.h"
// The disk clean-up's pages of the main window, and its pages inside the shared options
// page.
#include "frame/navigation.h"

namespace vtl::cleanup_page {

inline constexpr Page Drives{L"Drives"};
inline constexpr Page Scan{L"Scan"};
inline constexpr Page ScanResults{L"ScanResults"};
inline constexpr Page ScanStatistics{L"ScanStatistics"};
inline constexpr Page RecoveryFiles{L"RecoveryFiles"};
inline constexpr Page FolderCleaner{L"FolderCleaner"};

inline constexpr OptionsPage JunkFiles{L"JunkFiles"};
inline constexpr OptionsPage LargeFiles{L"LargeFiles"};
inline constexpr OptionsPage OldFiles{L"OldFiles"};
inline constexpr OptionsPage DuplicatesFiles{L"DuplicatesFiles"};

}  // namespace vtl::cleanup_page
