#pragma once
// The programs Windows starts at logon: values of the "Run" keys and shortcuts in the
// Startup folders. Every change is written at once.
#include <string>
#include <vector>

#include "frame/door_registry.h"
#include "frame/journal.h"
#include "sysconfig/sysreg.h"

namespace vtl {

// Source numbers as the list and the dialog's location list use them.
enum StartupSource : int { ssUserRun = 0, ssMachineRun = 1, ssCommonFolder = 2, ssUserFolder = 3 };

struct StartupEntry {
  std::wstring name;
  // A shortcut's is its quoted target and its arguments as stored, so that an unchanged
  // text splits back into the same target and arguments.
  std::wstring commandLine;
  std::wstring location;  // the key's full name or the folder path
  int source = ssUserRun;
  // For registry rows: which key (and view) the value lives in, so that a row of the
  // machine's 32-bit view is changed there and not in the 64-bit one.
  RegPlace key;
  // For registry rows: REG_SZ, or REG_EXPAND_SZ when Windows expands its %variables% at
  // logon; a change keeps it.
  DWORD valueType = REG_SZ;
};

// Where the four sources live. The machine-wide Run key of 64-bit Windows has a second,
// 32-bit view; it is listed as source 1 with its own location text.
struct StartupPlaces {
  struct RunKey {
    int source;
    RegPlace place;
    std::wstring location;
  };
  std::vector<RunKey> runKeys;      // in listing order
  std::wstring commonFolder;       // no trailing backslash
  std::wstring userFolder;

  static StartupPlaces System();
  // The key a new entry of a registry source goes to (the native view).
  const RunKey* KeyFor(int source) const;
  std::wstring FolderFor(int source) const;
};

// The current user's Run values, the machine's, then the all-users and the user's
// Startup shortcuts, each in the order the system gives them.
std::vector<StartupEntry> ReadStartupEntries(const StartupPlaces& places);

// How a typed command line becomes a shortcut's target and arguments.
struct SplitCommand {
  std::wstring target, arguments;
  bool operator==(const SplitCommand&) const = default;
};
SplitCommand SplitCommandLine(const std::wstring& text);

// The type a Run value is written with: an expandable one stays expandable, and a text
// that gains a %variable% the old text did not hold becomes expandable, as the system's
// own editors do.
DWORD RunValueType(DWORD oldType, const std::wstring& oldText, const std::wstring& newText);

struct StartupChange {
  bool ok = false;
  std::wstring error;  // the system's text when a shortcut could not be written
  StartupEntry entry;  // the row as it now stands
};

// Writes the entry (a new one, or an existing one's new command line). A registry error
// is silent (ok false, no text); a shortcut that cannot be saved gives the system's text.
// With a journal, the value or shortcut as it stood is recorded first; a change whose
// record cannot be written is not made (ok false, and the text says so).
StartupChange WriteStartupEntry(const StartupPlaces& places, int source, const std::wstring& name,
                                const std::wstring& commandLine, journal::ChangeJournal* journal = nullptr);
StartupChange ChangeStartupEntry(const StartupEntry& entry, const std::wstring& commandLine,
                                 journal::ChangeJournal* journal = nullptr);
// Deletes the entry through the removal door. A registry value is saved to a recorded
// backup first (`options`); a shortcut's bytes are first copied beside the registry
// backups (into `options.folder`), so it can be put back by hand. With options.journal,
// either kind is recorded in the change journal first. The row leaves the list
// when the outcome is door::RegResult::Gone (removed, or not there any more); otherwise it
// stays and the outcome says why.
door::Outcome DeleteStartupEntry(const StartupEntry& entry, const door::RegOptions& options);

}  // namespace vtl
