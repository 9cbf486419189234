#pragma once
// The duplicate finder without a window: the scan hands it every candidate file, and at the
// end of the walk it gives back the groups the group list shows. Three ways to call files
// the same: by name, by name and size, or by identical bytes whatever the names.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cleanup/tfile.h"
#include "frame/matcher.h"
#include "frame/work.h"

namespace vtl {

enum class DuplicateMode {
  NameOnly,     // "Filename only"
  NameAndSize,  // "Filename and size": a name of another size opens a group of its own
  SameContent,  // identical bytes, names do not matter; empty files are never duplicates
};

class DuplicateFinder {
public:
  explicit DuplicateFinder(DuplicateMode mode = DuplicateMode::NameAndSize);

  // The two name modes may be swapped during a walk (the window reads its radio buttons for
  // every file); the new one applies from the next file. Moving to or from SameContent
  // starts over, because the files held so far were kept for the other kind of matching.
  void SetMode(DuplicateMode mode);
  DuplicateMode Mode() const { return mode_; }

  // The allowed duplicates: files whose names match one of these patterns are ignored.
  // Blank entries allow nothing (a stored empty pattern must not hide every file).
  void SetAllowed(const std::vector<std::wstring>& patterns);

  // Threads that take the first look at the candidates by content (this one included);
  // 1 looks at them on the calling thread only. The groups are the same either way.
  void SetLookThreads(unsigned n) { lookThreads_ = n < 1 ? 1 : n; }

  // Forgets every file and group (the start of a scan).
  void Clear();

  // One file found by the walk: Path with a trailing backslash, Name, Size, LastWriteTime
  // and Safety filled by the scan. By name: joins the group opened last for its name (in
  // NameAndSize only when that group's first file has the same size), else opens a group.
  // By content: kept as a candidate for Complete. Never throws.
  void MatchDuplicate(TFile&& file);
  // The same; the name the pages use.
  void Add(TFile&& file) { MatchDuplicate(std::move(file)); }

  // Files held so far: groups opened (by name) or candidates (by content).
  std::size_t Held() const;

  // The groups with at least two files, in group-list order, each a TFile for its first
  // file with Duplicates (the other files in the order found), DuplicateCount (all files)
  // and DuplicateSize (all their bytes). By name the order is that of the upper-cased
  // (a to z only) first character of the name, and within one character the group opened
  // last comes first. By content the groups are verified here by reading the files (see
  // duplicates.cpp) and come biggest waste first; Stop ends the reading and returns the
  // groups verified so far. The finder is empty afterwards. progress, when given, gets the
  // number of files to examine as its maximum and is stepped per file. A failure (out of
  // memory) gives no groups at all, and failure, when given, gets the error's words.
  std::vector<std::unique_ptr<TFile>> Complete(const WorkControl& work,
                                               ProgressSink* progress = nullptr,
                                               std::wstring* failure = nullptr);

private:
  void MatchName(TFile&& file);
  std::vector<std::unique_ptr<TFile>> CompleteByName(const WorkControl& work, ProgressSink* progress);
  std::vector<std::unique_ptr<TFile>> CompleteByContent(const WorkControl& work, ProgressSink* progress);

  DuplicateMode mode_;
  TMatch allowed_;
  // By name: every group opened, in opening order, and the group opened last per name.
  std::vector<std::unique_ptr<TFile>> opened_;
  std::unordered_map<std::wstring, std::size_t> latest_;
  // By content: every candidate in the order found.
  std::vector<TFile> candidates_;
  unsigned lookThreads_ = 2;
};

// The key that decides whether two names are the same: a to z upper-cased, every other
// character as it stands.
std::wstring DuplicateNameKey(std::wstring_view name);

// The rows the results list shows for a group: its first file, then every member in the
// order found, each only while it still exists. Each row is a plain record of its own file
// (no group fields), so removing a row's file touches that file only.
std::vector<TFile> GroupFiles(const TFile& group);

// True when removing the files named in checkedPaths (full paths) would leave no copy of
// the group: every file of the group that still exists is among them. The window then
// tells the user and keeps one copy.
bool RemovesEveryCopy(const TFile& group, const std::vector<std::wstring>& checkedPaths);

// The matcher of the allowed duplicates: the patterns joined as one mask, blank ones left
// out; no pattern at all matches nothing.
TMatch AllowedDuplicatesMatcher(const std::vector<std::wstring>& patterns);

}  // namespace vtl
