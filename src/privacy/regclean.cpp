#include "privacy/regclean.h"

#include <algorithm>

#include "frame/classify.h"
#include "frame/pathcheck.h"
#include "frame/strings.h"
#include "frame/win/handles.h"

namespace vtl {

namespace {

constexpr int kMaxDepth = 512;  // deeper than the registry allows: a guard, not a limit

// The text of a REG_SZ as the judgement sees it: up to its first NUL.
std::wstring StringOf(const BYTE* data, size_t bytes) {
  const auto* w = reinterpret_cast<const wchar_t*>(data);
  size_t n = bytes / sizeof(wchar_t);
  return std::wstring(w, std::find(w, w + n, L'\0'));
}

// "\Software" for a key right below the hive root, "\" for the root itself.
std::wstring ShownPath(const std::wstring& path) {
  if (path.find(L'\\') == std::wstring::npos) return L"\\" + path;
  return path;
}

std::vector<std::wstring> SubKeyNames(HKEY key, DWORD longest = 0) {
  std::vector<std::wstring> names;
  ListRegNames(key, true, names, longest);  // what was listed before a failure is still walked
  return names;
}

class RegistryWalk {
public:
  RegistryWalk(const RegScanOptions& o, const WorkControl& w, const std::function<void(RegFinding&&)>& sink)
      : o_(o), work_(w), sink_(sink) {}

  void ClassServers();
  void Hive(const RegScanRoot& start);

private:
  void Key(HKEY key, const std::wstring& path, int depth);
  void Judge(const std::wstring& path, const std::wstring& name, const std::wstring& text);
  void Found(const std::wstring& keyPath, const std::wstring& name, const std::wstring& text, bool cls);
  // Written for every key: the text is rebuilt in place, without a new string each time.
  void SetCurrent(const std::wstring& path) {
    if (!o_.currentKey) return;
    std::wstring& text = *o_.currentKey;
    text.assign(rootName_).append(L"\\");
    if (path.find(L'\\') == std::wstring::npos) text.append(L"\\");
    text.append(path);
  }

