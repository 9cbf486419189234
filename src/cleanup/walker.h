#pragma once
// The recursive folder walker of the scans (and of the scheduler's junk cleaner). It
// reports every file and, around each sub-folder it descends into, an enter and a leave
// event. Runs on the caller's thread and keeps the window alive through the work pump.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "frame/fsutil.h"  // IsFolderLink: the entries a walk never enters
#include "frame/work.h"

namespace vtl {

class TTreeSearchEngine {
public:
  // folder: the folder being listed, a normal path with a trailing backslash (also when it
  // is longer than MAX_PATH); the entry's name is in the record's cFileName. The folder
  // text is valid during the call only.
  using Event = std::function<void(const std::wstring& folder, const WIN32_FIND_DATAW& entry)>;

  Event OnFile;         // a file (hidden and system ones included)
  Event OnEnterFolder;  // about to descend into the sub-folder named by the record
  Event OnLeaveFolder;  // done with that sub-folder (not sent when the walk was stopped)

  // Set it (from an event or from a window message handled by the pump) to end the walk.
  bool StopRequested = false;
  // True while a walk runs; a Walk called meanwhile (from the pump) does nothing.
  bool Busy = false;

  // Asks the system to return directory entries in larger batches. Kept as a switch so the
  // scan benchmark can measure both ways.
  bool LargeFetch = true;

  // Threads that list the walk's top-level folders ahead of the events (each takes whole
  // folders); the events still come on the caller's thread, in the order one thread gives.
  // 0: everything on the caller's thread. OnEnterFolder then runs after its folder may
  // already have been listed.
  unsigned Workers = 0;
  // What the scans use: under Wine two listing threads take a tenth off a large walk and
  // one alone costs more than it saves, so two where the machine has two processors.
  static unsigned SuggestedWorkers();

  // The pump runs before each folder is listed and after every PumpEvery files; the walk
  // also ends when work is stopped. A folder that cannot be listed is skipped. Junctions
  // and symbolic links to folders are reported to neither event and never entered.
  void Walk(const std::wstring& folder, bool recursive, const WorkControl& work = {});

  static constexpr unsigned PumpEvery = 64;

  // Files reported and pump calls made since the engine was made, for the benchmark.
  std::uint64_t FilesReported() const { return filesReported_; }
  std::uint64_t PumpCalls() const { return pumpCalls_; }

private:
  std::uint64_t filesReported_ = 0;
  std::uint64_t pumpCalls_ = 0;
};

// The form a path is handed to the file system in when it may be longer than MAX_PATH:
// "\\?\C:\..." or "\\?\UNC\server\share\...". Relative paths and "/" are resolved first.
// Returns the input unchanged when it already has that form.
std::wstring ExtendedPath(const std::wstring& path);

}  // namespace vtl
