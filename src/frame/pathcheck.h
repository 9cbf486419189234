#pragma once
// Judges whether a text, typically a registry string value, names an existing file or
// folder on a fixed disk.
#include <array>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace vtl {

enum TPathValue : int {
  pvNotLocal = 0,   // no drive path, or the drive is not a fixed disk
  pvMissing = 1,    // a path on a fixed disk that names nothing
  pvUndecided = 2,  // the text cannot be judged (several paths, a path after other words)
  pvExists = 3,     // the path, possibly after cutting trailing words, names an entry
};

// What CheckPathValue has learnt during one walk: the type of each drive and whether a
// path names an entry. A registry names the same files and folders (and the same missing
// folders) many times over; each is looked up once. Kept for one walk only: a file made
// or removed meanwhile may be judged as it was when first seen.
class PathCheckCache {
public:
  PathCheckCache() { driveTypes_.fill(kUnknown); }
  unsigned DriveType(wchar_t letter);
  // Whether the path (without wildcards) names an entry, as far as known.
  const bool* Known(const std::wstring& lowerPath) const;
  void Remember(const std::wstring& lowerPath, bool exists);
  // Folders known not to be there as folders (absent, or a file): nothing is inside them.
  bool IsNoFolder(const std::wstring& lowerPath) const { return noFolders_.count(lowerPath) != 0; }
  void RememberNoFolder(const std::wstring& lowerPath);

private:
  static constexpr unsigned kUnknown = ~0u;
  // A bound on memory for walks over huge hives: past it, the cache starts again.
  static constexpr size_t kMaxPaths = 200000;
  std::array<unsigned, 26> driveTypes_{};
  std::unordered_map<std::wstring, bool> exists_;
  std::unordered_set<std::wstring> noFolders_;
};

// With requireDrive, a text without ":\" is pvNotLocal; without it, pvUndecided. Never
// brings up a system error dialog, even for a drive without a medium. With a cache, what
// it has learnt is used and added to.
TPathValue CheckPathValue(const std::wstring& text, bool requireDrive, PathCheckCache* cache = nullptr);

}  // namespace vtl
