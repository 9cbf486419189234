#pragma once
// The programs registered for removal: the machine's "Uninstall" key in both registry
// views and the current user's, each program listed once.
#include <string>
#include <vector>

#include "sysconfig/sysreg.h"

namespace vtl {

struct UninstallEntry {
  std::wstring displayName;
  std::wstring keyName;  // the subkey's name
  std::wstring command;  // "UninstallString"
  RegPlace key;          // the "Uninstall" key the entry lives under
  bool startable = false;
};

// The "Uninstall" keys, in listing order: machine (native view), machine (32-bit view on
// 64-bit Windows), current user.
std::vector<RegPlace> SystemUninstallKeys();

// Entries with both a display name and a command. An entry seen in an earlier key with
// the same name, display name and command is not listed again. `probe` decides whether a
// command can be started (nullptr: `CommandCanStart`).
std::vector<UninstallEntry> ReadUninstallEntries(const std::vector<RegPlace>& keys,
                                                 bool (*probe)(const std::wstring&) = nullptr);

// Whether a command line can be started, decided the way process creation resolves it
// (quoted path; unquoted path with blanks, tried left to right; a bare name on the search
// path) by looking for the file. Only what that cannot decide is started suspended.
enum class Resolution { Found, Missing, Undecided };
Resolution ResolveCommand(const std::wstring& commandLine, std::wstring* program = nullptr);
bool CommandCanStart(const std::wstring& commandLine);

enum class EntryRemoval { Removed, BackupFailed, RemoveFailed };
// Saves the entry's whole key to `backupFile` (the registry editor's format) and only then
// removes it; when the backup cannot be saved nothing is removed. An entry whose key is
// already gone counts as removed.
EntryRemoval RemoveUninstallEntryWithBackup(const UninstallEntry& entry, const std::wstring& backupFile);

// Removes the entry's subkey (with its subkeys). True when it is gone, also when it was
// already gone; false when it could not be removed (no rights to the key).
bool RemoveUninstallEntry(const UninstallEntry& entry);

}  // namespace vtl
