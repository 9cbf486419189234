#pragma once
// Shredding: a file is overwritten seven times, each pass flushed to the disk, and then
// deleted.
#include <string>

#include "frame/work.h"

namespace vtl {

enum class ShredResult {
  Shredded,     // overwritten and gone
  Absent,       // nothing of that name was there: nothing to do
  NameRemoved,  // the file has other names (hard links): only this name went, no byte was
                // overwritten, since the other names still show the same content
  Failed,       // a pass failed (typically the file is open elsewhere) or the name stayed
  Cancelled,    // stopped between two blocks: the file stays, partly overwritten
  Link,         // the name leads to another file (a symbolic link): nothing was touched
};

// Overwrites the file seven times (0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, random bytes) and
// deletes it; it counts as gone only when the system no longer finds it. Works on the
// "\\?\" form of the path, so long paths and names ending in a dot or a space are the
// listed file and no other. "Absent" only when the system says "not found": a path it
// cannot look at fails. progress (may be null) gets the file size as maximum, about the
// size as position after the seven passes, and 0 and 0 at the end. work.pump runs after
// every block written; when work is stopped the shred ends after the current block.
ShredResult ShredFile(const std::wstring& path, ProgressSink* progress = nullptr,
                      const WorkControl& work = {});

// True for the results that leave no file under the name.
inline bool IsShredDone(ShredResult r) {
  return r == ShredResult::Shredded || r == ShredResult::Absent || r == ShredResult::NameRemoved;
}

// The seven passes of ShredFile without the final deletion: what a shred leaves on the
// disk before the name goes. Clears read-only, hidden and system attributes. The file
// keeps its size. False when one of passes 2 to 7 failed or work was stopped.
bool OverwriteFile(const std::wstring& path, ProgressSink* progress = nullptr,
                   const WorkControl& work = {});

}  // namespace vtl