  const RegScanOptions& o_;
  const WorkControl& work_;
  const std::function<void(RegFinding&&)>& sink_;
  HKEY root_ = nullptr;
  std::wstring rootName_;
  std::vector<BYTE> data_;
  std::vector<wchar_t> name_;
  // The files and folders a hive names again and again are looked up once per walk.
  PathCheckCache paths_;
};

void RegistryWalk::Found(const std::wstring& keyPath, const std::wstring& name, const std::wstring& text,
                         bool cls) {
  RegFinding f;
  f.root = root_;
  f.keyPath = keyPath;
  f.valueName = name;
  f.data = text;
  f.classServer = cls;
  f.safety = o_.mode == RegCleanMode::Advanced ? ClassifyRegistryData(text, o_.protectedFolders, o_.junkMatcher) : 0;
  sink_(std::move(f));
}

void RegistryWalk::Judge(const std::wstring& path, const std::wstring& name, const std::wstring& text) {
  const TPathValue r = CheckPathValue(text, true, &paths_);
  if (r == pvMissing || (r == pvUndecided && o_.mode == RegCleanMode::Advanced))
    Found(ShownPath(path), name, text, false);
}

void RegistryWalk::Hive(const RegScanRoot& start) {
  root_ = start.root;
  rootName_ = RegRootName(start.root);
  const std::wstring path = RegSubPath(start.key);
  if (path.empty()) {
    Key(start.root, path, 0);
    return;
  }
  win::RegKey key;
  if (::RegOpenKeyExW(start.root, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS)
    Key(key.get(), path, 0);
}

void RegistryWalk::Key(HKEY key, const std::wstring& path, int depth) {
  SetCurrent(path);
  DWORD subKeys = 0, longestKey = 0, values = 0, longestName = 0, longestData = 0;
  if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &longestKey, nullptr, &values, &longestName,
                         &longestData, nullptr, nullptr) != ERROR_SUCCESS)
    return;
  // A key without sub-keys (most of them) needs no listing call at all.
  for (const std::wstring& child : subKeys ? SubKeyNames(key, longestKey) : std::vector<std::wstring>{}) {
    work_.Pump();
    if (work_.Stopped()) return;
    if (child.empty() || depth >= kMaxDepth) continue;
    win::RegKey sub;
    // Read rights are all the walk needs; a key it cannot open is skipped with its subtree.
    if (::RegOpenKeyExW(key, child.c_str(), 0, KEY_READ, sub.put()) != ERROR_SUCCESS) continue;
    Key(sub.get(), path.empty() ? child : path + L"\\" + child, depth + 1);
  }
  // The data of every value comes with its name in one call; a buffer as large as the
  // key's longest data keeps long texts whole.
  if (data_.size() < longestData + 2u) data_.resize(longestData + 2u);
  if (name_.size() < longestName + 2u) name_.resize(longestName + 2u);
  for (DWORD i = 0; i < values; ++i) {  // the values listed when the key was measured
    work_.Pump();
    if (work_.Stopped()) return;
    DWORD nameLen = static_cast<DWORD>(name_.size()), type = 0, dataLen = static_cast<DWORD>(data_.size());
    LONG rc = ::RegEnumValueW(key, i, name_.data(), &nameLen, nullptr, &type, data_.data(), &dataLen);
    if (rc == ERROR_MORE_DATA) {
      // A value that grew since the key was measured: take the name alone, then read it whole.
      if (name_.size() < 32768) name_.resize(32768);
      nameLen = static_cast<DWORD>(name_.size());
      if (::RegEnumValueW(key, i, name_.data(), &nameLen, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
        break;
      if (type != REG_SZ) continue;
      std::wstring name(name_.data(), nameLen);
      std::vector<BYTE> whole;
      if (ReadRegValue(key, name, type, whole) && type == REG_SZ)
        Judge(path, name, StringOf(whole.data(), whole.size()));
      continue;
    }
    if (rc != ERROR_SUCCESS) break;
    // Only plain strings are judged: an expandable or multi-string value never is.
    if (type != REG_SZ) continue;
    Judge(path, std::wstring(name_.data(), nameLen), StringOf(data_.data(), dataLen));
  }
}

void RegistryWalk::ClassServers() {
  root_ = o_.classes.root;
  rootName_ = RegRootName(root_);
  const std::wstring classesPath = RegSubPath(o_.classes.key);
  win::RegKey classes;
  if (::RegOpenKeyExW(root_, classesPath.c_str(), 0, KEY_READ, classes.put()) != ERROR_SUCCESS) return;
  for (const std::wstring& id : SubKeyNames(classes.get())) {
    work_.Pump();
    SetCurrent(classesPath + L"\\" + id);
    win::RegKey cls;
    if (id.empty() || ::RegOpenKeyExW(classes.get(), id.c_str(), 0, KEY_READ, cls.put()) != ERROR_SUCCESS)
      continue;
    const std::vector<std::wstring> kinds = SubKeyNames(cls.get());
    for (const wchar_t* kind : {L"InProcServer32", L"InProcServer", L"LocalServer", L"LocalServer32"}) {
      auto it = std::find_if(kinds.begin(), kinds.end(), [&](const std::wstring& k) { return EqualsNoCase(k, kind); });
      if (it == kinds.end()) continue;
      win::RegKey server;
      if (::RegOpenKeyExW(cls.get(), it->c_str(), 0, KEY_READ, server.put()) != ERROR_SUCCESS) continue;
      DWORD type = 0;
      std::vector<BYTE> data;
      // A default value that is not text says nothing about a file; it is passed over and
      // the other classes are still examined.
      if (!ReadRegValue(server.get(), L"", type, data) || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
      const std::wstring text = StringOf(data.data(), data.size());
      if (CheckPathValue(text, true, &paths_) == pvMissing) Found(classesPath, id, text, true);
    }
  }
}

std::wstring FolderKey(const std::wstring& path) {
  std::wstring k = ToLower(path);
  while (!k.empty() && k.back() == L'\\') k.pop_back();
  return k;
}

bool IsUndoable(const door::RegBackupRecord& r, const std::wstring& folder) {
  if (!r.state.empty() || !r.source) return false;
  if (*r.source != door::RegSource::RegistryCleaner && *r.source != door::RegSource::ScheduledRegistryCleaner)
    return false;
  const size_t slash = r.file.find_last_of(L'\\');
  if (slash == std::wstring::npos || FolderKey(r.file.substr(0, slash)) != FolderKey(folder)) return false;
  // A backup that was deleted by hand has nothing to give back; the one before it has.
  return ::GetFileAttributesW(r.file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring FolderOrDefault(const std::wstring& folder) { return folder.empty() ? RegistryBackupFolder() : folder; }

}  // namespace

int ClassifyRegistryData(const std::wstring& data, const std::vector<std::wstring>& protectedFolders,
                         const TMatch* junkMatcher) {
  static const TMatch kNoJunk;
  const size_t slash = data.find_last_of(L'\\');
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : data.substr(0, slash);
  const std::wstring name = slash == std::wstring::npos ? data : data.substr(slash + 1);
  return ClassifyItem(folder, name, protectedFolders, junkMatcher ? *junkMatcher : kNoJunk);
}

bool ScanRegistry(const RegScanOptions& options, const WorkControl& work,
                  const std::function<void(RegFinding&&)>& sink) {
  if (options.currentKey) options.currentKey->clear();
  RegistryWalk walk(options, work, sink);
  if (options.mode == RegCleanMode::Advanced) walk.ClassServers();
  for (const RegScanRoot& start : options.roots) {
    work.Pump();
    if (work.Stopped()) return false;
    walk.Hive(start);
  }
  return !work.Stopped();
}

RegRemoveResult RemoveRegFindings(const std::vector<RegFinding>& findings, const door::RegOptions& options,
                                  std::vector<door::Outcome>& outcomes, std::wstring* backupFile,
                                  std::vector<long long>* journalIds) {
  std::vector<door::RegItem> items;
  items.reserve(findings.size());
  for (const RegFinding& f : findings) {
    const std::wstring keyPath = RegSubPath(f.keyPath);
    // Only a class finding stands for a whole key, and only while no value of its name is
    // there; a value that has gone leaves nothing to do and never takes a sub-key with it.
    bool value = true;
    if (f.classServer && !f.valueName.empty()) {
      win::RegKey key;
      value = ::RegOpenKeyExW(f.root, keyPath.c_str(), 0, KEY_QUERY_VALUE, key.put()) == ERROR_SUCCESS &&
              ::RegQueryValueExW(key.get(), f.valueName.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    }
    items.push_back(value ? door::RegItem::Value(f.root, keyPath, f.valueName)
                          : door::RegItem::ChildKey(f.root, keyPath, f.valueName));
  }
  door::RegResult r = door::RemoveRegistry(items, options);
  outcomes = std::move(r.outcomes);
  if (backupFile) *backupFile = r.backupFile;
  if (journalIds) *journalIds = std::move(r.journalIds);
  return r.overall.refusal == door::Refusal::NotSaved ? RegRemoveResult::BackupFailed : RegRemoveResult::Done;
}

bool HasRegistryRemovalToUndo(const door::RegBackupBook& book, const std::wstring& backupFolder) {
  const std::wstring folder = FolderOrDefault(backupFolder);
  for (const door::RegBackupRecord& r : book.Records())
    if (IsUndoable(r, folder)) return true;
  return false;
}

RegUndo UndoLastRegistryRemoval(door::RegBackupBook& book, const std::wstring& backupFolder,
                                const std::function<bool(const std::vector<std::wstring>&)>& overwriteChanged) {
  RegUndo undo;
  const std::wstring folder = FolderOrDefault(backupFolder);
  const std::vector<door::RegBackupRecord> records = book.Records();
  auto it = std::find_if(records.rbegin(), records.rend(), [&](const auto& r) { return IsUndoable(r, folder); });
  if (it == records.rend()) return undo;
  undo.file = it->file;
  switch (door::ReplayRegistryBackup(*it, overwriteChanged, &undo.kept)) {
    case door::RegReplay::Done:
      book.SetState(it->id, L"undone");
      undo.result = RegUndoResult::Done;
      break;
    case door::RegReplay::Changed:
      // Not the program's file any more: it is never read, and the next Undo steps past it.
      book.SetState(it->id, L"changed");
      undo.result = RegUndoResult::Changed;
      break;
    case door::RegReplay::CannotRead:
    case door::RegReplay::WriteFailed:
      undo.result = RegUndoResult::Failed;
      break;
  }
  return undo;
}

}  // namespace vtl
