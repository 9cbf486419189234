#pragma once
// Judges whether a text, typically a registry string value, names an existing file or
// folder on a fixed disk.
#include <string>

namespace vtl {

enum TPathValue : int {
  pvNotLocal = 0,   // no drive path, or the drive is not a fixed disk
  pvMissing = 1,    // a path on a fixed disk that names nothing
  pvUndecided = 2,  // the text cannot be judged (several paths, a path after other words)
  pvExists = 3,     // the path, possibly after cutting trailing words, names an entry
};

// With requireDrive, a text without ":\" is pvNotLocal; without it, pvUndecided. Never
// brings up a system error dialog, even for a drive without a medium.
TPathValue CheckPathValue(const std::wstring& text, bool requireDrive);

}  // namespace vtl
