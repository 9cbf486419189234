/*
 * Lists and edits the programs Windows starts at logon: values of the Run keys and .lnk shortcuts
 * in the two Startup folders. StartupPlaces::System decides where to look, and ReadStartupEntries
 * turns each value or shortcut into a StartupEntry whose source, key and location later steer
 * every write or delete back to the same place. WriteStartupEntry and ChangeStartupEntry both go
 * through Recorded, which runs the shortcut or registry writer inside a journal record.
 * DeleteStartupEntry hands registry rows to the removal door and copies a shortcut aside before
 * removing it.
 */
#include "sysconfig/startup.h"

#include <shlobj.h>

#include <algorithm>
#include <functional>

#include "frame/door.h"
#include "frame/regfile.h"
#include "frame/shellutil.h"
#include "frame/shortcut.h"
#include "frame/strings.h"

namespace vtl {

namespace {

constexpr wchar_t kRunPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// A key that cannot be opened adds no rows; the rows it does add keep the order ValueNames gives.
void ReadRunKey(const StartupPlaces::RunKey& rk, std::vector<StartupEntry>& out) {
  win::RegKey key = OpenKey(rk.place, KEY_READ);
  if (!key) return;
  for (const std::wstring& name : ValueNames(key.get())) {
    StartupEntry e;
    e.name = name;
    e.source = rk.source;
    e.key = rk.place;
    // QueryString overwrites this with the stored type, so an expandable value keeps REG_EXPAND_SZ
    // in the row, and WriteRunValue can then keep it expandable.
    DWORD type = REG_SZ;
    std::optional<std::wstring> cmd = QueryString(key.get(), name, nullptr, &type);
    // A value that is not text (a number someone left there) starts nothing at logon: it
    // is passed over, and the values after it are still listed.
    if (!cmd) continue;
    e.commandLine = *cmd;
    e.valueType = type;
    e.location = rk.location;
    out.push_back(std::move(e));
  }
}

// The target in quotes and the arguments exactly as stored, so that splitting the text
// again (SplitCommandLine) gives back the very same two parts.
std::wstring ShortcutCommandLine(const std::wstring& linkFile) {
  std::wstring target, arguments;
  // A shortcut that cannot be read still gets a row, with an empty command line.
  if (!ReadShortcutParts(linkFile, target, arguments)) return {};
  // For example, target C:\A B\x.exe with arguments /s gives "C:\A B\x.exe" /s, which
  // SplitCommandLine splits back into C:\A B\x.exe and /s.
  std::wstring out = (!target.empty() && target[0] == L'"') ? target : L'"' + target + L'"';
  if (!arguments.empty()) out += L' ' + arguments;
  return out;
}

void ReadFolder(const std::wstring& folder, int source, std::vector<StartupEntry>& out) {
  if (folder.empty()) return;
  WIN32_FIND_DATAW fd;
  // A missing folder or one with no shortcuts makes FindFirstFileW fail, and the list is left as
  // it was.
  win::FindHandle find(::FindFirstFileW((folder + L"\\*.lnk").c_str(), &fd));
  if (!find) return;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::wstring file = fd.cFileName;
    StartupEntry e;
    // The search pattern ends in .lnk, so the last four characters are the extension; ShortcutPath
    // adds them back.
    e.name = file.substr(0, file.size() - 4);
    e.commandLine = ShortcutCommandLine(folder + L"\\" + file);
    e.location = folder;
    e.source = source;
    out.push_back(std::move(e));
  } while (::FindNextFileW(find.get(), &fd));
}

std::wstring ShortcutPath(const StartupEntry& e) { return e.location + L"\\" + e.name + L".lnk"; }

bool IsFolderSource(int source) { return source == ssCommonFolder || source == ssUserFolder; }

// The entry's value or shortcut as one journal item.
journal::Item EntryItem(const StartupEntry& e) {
  if (IsFolderSource(e.source)) return journal::Item::File(ShortcutPath(e));
  return journal::Item::RegValue(e.key.root, e.key.path, e.name, e.key.view);
}

// Makes the change with its record in the journal (when there is one).
StartupChange Recorded(journal::ChangeJournal* j, journal::ChangeKind kind, const StartupEntry& e,
                       const std::function<StartupChange()>& write) {
  journal::Change change;
  change.part = journal::Part::StartupManager;
  change.kind = kind;
  change.line = std::wstring(kind == journal::ChangeKind::Added ? L"Added" : L"Changed") + L" start-up entry \"" +
                e.name + L"\" in " + e.location;
  change.items.push_back(EntryItem(e));
  StartupChange r;
  // WithRecord returns false when the record cannot be written, and then the write is not run, so
  // r stays not ok and gets the refusal text.
  if (!journal::WithRecord(j, std::move(change), [&] { r = write(); }))
    r.error = door::RegReasonText(door::Outcome::Refused(door::Refusal::NotRecorded));
  return r;
}

std::wstring StripBackslash(std::wstring p) {
  if (p.size() > 3 && p.back() == L'\\') p.pop_back();
  return p;
}

StartupChange WriteShortcutEntry(StartupEntry e, const std::wstring& commandLine) {
  StartupChange r;
  const SplitCommand split = SplitCommandLine(commandLine);
  HRESULT hr = SaveShortcut(e.location + L"\\" + e.name + L".lnk", split.target, split.arguments);
  if (FAILED(hr)) {
    // The failed HRESULT is passed to the system's message lookup as a plain code.
    r.error = SystemErrorText(static_cast<DWORD>(hr));
    return r;
  }
  e.commandLine = commandLine;
  r.ok = true;
  r.entry = std::move(e);
  return r;
}

StartupChange WriteRunValue(StartupEntry e, const std::wstring& commandLine) {
  StartupChange r;
  win::RegKey key = OpenKey(e.key, KEY_SET_VALUE);
  // The type is worked out from the entry's old type and text, so this must happen before
  // e.commandLine is replaced below.
  const DWORD type = RunValueType(e.valueType, e.commandLine, commandLine);
  // A registry failure returns ok false with an empty error text; only shortcut writes report the
  // system's text.
  if (!key || !SetString(key.get(), e.name, commandLine, type)) return r;
  e.commandLine = commandLine;
  e.valueType = type;
  r.ok = true;
  r.entry = std::move(e);
  return r;
}

}  // namespace

