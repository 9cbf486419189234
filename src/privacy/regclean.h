#pragma once
// The registry cleaner: a walk over registry hives that finds string values naming a file
// or folder on a fixed disk that no longer exists (and, in advanced mode, values that
// cannot be judged and COM class registrations whose server file is gone), and the
// removal of chosen findings, which always saves everything it deletes to a .reg backup
// first. No window: the main window's pages and the tray scheduler both drive it.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/door_registry.h"
#include "frame/matcher.h"
#include "frame/regfile.h"
#include "frame/work.h"

namespace vtl {

enum class RegCleanMode { Simple, Advanced };

struct RegFinding {
  HKEY root = nullptr;
  // As shown after the root name: a key directly below the hive root begins with a
  // backslash ("\Software"), a value in the hive root itself has "\".
  std::wstring keyPath;
  std::wstring valueName;  // empty for a default value; the class identifier of a class finding
  std::wstring data;
  int safety = 0;          // 0 safe, 1 warning, 2 critical
  bool classServer = false;
  // "HKEY_CURRENT_USER\Software\X": the row text.
  std::wstring Text() const { return RegRootName(root) + L"\\" + keyPath; }
};

// One place the walk starts: a whole hive (empty key) or a key below it.
struct RegScanRoot {
  HKEY root = nullptr;
  std::wstring key;
};

struct RegScanOptions {
  RegCleanMode mode = RegCleanMode::Simple;
  // The current user's, all users' and the machine's hives, in this order.
  std::vector<RegScanRoot> roots = {{HKEY_CURRENT_USER, L""}, {HKEY_USERS, L""}, {HKEY_LOCAL_MACHINE, L""}};
  // Where advanced mode looks for class registrations.
  RegScanRoot classes = {HKEY_LOCAL_MACHINE, L"Software\\Classes\\CLSID"};
  // What judges a finding's safety in advanced mode (the folders a scan never offers).
  std::vector<std::wstring> protectedFolders;
  const TMatch* junkMatcher = nullptr;  // null: nothing counts as junk
  // Receives the root name and path of the key being examined; may be null.
  std::wstring* currentKey = nullptr;
};

// Walks the roots (and in advanced mode the class registrations first) and hands every
// finding to the sink as it is found. Keys are opened with read rights only; a key that
// cannot be opened is skipped with everything below it. Values are read whole, however
// long. Pumps before every key and value and stops early when work is stopped: what was
// found until then has been handed over. Returns false when stopped.
bool ScanRegistry(const RegScanOptions& options, const WorkControl& work,
                  const std::function<void(RegFinding&&)>& sink);

// The safety picture a finding gets in advanced mode: the data read as a file path.
int ClassifyRegistryData(const std::wstring& data, const std::vector<std::wstring>& protectedFolders,
                         const TMatch* junkMatcher);

enum class RegRemoveResult {
  Done,            // every finding was handled (see `outcomes` for which are gone)
  BackupFailed,    // the backup could not be written or recorded: nothing was removed
};

// Removes the findings through the registry door. First everything that will be deleted
// (each value; each class key with all its sub-keys and values) is saved to one backup in
// `options.folder`, recorded in `options.book`; when that fails nothing is removed.
// `outcomes[i]` is finding i's outcome: door::RegResult::Gone tells whether it is gone
// from the registry now (removed, or not there any more); a refused finding stays, with
// its reason. Pumps after each removal.
// With options.journal, each finding gets its record in the change journal first; a
// finding whose record cannot be written stays (NotRecorded), and `journalIds` (may be
// null) receives the records of what went.
RegRemoveResult RemoveRegFindings(const std::vector<RegFinding>& findings, const door::RegOptions& options,
                                  std::vector<door::Outcome>& outcomes, std::wstring* backupFile = nullptr,
                                  std::vector<long long>* journalIds = nullptr);

// Undo puts back the newest recorded backup of the registry cleaner (the main program's or
// the scheduler's) in the folder that is not put back yet, and marks it so the next Undo
// steps back to the removal before it. Files in the folder without a record are never read.
enum class RegUndoResult {
  Done,           // put back (values changed since the removal may have been kept: `kept`)
  NothingToUndo,
  Changed,        // the newest backup was changed by someone else since it was written: not read
  Failed,         // it could not be read or written completely
};
struct RegUndo {
  RegUndoResult result = RegUndoResult::NothingToUndo;
  std::wstring file;
  std::vector<std::wstring> kept;  // values changed since the removal and left as they are
};
// `overwriteChanged` is asked, with their names, whether values written since the removal
// may be replaced by the saved ones; false or none leaves them.
RegUndo UndoLastRegistryRemoval(door::RegBackupBook& book, const std::wstring& backupFolder,
                                const std::function<bool(const std::vector<std::wstring>&)>& overwriteChanged);
// Whether Undo has anything to put back.
bool HasRegistryRemovalToUndo(const door::RegBackupBook& book, const std::wstring& backupFolder);

}  // namespace vtl
