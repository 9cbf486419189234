#include "sysconfig/uninstall.h"

#include <shlwapi.h>

#include "frame/process.h"
#include "frame/strings.h"

namespace vtl {

namespace {

constexpr wchar_t kUninstallPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

bool IsFile(const std::wstring& path) {
  const DWORD a = ::GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool HasExtension(const std::wstring& name) {
  const size_t dot = name.find_last_of(L'.');
  const size_t slash = name.find_last_of(L"\\/");
  return dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
}

// Process creation adds ".exe" to a name without an extension.
std::wstring WithExe(const std::wstring& name) { return HasExtension(name) ? name : name + L".exe"; }

bool IsBareName(const std::wstring& name) {
  return name.find_first_of(L"\\/:") == std::wstring::npos;
}

bool IsFullPath(const std::wstring& name) {
  return (name.size() >= 3 && name[1] == L':' && (name[2] == L'\\' || name[2] == L'/')) ||
         (name.size() >= 2 && name[0] == L'\\' && name[1] == L'\\');
}

// Looks for one candidate: a path as it stands (a relative one from the current folder,
// which the started process shares), a bare name on the search path.
Resolution Probe(const std::wstring& candidate, std::wstring* program) {
  const std::wstring name = WithExe(candidate);
  if (!IsBareName(name)) {
    std::wstring path = name;
    if (!IsFullPath(name)) {
      wchar_t full[MAX_PATH * 2];
      const DWORD n = ::GetFullPathNameW(name.c_str(), MAX_PATH * 2, full, nullptr);
      if (n == 0 || n >= MAX_PATH * 2) return Resolution::Undecided;
      path.assign(full, n);
    }
    if (!IsFile(path)) return Resolution::Missing;
    if (program) *program = path;
    return Resolution::Found;
  }
  wchar_t found[MAX_PATH];
  DWORD n = ::SearchPathW(nullptr, name.c_str(), nullptr, MAX_PATH, found, nullptr);
  if (n == 0 || n >= MAX_PATH || !IsFile(found)) return Resolution::Missing;
  if (program) *program = found;
  return Resolution::Found;
}

// Windows' own list leaves out parts of the system (SystemComponent 1) and updates that
// belong to another entry (ParentKeyName); so does ours, so that neither is offered for
// uninstalling or deleting on its own.
bool HiddenBySystem(HKEY entry) {
  if (QueryDword(entry, L"SystemComponent").value_or(0) == 1) return true;
  return !QueryString(entry, L"ParentKeyName").value_or(L"").empty();
}

}  // namespace

std::vector<RegPlace> SystemUninstallKeys() {
  std::vector<RegPlace> keys;
  if (HasWow64Views()) {
    keys.push_back({HKEY_LOCAL_MACHINE, kUninstallPath, KEY_WOW64_64KEY});
    keys.push_back({HKEY_LOCAL_MACHINE, kUninstallPath, KEY_WOW64_32KEY});
  } else {
    keys.push_back({HKEY_LOCAL_MACHINE, kUninstallPath, 0});
  }
  keys.push_back({HKEY_CURRENT_USER, kUninstallPath, 0});
  return keys;
}

Resolution ResolveCommand(const std::wstring& commandLine, std::wstring* program) {
  size_t start = commandLine.find_first_not_of(L" \t");
  if (start == std::wstring::npos) return Resolution::Missing;
  const std::wstring text = commandLine.substr(start);
  if (text[0] == L'"') {
    const size_t close = text.find(L'"', 1);
    return Probe(text.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1), program);
  }
  // Unquoted: "C:\Program Files\App\un.exe /x" is tried as "C:\Program", then
  // "C:\Program Files\App\un.exe", ... up to the whole line; the first file found runs.
  bool undecided = false;
  for (size_t blank = text.find_first_of(L" \t");; blank = text.find_first_of(L" \t", blank + 1)) {
    const std::wstring candidate = text.substr(0, blank);
    switch (Probe(candidate, program)) {
      case Resolution::Found: return Resolution::Found;
      case Resolution::Undecided: undecided = true; break;
      case Resolution::Missing: break;
    }
    if (blank == std::wstring::npos) break;
  }
  return undecided ? Resolution::Undecided : Resolution::Missing;
}

bool CommandCanStart(const std::wstring& commandLine) {
  switch (ResolveCommand(commandLine)) {
    case Resolution::Found: return true;
    case Resolution::Missing: return false;
    case Resolution::Undecided: break;
  }
  return CanStartProgram(commandLine);
}

std::vector<UninstallEntry> ReadUninstallEntries(const std::vector<RegPlace>& keys,
                                                 bool (*probe)(const std::wstring&)) {
  if (!probe) probe = CommandCanStart;
  std::vector<UninstallEntry> out;
  for (const RegPlace& place : keys) {
    win::RegKey root = OpenKey(place, KEY_READ);
    if (!root) continue;
    for (const std::wstring& name : SubkeyNames(root.get())) {
      win::RegKey sub = OpenKey({place.root, place.path + L"\\" + name, place.view}, KEY_READ);
      if (!sub) continue;
      if (HiddenBySystem(sub.get())) continue;
      UninstallEntry e;
      e.displayName = QueryString(sub.get(), L"DisplayName").value_or(L"");
      DWORD type = REG_SZ;
      e.command = QueryString(sub.get(), L"UninstallString", nullptr, &type).value_or(L"");
      if (e.displayName.empty() || e.command.empty()) continue;
      // "%ProgramFiles%\App\uninst.exe" names a file only once expanded; it is judged and
      // started in that form, as Windows' own list does.
      if (type == REG_EXPAND_SZ) e.command = ExpandVariables(e.command);
      e.keyName = name;
      e.key = place;
      bool seen = false;
      for (const UninstallEntry& o : out)
        seen |= EqualsNoCase(o.keyName, e.keyName) && o.displayName == e.displayName && o.command == e.command;
      if (seen) continue;
      e.startable = probe(e.command);
      out.push_back(std::move(e));
    }
  }
  return out;
}

std::wstring UninstallEntryPlace(const UninstallEntry& entry) {
  return door::RegItem::ChildKey(entry.key.root, entry.key.path, entry.keyName, entry.key.view).Text();
}

door::Outcome RemoveUninstallEntry(const UninstallEntry& entry, const door::RegOptions& options) {
  return door::RemoveRegistryItem(door::RegItem::ChildKey(entry.key.root, entry.key.path, entry.keyName, entry.key.view),
                                  options);
}

}  // namespace vtl
