#pragma once
// The one door through which the programs remove or replace what the user owns: files,
// folders, the contents of folders (and, in door_registry.h, registry values and keys).
// The rules live here once, so that no feature can forget one:
// - only a full path on a drive letter is acted on, resolved once into its "\\?\" form; an
//   empty, relative or drive-relative path ("C:", "C:x"), a device or network path, a
//   path with wildcards, a stream name or "." and ".." parts is refused;
// - a drive root, the Windows folder, Program Files, the profiles folder and the
//   profile root are never removed or emptied themselves (what is inside them may go);
//   the program's own folder, the backups folder and every recycle store are kept whole;
// - nothing is done through a link: neither an item that is a link, junction or (under
//   Wine) a Unix symbolic link, nor anything reached through one on the way;
// - a folder is emptied inside the folder the door opened, never on a path built again;
// - a replacement writes a temporary, checks it, then swaps; never delete-then-write;
// - every refusal comes back to the caller as a typed outcome with its reason.
// Program-private files (the program's own temporaries, tables, logs) do not need it.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/work.h"

namespace vtl::door {

enum class Refusal {
  None,          // done: the item is gone, emptied, moved or replaced
  NotFullPath,   // not a full path on a drive letter (see above)
  DriveRoot,     // a drive's root folder
  Protected,     // a protected folder itself, or inside one that is kept whole
  Link,          // the item, or a folder on its way, is a link
  Missing,       // nothing of that name is there (or it is not the kind asked for)
  NotEmpty,      // a folder that has gained an entry
  Exists,        // a move or copy would replace something that is there
  CheckFailed,   // a replacement's new content did not pass its check: the old stays
  SystemError,   // the system refused; Outcome::error says why (in use, no access, full)
  Cancelled,     // stopped before it was done
  // Registry items (door_registry.h):
  BadName,       // no predefined root, or a key path or value name that is empty or damaged
  ProtectedKey,  // a hive root, a first-level key or a key the system is built on
  NotSaved,      // it could not be saved to a recorded backup first, so it stays
  // The change journal (frame/journal.h) could not write its record first, so it stays.
  NotRecorded,
};

// The codes of refusals that no system error code names, from the range Windows leaves to
// applications (bit 29), so that code reporting GetLastError can still tell them apart.
inline constexpr DWORD kErrorDriveRoot = 0x20000001;
inline constexpr DWORD kErrorProtected = 0x20000002;

struct Outcome {
  Refusal refusal = Refusal::None;
  DWORD error = ERROR_SUCCESS;  // the system's code for SystemError, else a code that fits

  bool Done() const { return refusal == Refusal::None; }
  explicit operator bool() const { return Done(); }
  // A system error code that stands for the outcome, for callers that speak GetLastError.
  DWORD Code() const;