StartupPlaces StartupPlaces::System() {
  StartupPlaces p;
  const std::wstring user = L"HKEY_CURRENT_USER\\" + std::wstring(kRunPath);
  const std::wstring machine = L"HKEY_LOCAL_MACHINE\\" + std::wstring(kRunPath);
  auto add = [&p](int source, HKEY root, REGSAM view, std::wstring location) {
    RunKey rk;
    rk.source = source;
    rk.place = RegPlace{root, kRunPath, view};
    rk.location = std::move(location);
    p.runKeys.push_back(std::move(rk));
  };
  add(ssUserRun, HKEY_CURRENT_USER, 0, user);
  // Here the machine key is listed twice: first the native 64-bit view, which KeyFor finds for new
  // entries, then the 32-bit view with its WOW6432Node location text.
  if (HasWow64Views()) {
    add(ssMachineRun, HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, machine);
    add(ssMachineRun, HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY,
        L"HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run");
  } else {
    add(ssMachineRun, HKEY_LOCAL_MACHINE, 0, machine);
  }
  p.commonFolder = StripBackslash(GetSpecialFolder(CSIDL_COMMON_STARTUP));
  p.userFolder = StripBackslash(GetSpecialFolder(CSIDL_STARTUP));
  return p;
}

const StartupPlaces::RunKey* StartupPlaces::KeyFor(int source) const {
  // The first key with the source wins, which for ssMachineRun is the native view added first in
  // System.
  for (const RunKey& rk : runKeys)
    if (rk.source == source) return &rk;
  return nullptr;
}

std::wstring StartupPlaces::FolderFor(int source) const {
  return source == ssCommonFolder ? commonFolder : source == ssUserFolder ? userFolder : std::wstring();
}

std::vector<StartupEntry> ReadStartupEntries(const StartupPlaces& places) {
  std::vector<StartupEntry> out;
  for (const auto& rk : places.runKeys) ReadRunKey(rk, out);
  ReadFolder(places.commonFolder, ssCommonFolder, out);
  ReadFolder(places.userFolder, ssUserFolder, out);
  return out;
}

SplitCommand SplitCommandLine(const std::wstring& text) {
  // For a quote inside the text, the character just before it is taken as the separator: app.exe
  // "x y" gives target app.exe and arguments "x y".
  const size_t q = text.find(L'"');
  if (q == std::wstring::npos) return {text, L""};
  if (q == 0) {
    const size_t close = text.find(L'"', 1);
    // With no closing quote, everything after the opening quote is the target and there are no
    // arguments.
    if (close == std::wstring::npos) return {text.substr(1), L""};
    // The closing quote and the one separator after it are skipped.
    return {text.substr(1, close - 1), close + 2 < text.size() ? text.substr(close + 2) : L""};
  }
  // The text before the separator that precedes the quote.
  return {text.substr(0, q - 1), text.substr(q)};
}

namespace {

// The %name% references of a text.
std::vector<std::wstring> Variables(const std::wstring& text) {
  std::vector<std::wstring> out;
  // Each reference keeps its percent signs and is lowercased, so %Path% and %PATH% count as one;
  // for example, "a %x% b %y%" gives %x% and %y%.
  for (size_t open = text.find(L'%'); open != std::wstring::npos;) {
    const size_t close = text.find(L'%', open + 1);
    if (close == std::wstring::npos) break;
    if (close > open + 1) {
      out.push_back(ToLower(text.substr(open, close - open + 1)));
      open = text.find(L'%', close + 1);
    } else {
      // The second percent sign then opens the next search: "%%x%" yields %x%.
      open = close;  // "%%" names nothing
    }
  }
  return out;
}

}  // namespace

