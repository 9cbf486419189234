/*
 * Reads and writes the tweak page's system settings through a static table of rows. Each row pairs
 * a control name with the OS families it applies to, a designed state, a reader, a writer and the
 * registry targets the journal records. ReadTweaks runs each applicable row's reader and falls
 * back to the designed state when it fails. WriteTweaks runs the writer only for controls whose
 * value changed since reading, in table order, optionally inside a journal record. Registry access
 * goes through Ctx, so TweakEnv::mapRoot can redirect every root. The logon password has no row
 * and is stored as an LSA secret after the rows are written.
 */
#include "sysconfig/tweaks.h"

#include <ntsecapi.h>
#include <shlobj.h>

#include <optional>
#include <vector>

#include "frame/door.h"
#include "frame/door_registry.h"
#include "frame/journal.h"
#include "frame/shellutil.h"
#include "frame/strings.h"
#include "frame/trace.h"
#include "sysconfig/sysreg.h"

namespace vtl {

namespace {

using Family = OsFamily;
using Value = TweakValue;

// Applicability predicates for Row::applies; the three controls that have one row per family use
// disjoint predicates (OnXp, On2000OrNt, On9x), so at most one of their rows runs for a given
// family.
bool Always(Family) { return true; }
bool OnNt(Family f) { return IsNtFamily(f); }
bool On9x(Family f) { return f == Family::Win9x; }
bool OnXp(Family f) { return f == Family::NtXp; }
bool On2000OrNt(Family f) { return f == Family::Nt || f == Family::Nt2000; }

// Carries the environment into every reader and writer. Each key is opened through Root, so a
// test's mapRoot replaces the predefined root before the path is applied; the view is always 0
// here.
struct Ctx {
  const TweakEnv& env;
  HKEY Root(HKEY r) const { return env.mapRoot ? env.mapRoot(r) : r; }
  win::RegKey Open(HKEY root, const std::wstring& path, REGSAM access, bool create = false) const {
    return OpenKey({Root(root), path, 0}, access, create);
  }
};

// What writing one setting came to. Nothing: there was nothing to write (the setting is
// already as asked, or a rule says it is not written).
enum class Applied { Written, Nothing, Failed };
// Turns a plain success flag into Written or Failed; it never yields Nothing, so writers that can
// have nothing to do must decide that before calling it.
Applied Done(bool ok) { return ok ? Applied::Written : Applied::Failed; }

// A value that unticking removes. A key that is not there holds no value either, so the
// setting is already as asked; a key that cannot be changed is a failure.
Applied RemoveSetting(const Ctx& c, HKEY root, const std::wstring& key, const std::wstring& name) {
  // The key is opened for writing first; only if that fails is it probed for reading, to tell a
  // missing key (nothing to remove) from one that exists but may not be changed.
  win::RegKey k = c.Open(root, key, KEY_SET_VALUE);
  if (!k) return c.Open(root, key, KEY_READ) ? Applied::Failed : Applied::Nothing;
  // Removal goes through the door layer rather than RegDeleteValue; a refusal because the value is
  // missing means it is already gone, and any other refusal is a failure.
  const door::Outcome o = door::RemoveOwnValue(k.get(), name);
  if (o.Done()) return Applied::Written;
  return o.refusal == door::Refusal::Missing ? Applied::Nothing : Applied::Failed;
}

// A registry value a setting writes or removes, for the change journal.
struct Target {
  // The root here is the predefined one; TweakChange later translates it through placeOfRoot to
  // where it really lives.
  HKEY root;
  std::wstring key, name;
};
using Targets = std::function<std::vector<Target>(const Ctx&)>;
// The key and name are captured by value, so the returned function outlives the temporaries it was
// built from.
Targets One(HKEY root, std::wstring key, std::wstring name) {
  return [=](const Ctx&) { return std::vector<Target>{{root, key, name}}; };
}

// One setting of the page. `designed` is used when `read` returns nothing or throws, and `write`
// gets the whole current value map so that one row can depend on another (the logon texts do). An
// empty `targets` function means the row is written without a journal record.
struct Row {
  std::wstring control;
  bool (*applies)(Family);
  Value designed;
  // Nothing: the setting could not be read and the control keeps its designed state.
  std::function<std::optional<Value>(const Ctx&)> read;
  std::function<Applied(const Ctx&, const Value&, const TweakValues& now)> write;
  Targets targets;  // empty: nothing the journal keeps (the 9x boot file and folders)
};

// DwordCheck compares its key against kPolicies by content to decide whether a missing key may be
// created, so a row must use this exact spelling for the creation to happen.
constexpr wchar_t kPolicies[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
constexpr wchar_t kAdvanced[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
constexpr wchar_t kDesktop[] = L"Control Panel\\Desktop";
constexpr wchar_t kWinlogon[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr wchar_t kWinCurrent[] = L"Software\\Microsoft\\Windows\\CurrentVersion";
constexpr wchar_t kNtCurrent[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion";

// A check box value carries 1 or 0 in `number` and leaves `text` empty; an edit field carries its
// text with `number` 0, so TweakValue equality compares only the meaningful part.
Value Tick(bool on) { return {on ? 1 : 0, {}}; }
Value Text(std::wstring t) { return {0, std::move(t)}; }

// A number value behind a check box; `off` nothing: unticking deletes the value.
Row DwordCheck(std::wstring control, bool (*applies)(Family), HKEY root, std::wstring key, std::wstring name,
               std::function<bool(DWORD)> ticked, DWORD on, std::optional<DWORD> off) {
  return {control, applies, Tick(false),
          [=](const Ctx& c) -> std::optional<Value> {
            // A key that cannot be opened gives an empty owner, and the query then yields nothing,
            // so the row shows its designed unticked state.
            win::RegKey k = c.Open(root, key, KEY_READ);
            std::optional<DWORD> v = QueryDword(k.get(), name);
            if (!v) return std::nullopt;
            return Tick(ticked(*v));
          },
          [=](const Ctx& c, const Value& v, const TweakValues&) {
            // With no `off` value, unticking deletes the value; for example the Start menu rows
            // pass std::nullopt, so an unticked box removes NoRun instead of writing 0.
            if (!v.number && !off) return RemoveSetting(c, root, key, name);
            // Windows makes the policy key when the first policy is set; the other keys
            // are the system's own, and a missing one is reported, not made up.
            win::RegKey k = c.Open(root, key, KEY_SET_VALUE, key == kPolicies);
            // When `off` is nothing this line is reached only for a ticked box, so `*off` is never
            // dereferenced empty.
            return Done(SetDword(k.get(), name, v.number ? on : *off));
          },
          One(root, key, name)};
}

// A string behind a check box. A missing string reads as empty text.
Row StringCheck(std::wstring control, bool (*applies)(Family), HKEY root, std::wstring key, std::wstring name,
                std::function<bool(const std::wstring&)> ticked, std::wstring on, std::wstring off) {
  return {control, applies, Tick(false),
          [=](const Ctx& c) -> std::optional<Value> {
            win::RegKey k = c.Open(root, key, KEY_READ);
            bool wrongType = false;
            // Only a value of another type makes the read fail; a missing string is read as empty
            // text and judged by `ticked`, so for IsOne a missing value shows unticked.
            std::optional<std::wstring> s = QueryString(k.get(), name, &wrongType);
            if (wrongType) return std::nullopt;
            return Tick(ticked(s.value_or(L"")));
          },
          [=](const Ctx& c, const Value& v, const TweakValues&) {
            win::RegKey k = c.Open(root, key, KEY_SET_VALUE);
            // A failed open leaves an empty owner, and SetString on it is expected to fail, which
            // reports the row as Failed.
            return Done(SetString(k.get(), name, v.number ? on : off));
          },
          One(root, key, name)};
}

// A string shown as it is stored.
Row StringText(std::wstring control, bool (*applies)(Family), HKEY root, std::wstring key, std::wstring name) {
  return {control, applies, Text(L""),
          [=](const Ctx& c) -> std::optional<Value> {
            win::RegKey k = c.Open(root, key, KEY_READ);
            bool wrongType = false;
            std::optional<std::wstring> s = QueryString(k.get(), name, &wrongType);
            if (wrongType) return std::nullopt;
            // A missing value shows as an empty field; a value of another type makes the read fail
            // and the field keeps its designed empty text.
            return Text(s.value_or(L""));
          },
          [=](const Ctx& c, const Value& v, const TweakValues&) {
            win::RegKey k = c.Open(root, key, KEY_SET_VALUE);
            return Done(SetString(k.get(), name, v.text));
          },
          One(root, key, name)};
}

// IsYes ignores case, so "YES" and "yes" both tick; IsOne accepts exactly "1", so " 1" or "01"
// reads as unticked.
bool IsYes(const std::wstring& s) { return EqualsNoCase(s, L"yes"); }
bool IsOne(const std::wstring& s) { return s == L"1"; }

// The owner and organisation live under the Windows key when it has them, otherwise
// under the Windows NT key.
std::wstring OwnerKey(const Ctx& c) {
  win::RegKey k = c.Open(HKEY_LOCAL_MACHINE, kWinCurrent, KEY_READ);
  // The decision rests on RegisteredOwner alone, so RegisteredOrganization follows the same key
  // even where only the organisation is present. Read, write and targets each call this again, so
  // they agree only while that value's presence is unchanged.
  return k && ValueExists(k.get(), L"RegisteredOwner") ? kWinCurrent : kNtCurrent;
}

Row OwnerText(std::wstring control, std::wstring name) {
  return {control, Always, Text(L""),
          [=](const Ctx& c) -> std::optional<Value> {
            win::RegKey k = c.Open(HKEY_LOCAL_MACHINE, OwnerKey(c), KEY_READ);
            bool wrongType = false;
            std::optional<std::wstring> s = QueryString(k.get(), name, &wrongType);
            if (wrongType) return std::nullopt;
            return Text(s.value_or(L""));
          },
          [=](const Ctx& c, const Value& v, const TweakValues&) {
            win::RegKey k = c.Open(HKEY_LOCAL_MACHINE, OwnerKey(c), KEY_SET_VALUE);
            return Done(SetString(k.get(), name, v.text));
          },
          [=](const Ctx& c) { return std::vector<Target>{{HKEY_LOCAL_MACHINE, OwnerKey(c), name}}; }};
}

// The setup source path is written back where it was found, so that OK never puts it
// into a key Windows does not read.
std::wstring SourcePathKey(const Ctx& c) {
  // As with the owner, the Setup key is chosen only when SourcePath already exists there;
  // otherwise the Windows NT key is read and written.
  const std::wstring setup = std::wstring(kWinCurrent) + L"\\Setup";
  win::RegKey k = c.Open(HKEY_LOCAL_MACHINE, setup, KEY_READ);
  return k && ValueExists(k.get(), L"SourcePath") ? setup : std::wstring(kNtCurrent);
}

// The Start menu's folder entries of Windows 95/98/ME.
std::wstring ProgramsFolder(const Ctx& c) {
  // An empty programsFolder in the environment means the shell's Programs folder; tests set it to
  // a folder of their own.
  return c.env.programsFolder.empty() ? GetSpecialFolder(CSIDL_PROGRAMS) : c.env.programsFolder;
}

std::vector<std::wstring> Matching(const std::wstring& folder, const std::wstring& mask) {
  std::vector<std::wstring> out;
  WIN32_FIND_DATAW fd;
  // The mask is appended to the folder with a backslash; when nothing matches, or the folder is
  // missing, the find handle is empty and an empty list is returned.
  win::FindHandle f(::FindFirstFileW((folder + L"\\" + mask).c_str(), &fd));
  if (!f) return out;
  do {
    // Only names are collected, not full paths; callers join them back onto the folder.
    if (wcscmp(fd.cFileName, L".") && wcscmp(fd.cFileName, L"..")) out.push_back(fd.cFileName);
  } while (::FindNextFileW(f.get(), &fd));
  return out;
}

Row FolderEntry(std::wstring control, std::wstring clsid, std::wstring folderName) {
  return {control, On9x, Tick(false),
          [=](const Ctx& c) -> std::optional<Value> {
            // Ticked when at least one entry in the Programs folder ends in "." followed by the
            // CLSID, whatever name precedes the dot.
            return Tick(!Matching(ProgramsFolder(c), L"*." + clsid).empty());
          },
          [=](const Ctx& c, const Value& v, const TweakValues&) {
            const std::wstring folder = ProgramsFolder(c);
            // Ticking creates "<folderName>.<clsid>"; an entry that already exists counts as
            // success, so ticking twice is harmless.
            if (v.number)
              return Done(::CreateDirectoryW((folder + L"\\" + folderName + L"." + clsid).c_str(), nullptr) ||
                          ::GetLastError() == ERROR_ALREADY_EXISTS);
            std::vector<std::wstring> names = Matching(folder, L"*." + clsid);
            // Unticking removes every matching entry, trying each as an empty folder first and
            // then as a file; the row then reports Written.
            for (auto it = names.rbegin(); it != names.rend(); ++it) {
              const std::wstring p = folder + L"\\" + *it;
              if (!door::RemoveEmptyFolder(p)) door::RemoveFile(p);
            }
            return Applied::Written;
          }};
}

// The boot options file: flags are numbers stored as text.
std::optional<int> BootNumber(const Ctx& c, const wchar_t* key) {
  // The [Options] key is read with an empty default into a 64-character buffer, so a missing key
  // gives empty text, which TryParseInt64 rejects, and the caller sees nothing.
  wchar_t buf[64] = {};
  ::GetPrivateProfileStringW(L"Options", key, L"", buf, 64, c.env.bootFile.c_str());
  long long v = 0;
  if (!TryParseInt64(buf, v)) return std::nullopt;
  return static_cast<int>(v);
}

bool BootWrite(const Ctx& c, const wchar_t* key, int value) {
  // The file is kept read-only by the system; its other attributes stay as they are.
  const std::wstring& file = c.env.bootFile;
  // Missing file: nothing is written and the row fails. Otherwise read-only is cleared just for
  // the write and set again afterwards with the other attributes kept.
  const DWORD attrs = ::GetFileAttributesW(file.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return false;
  ::SetFileAttributesW(file.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY);
  // WritePrivateProfileStringW returns zero on failure; its result is kept so the attributes are
  // restored before the result is returned.
  const bool ok = ::WritePrivateProfileStringW(L"Options", key, std::to_wstring(value).c_str(), file.c_str()) != 0;
  ::SetFileAttributesW(file.c_str(), attrs | FILE_ATTRIBUTE_READONLY);
  return ok;
}

// A missing or unreadable flag reads as 0, so the box shows unticked; ticking writes 1 and
// unticking writes 0.
Row BootFlag(std::wstring control, const wchar_t* key) {
  return {control, On9x, Tick(false),
          [=](const Ctx& c) -> std::optional<Value> { return Tick(BootNumber(c, key).value_or(0) != 0); },
          [=](const Ctx& c, const Value& v, const TweakValues&) { return Done(BootWrite(c, key, v.number ? 1 : 0)); }};
}

// A missing or non-numeric entry shows `def` as text, for example "30" for BootMenuDelay. A field
// that is no number fails without touching the file; a number is truncated to int.
Row BootSeconds(std::wstring control, const wchar_t* key, int def) {
  return {control, On9x, Text(std::to_wstring(def)),
          [=](const Ctx& c) -> std::optional<Value> { return Text(std::to_wstring(BootNumber(c, key).value_or(def))); },
          [=](const Ctx& c, const Value& v, const TweakValues&) {
            long long n = 0;
            return Done(TryParseInt64(v.text, n) && BootWrite(c, key, static_cast<int>(n)));
          }};
}

// Reads the current, not the read, state of the switch, so the logon texts follow what the user
// set in this session; no entry counts as off.
bool LogonEnabled(const TweakValues& now) {
  auto it = now.find(L"chkTweakLogonEnabled");
  return it != now.end() && it->second.number != 0;
}

// The logon account's texts are written only while automatic logon is on.
Row LogonText(std::wstring control, std::wstring name) {
  Row r = StringText(control, OnNt, HKEY_LOCAL_MACHINE, kWinlogon, name);
  auto plain = r.write;
  // The plain writer is kept and wrapped: while the switch is off in `now`, an edited user or
  // domain name is reported as Nothing rather than written.
  r.write = [plain](const Ctx& c, const Value& v, const TweakValues& now) {
    return LogonEnabled(now) ? plain(c, v, now) : Applied::Nothing;
  };
  return r;
}

const std::vector<Row>& Rows() {
  // Built once on first use. The order is the page order: the write order and the order of
  // TweakWriteReport::failed, and the logon switch must stay before the texts that read it.
  static const std::vector<Row> rows = [] {
    std::vector<Row> t;
    // Explorer
    t.push_back({L"FlatComboBox1", Always, {-1, {}},
                 [](const Ctx& c) -> std::optional<Value> {
                   win::RegKey k = c.Open(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Streams", KEY_READ);
                   bool wrongType = false;
                   std::optional<std::wstring> s = QueryString(k.get(), L"(Default)", &wrongType);
                   if (wrongType) return std::nullopt;
                   // The stored string is compared from position 13, the length of the prefix the
                   // writer puts before the digit. For example writing number 2 stores
                   // "03,00,00,00,03,00,00,00", and position 13 holds '3', which reads back as 2.
                   // A missing or shorter string reads as 2.
                   const std::wstring rest = s && s->size() > 13 ? s->substr(13) : L"";
                   if (rest.empty()) return Value{2, {}};
                   // A digit outside 1 to 4 makes the read fail, so the list keeps its designed
                   // value -1.
                   if (rest[0] < L'1' || rest[0] > L'4') return std::nullopt;
                   return Value{rest[0] - L'1', {}};
                 },
                 [](const Ctx& c, const Value& v, const TweakValues&) {
                   // The designed -1, or any index outside 0 to 3, writes nothing, so a list never
                   // read successfully and left untouched stays as stored.
                   if (v.number < 0 || v.number > 3) return Applied::Nothing;
                   win::RegKey k = c.Open(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Streams", KEY_SET_VALUE);
                   return Done(SetString(k.get(), L"(Default)", L"03,00,00,00,0" + std::to_wstring(v.number + 1) + L",00,00,00"));
                 }});
    t.back().targets = One(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Streams", L"(Default)");
    t.push_back(DwordCheck(L"chkInstantRefresh", Always, HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Update",
                           L"UpdateMode", [](DWORD v) { return static_cast<LONG>(v) > 0; }, 1, 0));
    t.push_back(StringCheck(L"chkDLLFilesShowTheirOwnIcons", Always, HKEY_CLASSES_ROOT, L"cplfile\\DefaultIcon",
                            L"(Default)", [](const std::wstring& s) { return s == L"%1"; }, L"%1", L"cplfile"));
    t.push_back({L"chkRemoveTheShortcutToPrefix", Always, Tick(false),
                 [](const Ctx& c) -> std::optional<Value> {
                   win::RegKey k = c.Open(HKEY_USERS, L".Default\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", KEY_READ);
                   // Unlike the generic readers, a missing key is treated as unreadable, so the
                   // box keeps its designed state instead of showing unticked.
                   if (!k) return std::nullopt;
                   return Tick(ValueExists(k.get(), L"link"));
                 },
                 [](const Ctx& c, const Value& v, const TweakValues&) {
                   const wchar_t* key = L".Default\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
                   // Unticking removes the value; ticking writes four zero bytes as REG_BINARY,
                   // and only the value's presence is read back.
                   if (!v.number) return RemoveSetting(c, HKEY_USERS, key, L"link");
                   win::RegKey k = c.Open(HKEY_USERS, key, KEY_SET_VALUE);
                   const BYTE zeros[4] = {};
                   return Done(k && ::RegSetValueExW(k.get(), L"link", 0, REG_BINARY, zeros, 4) == ERROR_SUCCESS);
                 }});
    t.back().targets = One(HKEY_USERS, L".Default\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", L"link");
    t.push_back({L"chkSaveWindowSettings", Always, Tick(false),
                 [](const Ctx& c) -> std::optional<Value> {
                   win::RegKey k = c.Open(HKEY_CURRENT_USER, kPolicies, KEY_READ);
                   // Ticked when NoSaveSetting is absent, including when the policy key itself
                   // cannot be opened.
                   return Tick(!ValueExists(k.get(), L"NoSaveSetting"));
                 },
                 [](const Ctx& c, const Value& v, const TweakValues&) {
                   // Unticking writes nothing; only ticking acts, by removing the policy value.
                   if (!v.number) return Applied::Nothing;
                   return RemoveSetting(c, HKEY_CURRENT_USER, kPolicies, L"NoSaveSetting");
                 }});
    t.back().targets = One(HKEY_CURRENT_USER, kPolicies, L"NoSaveSetting");
    t.push_back(DwordCheck(L"chkEnabletheCDROMAutorunFeature", Always, HKEY_LOCAL_MACHINE,
                           L"SYSTEM\\CurrentControlSet\\Services\\CDRom", L"Autorun", [](DWORD v) { return v != 0; }, 1, 0));
    // Interface
    t.push_back({L"edMenuSpeed", Always, Text(L"20"),
                 [](const Ctx& c) -> std::optional<Value> {
                   win::RegKey k = c.Open(HKEY_CURRENT_USER, kDesktop, KEY_READ);
                   long long n = 0;
                   std::optional<std::wstring> s = QueryString(k.get(), L"MenuShowDelay");
                   // Only a string that parses as a number is shown, re-rendered from the parsed
                   // value, so " 20" and "020" both show as "20"; anything else keeps the designed
                   // "20".
                   if (!s || !TryParseInt64(*s, n)) return std::nullopt;
                   return Text(std::to_wstring(n));
                 },
                 [](const Ctx& c, const Value& v, const TweakValues&) {
                   long long n = 0;
                   // A negative or non-numeric field is a failure reported to the user rather than
                   // silently skipped.
                   if (!TryParseInt64(v.text, n) || n < 0) return Applied::Failed;
                   win::RegKey k = c.Open(HKEY_CURRENT_USER, kDesktop, KEY_SET_VALUE);
                   return Done(SetString(k.get(), L"MenuShowDelay", std::to_wstring(n)));
                 }});
    t.back().targets = One(HKEY_CURRENT_USER, kDesktop, L"MenuShowDelay");
    t.push_back({L"labTurnOffWindowsZoomingAnimation", Always, Tick(false),
                 [](const Ctx& c) -> std::optional<Value> {
                   win::RegKey k = c.Open(HKEY_CURRENT_USER, kDesktop, KEY_READ);
                   std::optional<std::wstring> s = QueryString(k.get(), L"MinAnimate");
                   if (!s) return std::nullopt;
                   long long n = 0;
                   // Ticked unless the stored text is empty or parses as exactly 1: "0" ticks,
                   // while "1" and "" do not. Ticking writes "0" and unticking "1".
                   return Tick(!s->empty() && !(TryParseInt64(*s, n) && n == 1));
                 },
                 [](const Ctx& c, const Value& v, const TweakValues&) {
                   win::RegKey k = c.Open(HKEY_CURRENT_USER, kDesktop, KEY_SET_VALUE);
                   return Done(SetString(k.get(), L"MinAnimate", v.number ? L"0" : L"1"));
                 }});
    t.back().targets = One(HKEY_CURRENT_USER, kDesktop, L"MinAnimate");
    // Mouse
    t.push_back(StringText(L"edCursorBlinkRate", Always, HKEY_CURRENT_USER, L"Control Panel\\desktop", L"CursorBlinkRate"));
    t.push_back(DwordCheck(L"chkEnableActivewindowTracking", Always, HKEY_CURRENT_USER, L"Control Panel\\Mouse",
                           L"ActiveWindowTracking", [](DWORD v) { return v != 0; }, 1, 0));
    // Start menu
    for (const wchar_t* name : {L"NoRecentDocsMenu", L"NoFavoritesMenu", L"NoFind", L"NoLogOff", L"NoRun"}) {
      // Built once and shared by all loop passes; every name in the loop has an entry, so at()
      // finds each one.
      static const std::map<std::wstring, std::wstring> controls = {
          {L"NoRecentDocsMenu", L"chkRemoveDocumentsFromStartMenu"}, {L"NoFavoritesMenu", L"chkRemoveFavoritesFromStartMenu"},
          {L"NoFind", L"chkRemoveFindFromStartMenu"}, {L"NoLogOff", L"chkRemoveLogOffFromStartMenu"},
          {L"NoRun", L"chkRemoveRunFromStartMenu"}};
      t.push_back(DwordCheck(controls.at(name), Always, HKEY_CURRENT_USER, kPolicies, name,
                             [](DWORD v) { return v != 0; }, 1, std::nullopt));
    }
    // On XP the box is ticked for 2 only and writes 2 or 1, so a stored 0 reads as unticked and is
    // replaced by 1 only when the box is changed.
    t.push_back(DwordCheck(L"chkControlPanelInStartMenu", OnXp, HKEY_CURRENT_USER, kAdvanced, L"Start_ShowControlPanel",
                           [](DWORD v) { return v == 2; }, 2, 1));
    t.push_back(StringCheck(L"chkControlPanelInStartMenu", On2000OrNt, HKEY_CURRENT_USER, kAdvanced, L"CascadeControlPanel",
                            IsYes, L"Yes", L"No"));
    t.push_back(FolderEntry(L"chkControlPanelInStartMenu", L"{21EC2020-3AEA-1069-A2DD-08002B30309D}", L"Control Panel"));
    t.push_back(DwordCheck(L"chkPrintersInStartMenu", OnXp, HKEY_CURRENT_USER, kAdvanced, L"Start_ShowPrinters",
                           [](DWORD v) { return v == 1; }, 1, 0));
    t.push_back(StringCheck(L"chkPrintersInStartMenu", On2000OrNt, HKEY_CURRENT_USER, kAdvanced, L"CascadePrinters",
                            IsYes, L"Yes", L"No"));
    t.push_back(FolderEntry(L"chkPrintersInStartMenu", L"{2227A280-3AEA-1069-A2DE-08002B30309D}", L"Printers"));
    // System
    t.push_back(OwnerText(L"edRegisteredOwner", L"RegisteredOwner"));
    t.push_back(OwnerText(L"edRegisteredOrganization", L"RegisteredOrganization"));
    t.push_back({L"edSetupSourcePath", Always, Text(L""),
                 [](const Ctx& c) -> std::optional<Value> {
                   win::RegKey k = c.Open(HKEY_LOCAL_MACHINE, SourcePathKey(c), KEY_READ);
                   bool wrongType = false;
                   std::optional<std::wstring> s = QueryString(k.get(), L"SourcePath", &wrongType);
                   if (wrongType) return std::nullopt;
                   return Text(s.value_or(L""));
                 },
                 [](const Ctx& c, const Value& v, const TweakValues&) {
                   win::RegKey k = c.Open(HKEY_LOCAL_MACHINE, SourcePathKey(c), KEY_SET_VALUE);
                   return Done(SetString(k.get(), L"SourcePath", v.text));
                 }});
    t.back().targets = [](const Ctx& c) { return std::vector<Target>{{HKEY_LOCAL_MACHINE, SourcePathKey(c), L"SourcePath"}}; };
    // Boot menu (Windows 95/98/ME)
    t.push_back({L"radBoot", On9x, Value{1, {}},
                 [](const Ctx& c) -> std::optional<Value> {
                   // Safe mode wins over BootGUI: a file with both set reads as 0. With neither
                   // set, or with no readable numbers, it reads as 2.
                   if (BootNumber(c, L"BootSafe").value_or(0)) return Value{0, {}};
                   if (BootNumber(c, L"BootGUI").value_or(0)) return Value{1, {}};
                   return Value{2, {}};
                 },
                 [](const Ctx& c, const Value& v, const TweakValues&) {
                   // BootSafe is written first; when it fails BootGUI is skipped and the row
                   // fails. Safe mode leaves BootGUI untouched, and number 2 writes BootSafe=0 and
                   // BootGUI=0.
                   return Done(BootWrite(c, L"BootSafe", v.number == 0) && (v.number == 0 || BootWrite(c, L"BootGUI", v.number == 1)));
                 }});
    t.push_back(BootFlag(L"chkBootWarnSafe", L"BootWarn"));
    t.push_back(BootFlag(L"chkBootShowLogo", L"Logo"));
    t.push_back(BootFlag(L"chkBootKeys", L"BootKeys"));
    t.push_back(BootFlag(L"chkBootAutoMenu", L"BootMenu"));
    t.push_back(BootSeconds(L"edBootDelay", L"BootDelay", 2));
    t.push_back(BootSeconds(L"edBootShow", L"BootMenuDelay", 30));
    // Windows NT/2000/XP; the logon switch comes before the texts it guards.
    t.push_back(StringCheck(L"chkTweakLogonEnabled", OnNt, HKEY_LOCAL_MACHINE, kWinlogon, L"AutoAdminLogon", IsOne, L"1", L"0"));
    t.push_back(LogonText(L"edTweakLogonUsername", L"DefaultUserName"));
    t.push_back(LogonText(L"edTweakLogonDomain", L"DefaultDomainName"));
    t.push_back(StringCheck(L"chkTweakPowerDownAfterShutDown", OnNt, HKEY_LOCAL_MACHINE, kWinlogon,
                            L"PowerdownAfterShutdown", IsOne, L"1", L"0"));
    t.push_back(DwordCheck(L"chkTweakClearPageFile", OnNt, HKEY_LOCAL_MACHINE,
                           L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management",
                           L"ClearPageFileAtShutdown", [](DWORD v) { return v != 0; }, 1, 0));
    t.push_back(StringCheck(L"chkTweakShutdownHungApps", OnNt, HKEY_CURRENT_USER, kDesktop, L"AutoEndTasks", IsOne, L"1", L"0"));
    return t;
  }();
  return rows;
}

// Has no row: ReadTweaks gives it empty text and WriteTweaks handles it after the rows.
constexpr wchar_t kPasswordControl[] = L"edTweakLogonPassword";

// The journal's record of one setting: its values where they really live.
journal::Change TweakChange(const Ctx& c, const Row& r) {
  journal::Change change;
  change.part = journal::Part::Tweaks;
  change.kind = journal::ChangeKind::Changed;
  change.line = L"Changed setting " + r.control;
  for (const Target& t : r.targets(c)) {
    // Without placeOfRoot the predefined root is recorded with an empty path. With one, its path
    // is prefixed: a root placed at "Test\\Root" with key "Control Panel\\Desktop" records
    // "Test\\Root\\Control Panel\\Desktop" under that root and view.
    const RegPlace at = c.env.placeOfRoot ? c.env.placeOfRoot(t.root) : RegPlace{t.root, L"", 0};
    change.items.push_back(
        journal::Item::RegValue(at.root, at.path.empty() ? t.key : at.path + L"\\" + t.key, t.name, at.view));
    // Each recorded value is appended to the line, so a row with several targets lists them all.
    change.line += L" (" + change.items.back().Text() + L")";
  }
  return change;
}

}  // namespace

OsFamily CurrentOsFamily() {
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // A failing version query falls back to the plain NT family, which enables the NT-only rows.
  if (!::GetVersionExW(&v)) return OsFamily::Nt;
#pragma GCC diagnostic pop
  if (v.dwPlatformId != VER_PLATFORM_WIN32_NT) return OsFamily::Win9x;
  // Only 5.1 and 5.0 are singled out; every other NT version, earlier or later, falls into the
  // plain Nt family.
  if (v.dwMajorVersion == 5 && v.dwMinorVersion == 1) return OsFamily::NtXp;
  if (v.dwMajorVersion == 5 && v.dwMinorVersion == 0) return OsFamily::Nt2000;
  return OsFamily::Nt;
}

LogonSecret StoreLogonSecret(const std::wstring& password) {
  LSA_OBJECT_ATTRIBUTES attrs{};
  LSA_HANDLE policy = nullptr;
  NTSTATUS st = ::LsaOpenPolicy(nullptr, &attrs, POLICY_CREATE_SECRET, &policy);
  // Access denied is reported as Failed, since the secret exists but may not be set; any other
  // status means the store is Unavailable.
  if (st != 0) return ::LsaNtStatusToWinError(st) == ERROR_ACCESS_DENIED ? LogonSecret::Failed : LogonSecret::Unavailable;
  wchar_t keyName[] = L"DefaultPassword";
  // Length excludes the terminator and MaximumLength includes it, since sizeof covers the whole
  // array; both are in bytes.
  LSA_UNICODE_STRING key{static_cast<USHORT>(wcslen(keyName) * sizeof(wchar_t)),
                         static_cast<USHORT>(sizeof keyName), keyName};
  // The store works on a copy, which is zeroed after the call whatever its result; the caller's
  // string is not touched.
  std::wstring secret = password;
  LSA_UNICODE_STRING data{static_cast<USHORT>(secret.size() * sizeof(wchar_t)),
                          static_cast<USHORT>(secret.size() * sizeof(wchar_t)), secret.data()};
  st = ::LsaStorePrivateData(policy, &key, &data);
  ::SecureZeroMemory(secret.data(), secret.size() * sizeof(wchar_t));
  ::LsaClose(policy);
  if (st == 0) return LogonSecret::Stored;
  return ::LsaNtStatusToWinError(st) == ERROR_ACCESS_DENIED ? LogonSecret::Failed : LogonSecret::Unavailable;
}

TweakValues ReadTweaks(const TweakEnv& env) {
  const Ctx c{env};
  TweakValues out;
  for (const Row& r : Rows()) {
    // Rows that do not apply to the family get no entry at all, so WriteTweaks later finds them
    // absent from `read` and never writes them.
    if (!r.applies(env.family)) continue;
    std::optional<Value> v;
    try {
      v = r.read(c);
    } catch (...) {
      // A setting that cannot be read shows its designed state, as one never set does.
      TraceCaught(L"tweaks: reading", r.control);
    }
    // Both a reader that returns nothing and one that throws leave `v` empty, so the designed
    // state is used in either case.
    out[r.control] = v.value_or(r.designed);
  }
  // The password field always starts empty on NT and is absent on 9x, so it counts as changed only
  // when the user types into it.
  if (IsNtFamily(env.family)) out[kPasswordControl] = Text(L"");
  return out;
}

TweakWriteReport WriteTweaks(const TweakEnv& env, const TweakValues& read, const TweakValues& now) {
  const Ctx c{env};
  TweakWriteReport report;
  auto changed = [&](const std::wstring& control) -> const Value* {
    auto before = read.find(control);
    auto after = now.find(control);
    // A control absent from either map, or with equal values, is skipped; the pointer refers into
    // `now`, which outlives the loop.
    if (before == read.end() || after == now.end() || before->second == after->second) return nullptr;
    return &after->second;
  };
  for (const Row& r : Rows()) {
    if (!r.applies(env.family)) continue;
    const Value* v = changed(r.control);
    if (!v) continue;
    // Starting from Failed makes a writer that throws, or a journal record that cannot be written,
    // count as failed.
    Applied done = Applied::Failed;
    try {
      const auto write = [&] { done = r.write(c, *v, now); };
      // Rows with an empty targets function, the boot file and folder rows, are written without a
      // record. With a journal, WithRecord runs the write only after the record is kept.
      if (!env.journal || !r.targets) write();
      else if (!journal::WithRecord(env.journal, TweakChange(c, r), write)) done = Applied::Failed;
    } catch (...) {
      TraceCaught(L"tweaks: writing", r.control);  // counted as failed below
    }
    // Nothing is neither counted as written nor reported as failed.
    if (done == Applied::Written) ++report.written;
    // Told to the user: a setting that silently stayed would show its old state next time.
    if (done == Applied::Failed) report.failed.push_back(r.control);
  }
  // The password is never put into the registry as text: it goes to the system's
  // protected logon secret, and a clear copy left by older tools is removed.
  if (const Value* pw = changed(kPasswordControl); pw && IsNtFamily(env.family) && LogonEnabled(now)) {
    // A test's storeLogonSecret replaces the LSA store.
    auto store = env.storeLogonSecret ? env.storeLogonSecret : StoreLogonSecret;
    report.secret = store(pw->text);
    // The plain-text DefaultPassword value is deleted only after the secret is stored, so a failed
    // store leaves any existing copy in place.
    if (report.secret == LogonSecret::Stored) {
      ++report.written;
      win::RegKey k = c.Open(HKEY_LOCAL_MACHINE, kWinlogon, KEY_SET_VALUE);
      DeleteValue(k.get(), L"DefaultPassword");
    }
  }
  return report;
}

}  // namespace vtl
