#pragma once
// The registry half of the removal door: registry values and whole keys the user owns go
// only through here. The rules live here once:
// - a predefined root and a sound key path only: not empty, no empty part (no leading,
//   trailing or doubled backslash), no "." or "..", no line break or NUL, no part longer
//   than the registry's 255 characters; a value name without a line break or NUL and
//   within the registry's 16383 characters. Deleting the tree of an empty name would empty
//   its whole parent, so an empty or damaged name never gets that far;
// - a hive root, a first-level key (a user's hive under HKEY_USERS) and the keys the
//   system is built on (Software, ...\Microsoft\Windows\CurrentVersion, its Run, RunOnce
//   and Uninstall keys, Classes, CLSID, System, CurrentControlSet, and their WOW6432Node
//   forms) are never removed as a whole key (their values and sub-keys may be);
// - nothing is removed unless everything one call removes was first saved to one ".reg"
//   backup (importable by the system's own `reg import`) and that backup was recorded as
//   the program's own in table "RegistryBackups", with the feature that made it. Undo
//   replays only recorded backups; a file that merely lies in the folder is never read;
// - every item gets its own outcome: gone, refused with its reason, or the system's error.
// Only the program's own values (its logon entry) are removed without a backup.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/door.h"
#include "frame/regfile.h"
#include "frame/work.h"

namespace vtl {
class Table;
}
namespace vtl::journal {
class ChangeJournal;
}

namespace vtl::door {

// The feature a registry removal came from, kept with its backup.
enum class RegSource {
  RegistryCleaner,           // the main program's registry cleaner
  ScheduledRegistryCleaner,  // the scheduler's registry runner
  PrivacyCleaner,            // typed addresses and recent documents of the main program
  ScheduledPrivacyCleaner,   // the scheduler's internet privacy runner
  StartupManager,
  UninstallList,
  History,                   // putting back or making again a change of the change journal
  Own,                       // the program's own values: no backup
};
// The stored name ("RegistryCleaner", ...); RegSourceFromName reads it back.
std::wstring_view RegSourceName(RegSource source);
std::optional<RegSource> RegSourceFromName(std::wstring_view name);

struct RegItem {
  HKEY root = nullptr;
  std::wstring key;        // below the root, without a leading backslash
  REGSAM view = 0;         // 0, KEY_WOW64_64KEY or KEY_WOW64_32KEY
  bool wholeKey = false;   // the key itself with everything below it
  std::wstring value;      // the value's name (empty: the key's default value)

  static RegItem Value(HKEY root, std::wstring key, std::wstring name, REGSAM view = 0);
  static RegItem Key(HKEY root, std::wstring key, REGSAM view = 0);
  // The sub-key `name` of `parent`: `name` must be one part, not empty and without a
  // backslash (a name read from a listing); anything else gives an item that is refused.
  static RegItem ChildKey(HKEY root, const std::wstring& parent, const std::wstring& name, REGSAM view = 0);

  // "HKEY_CURRENT_USER\Software\X" for a key, "... : name" for a value ("@": default).
  std::wstring Text() const;
};

// One recorded backup.
struct RegBackupRecord {
  long long id = 0;
  std::wstring file;
  std::optional<RegSource> source;  // nothing: a name this program does not know
  std::wstring state;               // empty: not put back yet; "undone"; "changed"
  std::wstring check;               // the file's fingerprint when it was written
  std::wstring date;
};

// The record of the program's own registry backups (table "RegistryBackups").
class RegBackupBook {
public:
  explicit RegBackupBook(Table& table) : table_(table) {}
  bool Usable() const;
  std::optional<long long> Add(const std::wstring& file, RegSource source, const std::wstring& check);
  std::vector<RegBackupRecord> Records() const;  // in the order written
  bool SetState(long long id, const std::wstring& state);

private:
  Table& table_;
};

// A fingerprint of a file's bytes (empty when it cannot be read): a recorded backup that no
// longer has it was changed by someone else and is not replayed.
std::wstring FileFingerprint(const std::wstring& path);

struct RegOptions {
  RegSource source = RegSource::RegistryCleaner;
  RegBackupBook* book = nullptr;  // where the backup is recorded; needed unless Own
  std::wstring folder;            // of the backups; empty: RegistryBackupFolder()
  WorkControl work;               // pumped between items
  // When set, each item gets its record in the change journal before anything is removed
  // (the registry cleaners, the start-up manager and the uninstall list have a part
  // there); a record that cannot be written removes nothing (NotRecorded).
  journal::ChangeJournal* journal = nullptr;

  static RegOptions OwnValue() { return RegOptions{RegSource::Own}; }
};

struct RegResult {
  std::vector<RegItem> items;     // what was asked for, in order
  std::vector<Outcome> outcomes;  // one per item
  // The call as a whole: Done, or why nothing at all was removed (NotSaved: the backup
  // could not be written or recorded; NotRecorded: the journal's records could not be
  // written; for RemoveAllValues also the key's own refusal).
  Outcome overall;
  std::wstring backupFile;        // the backup written; empty when nothing needed one
  std::vector<long long> journalIds;  // the journal's records of what was removed

  // Removed, or not there (any more).
  static bool Gone(const Outcome& o) { return o.Done() || o.refusal == Refusal::Missing; }
};

// The rules alone: BadName, ProtectedKey or Done.
Outcome CheckRegItem(const RegItem& item);

// Saves every item that the rules allow and that is there into one backup, records it,
// then removes them in order. A backup that cannot be written or recorded removes nothing
// (those items are NotSaved). An item that is not there is Missing.
RegResult RemoveRegistry(const std::vector<RegItem>& items, const RegOptions& options);
Outcome RemoveRegistryItem(const RegItem& item, const RegOptions& options, std::wstring* backupFile = nullptr);
// A setting the program itself manages, in a key the caller has open (a tweak switched
// off): no backup; the value name rules apply. Missing when it is not there.
Outcome RemoveOwnValue(HKEY openKey, const std::wstring& name);
// Every value of the key itself, its sub-keys left alone, as one removal with one backup.
// A key that is not there gives no items and no backup.
RegResult RemoveAllValues(HKEY root, const std::wstring& key, const RegOptions& options, REGSAM view = 0);

// Putting a recorded backup back.
enum class RegReplay {
  Done,         // every value is as the backup holds it (or kept by the user's choice)
  Changed,      // the file is not what was recorded: nothing was read from it
  CannotRead,   // the file is gone or cannot be read
  WriteFailed,  // some of it could not be written
};
// Checks the file against its record, then writes it exactly; values changed since the
// removal are named to `overwriteChanged` first (false or none: they stay as they are,
// and go to `kept`).
RegReplay ReplayRegistryBackup(const RegBackupRecord& record,
                               const std::function<bool(const std::vector<std::wstring>&)>& overwriteChanged,
                               std::vector<std::wstring>* kept = nullptr);

// The reason of a registry outcome as the user reads it, from the language file.
std::wstring RegReasonText(const Outcome& outcome);

}  // namespace vtl::door
