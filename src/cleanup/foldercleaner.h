#pragma once
// Emptying a folder of the folder cleaner's list: everything inside goes, the folder
// stays. The main window and the scheduler both empty folders through this routine.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frame/door.h"
#include "frame/work.h"

namespace vtl {

struct FolderCleanResult {
  // The folder itself: Done, or why it was not emptied at all (not a full path, a drive
  // root or protected folder, a link, missing).
  door::Outcome outcome;
  std::uint64_t files = 0;  // files that were deleted
  std::uint64_t bytes = 0;  // and their bytes: what goes to the folder-cleaner statistics
  std::uint64_t filesLeft = 0;  // files still there afterwards (in use, no access)
  std::vector<door::LeftItem> stayed;  // the entries that could not be removed, and why
};

// Deletes every file inside the folder, read-only ones too, and removes every sub-folder
// that is empty afterwards; the folder itself stays. Files in use stay where they are and
// are not counted as cleaned. Everything goes through the removal door: a text that is not
// a full folder path, a drive root, a protected folder or a link is refused as a whole
// (outcome) and nothing is counted.
// onRemoved, when given, is told each file that went.
FolderCleanResult EmptyListedFolder(const std::wstring& folder, const WorkControl& work = {},
                                    const std::function<void(const std::wstring&)>& onRemoved = {});

}  // namespace vtl
