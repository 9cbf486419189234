#pragma once
// Shredding: a file is overwritten seven times, each pass flushed to the disk, and then
// deleted.
#include <string>

#include "frame/work.h"

namespace vtl {

// Overwrites the file seven times (0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, random bytes) and
// deletes it. True when the file is gone or was never there. False when a pass could not
// be done (typically the file is open in another program): the file is then left in place.
// The first pass may fail without harm; the six after it must all reach the disk.
// progress (may be null) gets the file size as maximum, about the size as position after
// the seven passes, and 0 and 0 at the end. work.pump runs after every block written; a
// shred is never stopped halfway.
bool ShredFile(const std::wstring& path, ProgressSink* progress = nullptr,
               const WorkControl& work = {});

// The seven passes of ShredFile without the final deletion: what a shred leaves on the
// disk before the name goes. Clears read-only, hidden and system attributes. The file
// keeps its size. False when one of passes 2 to 7 failed.
bool OverwriteFile(const std::wstring& path, ProgressSink* progress = nullptr,
                   const WorkControl& work = {});

}  // namespace vtl
