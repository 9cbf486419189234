#pragma once
// A whole scan without a window: the scan page, the scheduler and the benchmark run it and
// only show what it finds.
#include <functional>
#include <string>
#include <vector>

#include "cleanup/scanrules.h"
#include "cleanup/tfile.h"
#include "cleanup/walker.h"
#include "frame/appfolder.h"  // ProtectedFolders
#include "frame/matcher.h"
#include "frame/work.h"

namespace vtl {

// One row of the scan-target list.
struct ScanTarget {
  std::wstring path;
  bool ticked = true;
  bool notFixed = false;  // the drive of the path is not a fixed disk
};

// Walks the ticked targets on fixed disks, top to bottom, recursively, and hands every
// record the scanner keeps to found. Ends early when the walker's StopRequested is set
// (the Stop button) or work is stopped. onFolder, when given, hears each folder as the
// search enters it (for the window to show). A failure inside the walk (an exception
// from found, out of memory) ends the scan without throwing; what was found stays found,
// and failure, when given, gets the error's words (it is left alone otherwise). The
// walker's OnFile is the scan's own during the run and is given back afterwards.
void RunFileScan(const std::vector<ScanTarget>& targets, FileScanner& scanner,
                 TTreeSearchEngine& walker, const std::function<void(TFile&&)>& found,
                 const WorkControl& work, const std::function<void(const std::wstring&)>& onFolder = {},
                 std::wstring* failure = nullptr);

// The empty folders below every ticked target, not-fixed ones included, in collection
// order: Path the folder (no trailing backslash), Name empty, Size 0, Safety critical
// inside a protected folder and safe otherwise. stop is cleared first and ends the
// collection when set (the walker's StopRequested, which the Stop button sets). A failure
// ends the collection with what it had, and failure, when given, gets the error's words.
std::vector<TFile> RunEmptyFolderScan(const std::vector<ScanTarget>& targets,
                                      const std::vector<std::wstring>& protectedFolders,
                                      const TMatch& junkMatcher, bool& stop,
                                      const WorkControl& work, std::wstring* failure = nullptr);

}  // namespace vtl