  static Outcome Ok() { return {}; }
  static Outcome Refused(Refusal r);
  static Outcome System(DWORD error);
};

// The reason in a few English words ("not a full path", "a protected folder"), for the
// scheduler's run log and other English-only records. Windows show their language's texts.
std::wstring_view ReasonText(Refusal r);
// ReasonText, with the system's own message for a SystemError.
std::wstring Describe(const Outcome& outcome);

// A path as the door resolved it.
struct Place {
  std::wstring longPath;  // "\\?\X:\a\b" (the root as "\\?\X:\")
  std::wstring Ordinary() const;  // "X:\a\b"
};

// Resolves a path by the path rules alone, looking at nothing but short names on disk:
// NotFullPath or DriveRoot when it names no removable item, Protected for a protected
// folder itself or an item inside one that is kept whole. `store`: the recycle store's
// keeper acting on its own items, which the store's protection does not stop.
Outcome Resolve(const std::wstring& path, Place& place, bool store = false);

// The path rules alone, for a place the caller only reads (where a search starts): a full
// path on a drive letter, a drive root included, comes back in its ordinary form.
Outcome FullPath(const std::wstring& path, std::wstring& ordinary);

struct FileOptions {
  // A plain delete leaves a read-only file alone (the user protected it); the folder
  // cleaner and shredding take it all the same.
  bool clearReadOnly = false;
  // The recycle store's keeper removing a stored file.
  bool store = false;
  // Runs on the checked file, opened for writing with no other program sharing it (a
  // read-only file made writable first), before it is deleted (a shred's passes); an
  // outcome other than Done keeps the file and is returned.
  std::function<Outcome(HANDLE file)> overwrite;
};

// Deletes one file. Missing when there is no such file (a folder is not a file).
Outcome RemoveFile(const std::wstring& path, FileOptions options = {});
// Removes one folder that is empty; NotEmpty when it has an entry.
Outcome RemoveEmptyFolder(const std::wstring& path);

struct LeftItem {
  std::wstring path;  // ordinary form
  Outcome outcome;
};

struct EmptyResult {
  Outcome outcome;           // of the folder itself: refused, missing, stopped, or done
  std::uint64_t files = 0;   // files met inside
  std::uint64_t removed = 0; // files deleted
  std::uint64_t bytes = 0;   // their bytes
  std::vector<LeftItem> left;  // entries that stayed, with why (links, protected, in use)
};

struct EmptyOptions {
  bool removeFolder = false; // remove the folder itself at the end, when it is empty then
  bool clearReadOnly = true;
  // Sub-folders are emptied but stay: a store whose bookkeeping names its folders (the
  // Internet cache) is left usable.
  bool keepFolders = false;
  // Told the ordinary path of each file as it goes (for a log that names them).
  std::function<void(const std::wstring& path)> onRemoved;
};

// Deletes everything inside the folder that the rules allow, its sub-folders emptied and
// removed too (one that keeps an entry stays). Works on handles: the folder
// is opened once, each entry is opened inside it, asked whether it is what its folder lists
// under that name (no link) and deleted through that same handle, so a folder renamed or a
// link put in its place meanwhile changes nothing outside it. Pumps between entries and
// stops when work is stopped (outcome Cancelled).
EmptyResult EmptyFolder(const std::wstring& folder, const EmptyOptions& options,
                        const WorkControl& work = {});

struct MoveOptions {
  // Across drives the file is copied and the original deleted after the copy succeeded.
  bool copyAllowed = false;
  // The destination may replace an existing file (the empty name a secure delete reserved
  // for itself in the recycle store); otherwise Exists.
  bool replaceExisting = false;
  // The recycle store's keeper moving a file into or out of the store.
  bool store = false;
  // First the shell's own move, which shows its progress and asks its own questions (a
  // plain move follows when it fails). Only for names the shell's ordinary form reaches.
  bool viaShell = false;
};

// Moves a file the user owns to another place (into the recycle store, an organize
// folder): the source is judged as a removal. Success means it left its place.
Outcome Move(const std::wstring& from, const std::wstring& to, const MoveOptions& options = {});

// Puts a finished temporary file in place of the target, which may or may not exist.
// `temp` must have been written completely beside the target (same folder, so the swap is
// a rename); `check`, when given, reads it back first and a false answer leaves the target
// as it was (CheckFailed). The temporary is removed whenever it is not swapped in.
Outcome SwapIn(const std::wstring& temp, const std::wstring& target,
               const std::function<bool(const std::wstring& temp)>& check = {});

// SwapIn's rules for the target, asked before anything is written, so that a temporary is
// never made where it could not be swapped in: a full path outside the protected places,
// in a folder that no link leads to or through, and not a folder itself.
Outcome CheckSwapTarget(const std::wstring& target);
// A folder that exists and is reached through no link (a drive root included): where new
// folders and files may be made without landing somewhere else.
Outcome CheckFolder(const std::wstring& folder);

// A free name for a temporary beside the target: "<target>.~vtl<n>.tmp".
std::wstring TempBeside(const std::wstring& target);

// Whether the path lies in a folder the program keeps for itself (its own folder, the
// backups folder), where only its own-file calls below may act.
bool InOwnFolders(const std::wstring& path);

// The program's own files (its temporaries, reservations, logs, table copies): only the
// path rules and the link test apply, since they may live in the program's folders.
// RemoveOwnFile of a file that is not there is Done.
Outcome RemoveOwnFile(const std::wstring& path);
Outcome MoveOwnFile(const std::wstring& from, const std::wstring& to, bool replaceExisting);

}  // namespace vtl::door
