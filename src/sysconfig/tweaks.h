#pragma once
// The system settings of the tweak page: registry values (and, on Windows 95/98/ME, the
// boot options file and two Programs-folder entries) read into control values and
// written back. Only what the user changed since reading is written.
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sysconfig/sysreg.h"

namespace vtl {
namespace journal {
class ChangeJournal;
}

enum class OsFamily { Win9x, Nt, Nt2000, NtXp };
inline bool IsNtFamily(OsFamily f) { return f != OsFamily::Win9x; }
OsFamily CurrentOsFamily();

// A control's state: a check box or a list as `number` (ticked 1, or the item index), an
// edit field as `text`.
struct TweakValue {
  int number = 0;
  std::wstring text;
  bool operator==(const TweakValue&) const = default;
};
// By control name (component names of the page); the boot mode of the three boot radio
// buttons is "radBoot" (0 safe, 1 normal, 2 MS-DOS).
using TweakValues = std::map<std::wstring, TweakValue>;

enum class LogonSecret { NotAsked, Stored, Unavailable, Failed };

struct TweakEnv {
  OsFamily family = CurrentOsFamily();
  // Tests point the roots at keys of their own.
  std::function<HKEY(HKEY)> mapRoot;
  std::wstring bootFile = L"C:\\msdos.sys";
  std::wstring programsFolder;  // empty: the Start menu's Programs folder
  // Keeps the automatic-logon password as the system's protected logon secret.
  std::function<LogonSecret(const std::wstring&)> storeLogonSecret;
  // When set, each setting's registry values as they stood are recorded before it is
  // written; a setting whose record cannot be written is not written (it counts as
  // failed). The logon secret and the 9x boot file and folder entries are not recorded.
  journal::ChangeJournal* journal = nullptr;
  // Where a root that mapRoot stands in for really is, for the journal's records: the
  // key of a test's own (empty: the root itself).
  std::function<RegPlace(HKEY)> placeOfRoot;
};

// The system's protected "DefaultPassword" secret.
LogonSecret StoreLogonSecret(const std::wstring& password);

// Every setting of the family's pages. A setting that cannot be read has its control's
// designed state (boxes unticked, fields empty, the menu delay 20). The logon password is
// never read back: its field starts empty.
TweakValues ReadTweaks(const TweakEnv& env);

struct TweakWriteReport {
  LogonSecret secret = LogonSecret::NotAsked;
  int written = 0;  // settings written (for the "nothing changed writes nothing" rule)
  // The controls whose change could not be written (a key that is not there or may not be
  // changed, a text that is no number), in the order of the page.
  std::vector<std::wstring> failed;
};
// Writes each setting whose value in `now` differs from `read`; a setting absent from
// `read` is never written.
TweakWriteReport WriteTweaks(const TweakEnv& env, const TweakValues& read, const TweakValues& now);

}  // namespace vtl
