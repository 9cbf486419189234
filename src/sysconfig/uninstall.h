#pragma once
// The programs registered for removal: the machine's "Uninstall" key in both registry
// views and the current user's, each program listed once.
#include <string>
#include <vector>

#include "frame/door_registry.h"
#include "sysconfig/sysreg.h"

namespace vtl {

struct UninstallEntry {
  std::wstring displayName;
  std::wstring keyName;  // the subkey's name
  std::wstring command;  // "UninstallString"
  RegPlace key;          // the "Uninstall" key the entry lives under
  bool startable = false;
};

// Where the entry lives, as the registry editor names it, with its view:
// "HKEY_LOCAL_MACHINE\...\Uninstall\App (32-bit)".
std::wstring UninstallEntryPlace(const UninstallEntry& entry);

// The "Uninstall" keys, in listing order: machine (native view), machine (32-bit view on
// 64-bit Windows), current user.
std::vector<RegPlace> SystemUninstallKeys();

// Entries with both a display name and a command, except those Windows' own list hides
// (SystemComponent 1, or an update naming its ParentKeyName). An entry seen in an earlier key with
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

// Removes the entry's subkey (with its subkeys) through the registry door: the whole key
// is saved to one recorded backup first (`options`), and nothing goes when that fails
// (NotSaved). Done when removed; Missing when it was gone already (an uninstaller took it
// away); otherwise why it stays. An empty or damaged key name never reaches the registry.
door::Outcome RemoveUninstallEntry(const UninstallEntry& entry, const door::RegOptions& options);

}  // namespace vtl