// For example, an old REG_SZ value a.exe changed to %ProgramFiles%\a.exe becomes REG_EXPAND_SZ. A
// REG_SZ value whose new text only repeats variables it already held stays REG_SZ, and a
// REG_EXPAND_SZ value is never turned back into REG_SZ.
DWORD RunValueType(DWORD oldType, const std::wstring& oldText, const std::wstring& newText) {
  if (oldType == REG_EXPAND_SZ) return REG_EXPAND_SZ;
  const std::vector<std::wstring> before = Variables(oldText);
  for (const std::wstring& v : Variables(newText))
    if (std::find(before.begin(), before.end(), v) == before.end()) return REG_EXPAND_SZ;
  return REG_SZ;
}

StartupChange WriteStartupEntry(const StartupPlaces& places, int source, const std::wstring& name,
                                const std::wstring& commandLine, journal::ChangeJournal* journal) {
  StartupEntry e;
  e.name = name;
  e.source = source;
  if (IsFolderSource(source)) {
    e.location = places.FolderFor(source);
  } else {
    const StartupPlaces::RunKey* rk = places.KeyFor(source);
    // A registry source with no known key returns a not-ok change with no text, and nothing is
    // recorded.
    if (!rk) return {};
    e.key = rk->place;
    e.location = rk->location;
  }
  // The journal item is the value or shortcut path the entry names, recorded before the writer
  // runs.
  return Recorded(journal, journal::ChangeKind::Added, e, [&] {
    return IsFolderSource(source) ? WriteShortcutEntry(e, commandLine) : WriteRunValue(e, commandLine);
  });
}

StartupChange ChangeStartupEntry(const StartupEntry& entry, const std::wstring& commandLine,
                                 journal::ChangeJournal* journal) {
  return Recorded(journal, journal::ChangeKind::Changed, entry, [&] {
    return IsFolderSource(entry.source) ? WriteShortcutEntry(entry, commandLine) : WriteRunValue(entry, commandLine);
  });
}

door::Outcome DeleteStartupEntry(const StartupEntry& entry, const door::RegOptions& options) {
  if (IsFolderSource(entry.source)) {
    const std::wstring path = ShortcutPath(entry);
    door::Place place;
    if (door::Outcome o = door::Resolve(path, place); !o) return o;
    // A shortcut that is not there fails with the system's error before any copy is made.
    if (::GetFileAttributesW(place.longPath.c_str()) == INVALID_FILE_ATTRIBUTES)
      return door::Outcome::System(::GetLastError());
    // A copy beside the registry backups first: "<time> <name>.lnk" goes back by hand.
    std::wstring copy = RegistryBackupPath(options.folder);
    // The backup path's last four characters are dropped and a space and the entry name are added,
    // so each copy shows which entry it came from.
    const std::wstring stem = copy.substr(0, copy.size() - 4) + L" " + entry.name;
    copy = stem + L".lnk";
    // Shortcuts of one name in both Startup folders, removed within one second, each keep
    // their own copy.
    for (int n = 2; ::GetFileAttributesW(copy.c_str()) != INVALID_FILE_ATTRIBUTES; ++n)
      copy = stem + L" (" + std::to_wstring(n) + L").lnk";
    const size_t slash = copy.find_last_of(L'\\');
    ::SHCreateDirectoryExW(nullptr, copy.substr(0, slash).c_str(), nullptr);
    // TRUE forbids overwriting, so an existing copy is never replaced; if the copy fails, the
    // shortcut is not removed.
    if (!::CopyFileW(place.longPath.c_str(), copy.c_str(), TRUE)) return door::Outcome::Refused(door::Refusal::NotSaved);
    door::Outcome o;
    journal::Change change;
    change.part = journal::Part::StartupManager;
    change.kind = journal::ChangeKind::Removed;
    change.line = L"Removed start-up entry \"" + entry.name + L"\" in " + entry.location;
    change.items.push_back(EntryItem(entry));
    if (!journal::WithRecord(options.journal, std::move(change), [&] { o = door::RemoveFile(path); }))
      o = door::Outcome::Refused(door::Refusal::NotRecorded);
    if (!o) door::RemoveOwnFile(copy);  // the shortcut stays: its copy is not needed
    return o;
  }
  // Registry rows rely on the door for their backup and journal record, both driven by options.
  return door::RemoveRegistryItem(door::RegItem::Value(entry.key.root, entry.key.path, entry.name, entry.key.view),
                                  options);
}

}  // namespace vtl
