#pragma once
// The programs Windows starts at logon: values of the "Run" keys and shortcuts in the
// Startup folders. Every change is written at once.
#include <string>
#include <vector>

#include "sysconfig/sysreg.h"

namespace vtl {

// Source numbers as the list and the dialog's location list use them.
enum StartupSource : int { ssUserRun = 0, ssMachineRun = 1, ssCommonFolder = 2, ssUserFolder = 3 };

struct StartupEntry {
  std::wstring name;
  std::wstring commandLine;
  std::wstring location;  // the key's full name or the folder path
  int source = ssUserRun;
  // For registry rows: which key (and view) the value lives in, so that a row of the
  // machine's 32-bit view is changed there and not in the 64-bit one.
  RegPlace key;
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

struct StartupChange {
  bool ok = false;
  std::wstring error;  // the system's text when a shortcut could not be written
  StartupEntry entry;  // the row as it now stands
};

// Writes the entry (a new one, or an existing one's new command line). A registry error
// is silent (ok false, no text); a shortcut that cannot be saved gives the system's text.
StartupChange WriteStartupEntry(const StartupPlaces& places, int source, const std::wstring& name,
                                const std::wstring& commandLine);
StartupChange ChangeStartupEntry(const StartupEntry& entry, const std::wstring& commandLine);
// True when the row is to leave the list: a shortcut row always, a registry row only when
// its value was deleted.
bool DeleteStartupEntry(const StartupEntry& entry);

}  // namespace vtl
