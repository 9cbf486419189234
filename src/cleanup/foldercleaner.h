#pragma once
// Emptying a folder of the folder cleaner's list: everything inside goes, the folder
// stays. The main window and the scheduler both empty folders through this routine.
#include <cstdint>
#include <string>
#include <vector>

#include "frame/fsutil.h"
#include "frame/work.h"

namespace vtl {

struct FolderCleanResult {
  std::uint64_t files = 0;  // files that were deleted
  std::uint64_t bytes = 0;  // and their bytes: what goes to the folder-cleaner statistics
  std::uint64_t filesLeft = 0;  // files still there afterwards (in use, no access)
  std::vector<StayedFile> stayed;  // the files whose deletion failed, and why
};

// Deletes every file inside the folder, read-only ones too, and removes every sub-folder
// that is empty afterwards; the folder itself stays. Files in use stay where they are and
// are not counted as cleaned. A folder that does not exist, or a text that is not a full
// folder path (empty, relative, with wildcards), is left alone and nothing is counted.
FolderCleanResult EmptyListedFolder(const std::wstring& folder, const WorkControl& work = {});

}  // namespace vtl
