/*
 * Checks registry items against the removal rules, saves the allowed ones into one .reg backup
 * that is recorded in a table, writes their change-journal records, and only then deletes them; it
 * also replays a recorded backup later. RemoveRegistry sets the order: CheckRegItem and Present
 * for each item, then collecting the backup through NativePath, then journal PrepareMany, then
 * writing and fingerprinting the backup file and adding it to RegBackupBook, and only after that
 * Delete for each pending item, followed by FinishMany. A failure before the deletes refuses every
 * pending item and returns before any delete. ReplayRegistryBackup writes a backup back only while
 * the file's bytes still match the fingerprint stored with it.
 */
#include "frame/door_registry.h"

#include <cstdio>

#include "frame/journal.h"
#include "frame/language.h"
#include "frame/strings.h"
#include "frame/tables.h"
#include "frame/trace.h"
#include "frame/win/handles.h"

namespace vtl::door {

namespace {

// ---------------------------------------------------------------------------------------
// Names

constexpr std::wstring_view kSourceNames[] = {
    L"RegistryCleaner", L"ScheduledRegistryCleaner", L"PrivacyCleaner", L"ScheduledPrivacyCleaner",
    L"StartupManager",  L"UninstallList",            L"History",               L"Own",
};

// Only the five predefined handles count, so an opened key handle or null fails this test;
// CheckRegItem requires it to pass and RemoveOwnValue requires it to fail.
bool IsPredefinedRoot(HKEY root) {
  return root == HKEY_CURRENT_USER || root == HKEY_LOCAL_MACHINE || root == HKEY_USERS ||
         root == HKEY_CLASSES_ROOT || root == HKEY_CURRENT_CONFIG;
}

// Both limits are in characters: Parts applies the key limit to each part and CheckRegItem applies
// the value limit to the whole value name.
constexpr size_t kMaxKeyNameChars = 255;
constexpr size_t kMaxValueNameChars = 16383;

// A NUL inside the wstring would end the name early once it goes through c_str(), so the registry
// would get a different name than the one shown; line breaks are refused as well.
bool HasBadCharacter(std::wstring_view s) {
  for (wchar_t c : s)
    if (c == L'\0' || c == L'\r' || c == L'\n') return true;
  return false;
}

// The parts of a key path, or nothing when one is empty, "." or "..".
std::optional<std::vector<std::wstring>> Parts(const std::wstring& path) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find(L'\\', start);
    // With no slash left, the rest of the string is taken. A doubled backslash leaves an empty
    // part between the two, and a leading or trailing one leaves an empty first or last part, so
    // all of these refuse the whole path.
    std::wstring part = path.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start);
    // The registry holds no key name longer than 255 characters: a longer one is damage.
    if (part.empty() || part == L"." || part == L".." || part.size() > kMaxKeyNameChars) return std::nullopt;
    // Parts are lower-cased so that the exact comparisons in IsStructural and CheckRegItem ignore
    // case, as registry names do.
    parts.push_back(ToLower(part));
    // Example: "Software\Foo" yields {"software", "foo"}.
    if (slash == std::wstring::npos) return parts;
    start = slash + 1;
  }
}

// Joins parts[from] onward with backslashes; CheckRegItem uses from to skip the user's hive part
// under HKEY_USERS. Example: {"u", "software", "foo"} from 1 gives "software\foo".
std::wstring Joined(const std::vector<std::wstring>& parts, size_t from) {
  std::wstring out;
  for (size_t i = from; i < parts.size(); ++i) out += (i > from ? L"\\" : L"") + parts[i];
  return out;
}

// Matches only the prefix followed by exactly three digits: "system\controlset001" is 17 + 3 = 20
// characters. A key below it has more characters, so only the control-set key itself matches.
bool IsControlSet(const std::wstring& path) {
  // "system\controlset001" and the like.
  constexpr std::wstring_view prefix = L"system\\controlset";
  if (path.size() != prefix.size() + 3 || path.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < path.size(); ++i)
    if (path[i] < L'0' || path[i] > L'9') return false;
  return true;
}

// A key path (lower case, below a hive or a user's hive) that the system is built on.
bool IsStructural(const std::wstring& path) {
  // Built once, on the first call. The same list is added under software and under
  // software\wow6432node, so the 32-bit forms are protected too.
  static const std::vector<std::wstring> kKeys = [] {
    std::vector<std::wstring> keys = {
        L"system", L"system\\currentcontrolset", L"system\\currentcontrolset\\services",
        L"system\\currentcontrolset\\control", L"system\\controlset", L"system\\select", L"system\\setup"};
    for (const wchar_t* base : {L"software", L"software\\wow6432node"}) {
      const std::wstring b = base;
      const std::wstring cv = b + L"\\microsoft\\windows\\currentversion";
      for (const std::wstring& k :
           {b, b + L"\\microsoft", b + L"\\microsoft\\windows", cv, cv + L"\\run", cv + L"\\runonce",
            cv + L"\\runonceex", cv + L"\\runservices", cv + L"\\runservicesonce", cv + L"\\uninstall",
            cv + L"\\explorer", cv + L"\\policies", cv + L"\\app paths", cv + L"\\shell extensions",
            b + L"\\microsoft\\windows nt", b + L"\\microsoft\\windows nt\\currentversion", b + L"\\policies",
            b + L"\\classes", b + L"\\classes\\clsid", b + L"\\classes\\wow6432node",
            b + L"\\classes\\wow6432node\\clsid", b + L"\\classes\\interface", b + L"\\classes\\typelib"})
        keys.push_back(k);
    }
    return keys;
  }();
  // The numbered control sets are not in the list, so they are matched by pattern first.
  if (IsControlSet(path)) return true;
  // Exact matches only: these keys themselves are protected, but keys below them are not. For
  // example, a sub-key of software\microsoft\windows\currentversion\run may be removed as a whole
  // key.
  for (const std::wstring& k : kKeys)
    if (k == path) return true;
  return false;
}

// The .reg file names a key as the registry shows it natively: the machine's 32-bit view of
// its software key lives under "Software\WOW6432Node". `readView` is the view in which that
// path is read.
std::wstring NativePath(const RegItem& item, REGSAM& readView) {
  // readView starts as the item's own view, so every early return leaves the view as given.
  readView = item.view;
  // Only a 32-bit-view item under HKEY_LOCAL_MACHINE is rewritten; every other item keeps its path
  // and view.
  if (item.view != KEY_WOW64_32KEY || item.root != HKEY_LOCAL_MACHINE) return item.key;
#if !defined(_WIN64)
  BOOL wow = FALSE;
  // A 32-bit process that is not running under WOW64 has no second view, so the path stays as it
  // is.
  if (!::IsWow64Process(::GetCurrentProcess(), &wow) || !wow) return item.key;  // one view only
#endif
  const std::wstring lower = ToLower(item.key);
  if (lower.rfind(L"software\\", 0) != 0 || lower.rfind(L"software\\wow6432node", 0) == 0) return item.key;
  // The rewritten path already names the redirected location, so it is read through the 64-bit
  // view, which does not redirect it again.
  readView = KEY_WOW64_64KEY;
  // The original case is kept: "Software\Foo" becomes "Software\WOW6432Node\Foo", because the
  // first nine characters are "Software\".
  return item.key.substr(0, 9) + L"WOW6432Node\\" + item.key.substr(9);
}

// Gives sixteen zero-padded lower-case hex digits; 24 wide characters leave room for them and the
// terminator.
std::wstring Hex64(unsigned long long v) {
  wchar_t buf[24];
  std::swprintf(buf, 24, L"%016llx", v);
  return buf;
}

// FNV-1a over every byte, as the tag says, followed by the byte count, for example "fnv1a64:<16
// hex digits>:1024". ReplayRegistryBackup compares this whole string with the stored check.
std::wstring Fingerprint(const std::vector<BYTE>& bytes) {
  unsigned long long h = 1469598103934665603ull;
  for (BYTE b : bytes) h = (h ^ b) * 1099511628211ull;
  return L"fnv1a64:" + Hex64(h) + L":" + ToWString(static_cast<long long>(bytes.size()));
}

// Whether the item is there now: Done, Missing, or the system's error.
Outcome Present(const RegItem& item) {
  win::RegKey key;
  // Opening with only KEY_QUERY_VALUE asks for the least access needed to learn whether the key is
  // there.
  LONG rc = ::RegOpenKeyExW(item.root, item.key.c_str(), 0, KEY_QUERY_VALUE | item.view, key.put());
  if (rc != ERROR_SUCCESS) return Outcome::System(static_cast<DWORD>(rc));
  if (item.wholeKey) return Outcome::Ok();
  // All output pointers are null, so only the value's existence is asked, not its data; an empty
  // name asks about the default value.
  rc = ::RegQueryValueExW(key.get(), item.value.c_str(), nullptr, nullptr, nullptr, nullptr);
  return rc == ERROR_SUCCESS ? Outcome::Ok() : Outcome::System(static_cast<DWORD>(rc));
}

Outcome Delete(const RegItem& item) {
  if (!item.wholeKey) {
    win::RegKey key;
    // A value is deleted through its own key, opened with KEY_SET_VALUE only; if the open fails,
    // its error is returned and no delete is tried.
    LONG rc = ::RegOpenKeyExW(item.root, item.key.c_str(), 0, KEY_SET_VALUE | item.view, key.put());
    if (rc == ERROR_SUCCESS) rc = ::RegDeleteValueW(key.get(), item.value.c_str());
    return rc == ERROR_SUCCESS ? Outcome::Ok() : Outcome::System(static_cast<DWORD>(rc));
  }
  // The rules leave at least two parts: the parent is a real key and the leaf a real name.
  const size_t slash = item.key.find_last_of(L'\\');
  // CheckRegItem already refuses such paths; this check guards the split into parent and leaf
  // itself.
  if (slash == std::wstring::npos || slash + 1 >= item.key.size()) return Outcome::Refused(Refusal::BadName);
  // Example: "Software\Foo\Bar" gives parent "Software\Foo" and leaf "Bar".
  const std::wstring parent = item.key.substr(0, slash), leaf = item.key.substr(slash + 1);
  win::RegKey key;
  LONG rc = ::RegOpenKeyExW(item.root, parent.c_str(), 0,
                            DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE | item.view, key.put());
  // The tree is deleted through the parent handle by leaf name; the rights asked for in the open
  // above cover listing and deleting what lies below the leaf.
  if (rc == ERROR_SUCCESS) rc = ::RegDeleteTreeW(key.get(), leaf.c_str());
  return rc == ERROR_SUCCESS ? Outcome::Ok() : Outcome::System(static_cast<DWORD>(rc));
}

// The journal's part for a feature's removals; nothing for those it does not keep.
std::optional<journal::Part> JournalPart(RegSource source) {
  // Only four sources have a journal part. The privacy cleaners, History and Own get nothing, so
  // RemoveRegistry writes no journal records for them.
  switch (source) {
    case RegSource::RegistryCleaner: return journal::Part::RegistryCleaner;
    case RegSource::ScheduledRegistryCleaner: return journal::Part::ScheduledRegistryCleaner;
    case RegSource::StartupManager: return journal::Part::StartupManager;
    case RegSource::UninstallList: return journal::Part::UninstallList;
    default: return std::nullopt;
  }
}

// Builds one Removed change per item, with its line taken from Text() and a single journal item
// naming either the key or the value, in the item's view.
journal::Change JournalChange(journal::Part part, const RegItem& item) {
  journal::Change c;
  c.part = part;
  c.kind = journal::ChangeKind::Removed;
  c.line = L"Removed " + item.Text();
  c.items.push_back(item.wholeKey ? journal::Item::RegKey(item.root, item.key, item.view)
                                  : journal::Item::RegValue(item.root, item.key, item.value, item.view));
  return c;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Items

std::wstring_view RegSourceName(RegSource source) {
  // The enum's value indexes kSourceNames, so the table's order must match RegSource's order; a
  // value past the end gives an empty name.
  const size_t i = static_cast<size_t>(source);
  return i < std::size(kSourceNames) ? kSourceNames[i] : std::wstring_view();
}

std::optional<RegSource> RegSourceFromName(std::wstring_view name) {
  // An exact, case-sensitive match against the same table; an unknown stored name gives nothing,
  // and Records keeps that as an empty source.
  for (size_t i = 0; i < std::size(kSourceNames); ++i)
    if (kSourceNames[i] == name) return static_cast<RegSource>(i);
  return std::nullopt;
}

// wholeKey stays false, so an empty name means the key's default value.
RegItem RegItem::Value(HKEY root, std::wstring key, std::wstring name, REGSAM view) {
  RegItem item;
  item.root = root;
  item.key = std::move(key);
  item.view = view;
  item.value = std::move(name);
  return item;
}

RegItem RegItem::Key(HKEY root, std::wstring key, REGSAM view) {
  RegItem item;
  item.root = root;
  item.key = std::move(key);
  item.view = view;
  item.wholeKey = true;
  return item;
}

RegItem RegItem::ChildKey(HKEY root, const std::wstring& parent, const std::wstring& name, REGSAM view) {
  // A name with a backslash would reach further down than the one key the caller listed;
  // an empty one would name the parent itself. Both leave a path the rules refuse.
  if (name.empty() || name.find(L'\\') != std::wstring::npos) return Key(root, std::wstring(), view);
  return Key(root, parent + L"\\" + name, view);
}

std::wstring RegItem::Text() const {
  // An unknown root shows as "?". The 32-bit tag and the value name follow the key, for example
  // "HKEY_LOCAL_MACHINE\Software\X (32-bit) : Name".
  std::wstring text = RegRootName(root);
  if (text.empty()) text = L"?";
  text += L"\\" + key;
  if (view == KEY_WOW64_32KEY) text += L" (32-bit)";
  if (!wholeKey) text += L" : " + (value.empty() ? std::wstring(L"@") : value);
  return text;
}

Outcome CheckRegItem(const RegItem& item) {
  if (!IsPredefinedRoot(item.root)) return Outcome::Refused(Refusal::BadName);
  // A view of 0 means the default view; both flags together, or any other bit, are refused.
  if (item.view != 0 && item.view != KEY_WOW64_64KEY && item.view != KEY_WOW64_32KEY)
    return Outcome::Refused(Refusal::BadName);
  if (item.key.empty() || HasBadCharacter(item.key)) return Outcome::Refused(Refusal::BadName);
  std::optional<std::vector<std::wstring>> parts = Parts(item.key);
  if (!parts) return Outcome::Refused(Refusal::BadName);
  // A value needs only a sound key path and a sound name; the protected-key rules below apply to
  // whole keys alone, so the values of protected keys may be removed.
  if (!item.wholeKey)
    return HasBadCharacter(item.value) || item.value.size() > kMaxValueNameChars ? Outcome::Refused(Refusal::BadName)
                                                                                 : Outcome::Ok();
  // A whole key: never a first-level key (under HKEY_USERS, never a user's hive or its first
  // level), never one the system is built on.
  size_t from = 0;
  // Under HKEY_USERS the first part is a user's hive, so at least three parts are needed:
  // "u\software\foo" passes and "u\software" does not. The hive part is then skipped before the
  // structural test.
  if (item.root == HKEY_USERS) {
    if (parts->size() <= 2) return Outcome::Refused(Refusal::ProtectedKey);
    from = 1;
  }
  // Under any other root at least two parts are needed, which also keeps Delete's parent and leaf
  // split sound: "software" alone is refused, "software\foo" goes on.
  if (parts->size() - from <= 1) return Outcome::Refused(Refusal::ProtectedKey);
  const std::wstring path = Joined(*parts, from);
  // A path under HKEY_CLASSES_ROOT is tested as if it lay under software\classes, so, for example,
  // "clsid\x" there is checked against the same list as the software keys.
  if (item.root == HKEY_CLASSES_ROOT) {
    if (path == L"clsid" || path == L"wow6432node\\clsid" || IsStructural(L"software\\classes\\" + path))
      return Outcome::Refused(Refusal::ProtectedKey);
    return Outcome::Ok();
  }
  return IsStructural(path) ? Outcome::Refused(Refusal::ProtectedKey) : Outcome::Ok();
}

// ---------------------------------------------------------------------------------------
// The record

bool RegBackupBook::Usable() const { return table_.IsUsable(); }

// Appends one row with the local time, the file, the source name, an empty State and the
// fingerprint. It returns the row id, or nothing when the append fails, and RemoveRegistry treats
// nothing as an unrecorded backup.
std::optional<long long> RegBackupBook::Add(const std::wstring& file, RegSource source, const std::wstring& check) {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  Record r;
  r.SetDateTime(L"Date", now);
  r.Set(L"FileName", file);
  r.Set(L"Source", std::wstring(RegSourceName(source)));
  r.Set(L"State", L"");
  r.Set(L"Check", check);
  return table_.Append(r);
}

std::vector<RegBackupRecord> RegBackupBook::Records() const {
  std::vector<RegBackupRecord> out;
  // Every row is returned, including one whose Source name is unknown; that row's source is left
  // empty.
  for (const Record& r : table_.ReadAll()) {
    RegBackupRecord b;
    b.id = r.RowId;
    b.file = r.Get(L"FileName");
    b.source = RegSourceFromName(r.Get(L"Source"));
    b.state = r.Get(L"State");
    b.check = r.Get(L"Check");
    b.date = r.Get(L"Date");
    out.push_back(std::move(b));
  }
  return out;
}

bool RegBackupBook::SetState(long long id, const std::wstring& state) {
  // The record carries only the row id and State.
  Record r;
  r.RowId = id;
  r.Set(L"State", state);
  return table_.Edit(r);
}

std::wstring FileFingerprint(const std::wstring& path) {
  std::vector<BYTE> bytes;
  // An unreadable file gives an empty string, and RemoveRegistry counts that as a failed save.
  if (!ReadRegFileBytes(path, bytes)) return {};
  return Fingerprint(bytes);
}

// ---------------------------------------------------------------------------------------
// Removal

RegResult RemoveRegistry(const std::vector<RegItem>& items, const RegOptions& options) {
  RegResult result;
  const size_t n = items.size();
  result.items = items;
  // Every outcome starts as Done and is overwritten by the first step that refuses or fails.
  result.outcomes.assign(n, Outcome::Ok());
  // Marks the items that passed every check and were saved; only these are journaled, deleted and
  // matched to records afterwards.
  std::vector<bool> pending(n, false);
  // Own removals skip the backup entirely, so they need no book and no folder.
  const bool own = options.source == RegSource::Own;
  RegBackup backup;
  try {
    for (size_t i = 0; i < n; ++i) {
      const RegItem& item = items[i];
      Outcome& o = result.outcomes[i];
      // The if-with-initialiser stores the outcome and skips the item when that outcome tests
      // false, so a refused or absent item keeps its outcome.
      if ((o = CheckRegItem(item)); !o) continue;
      if ((o = Present(item)); !o) continue;
      if (!own) {
        REGSAM readView = 0;
        // The backup names the native path, which for a 32-bit item under
        // HKEY_LOCAL_MACHINE\Software differs from the item's own key and view.
        const std::wstring path = NativePath(item, readView);
        const bool saved = item.wholeKey ? backup.AddKey(item.root, path, readView)
                                         : backup.AddValue(item.root, path, item.value, readView);
        if (!saved) {
          o = Outcome::Refused(Refusal::NotSaved);
          continue;
        }
      }
      // Nothing has been removed at this point; this loop only checks and collects.
      pending[i] = true;
    }
    // The journal's records come first: a removal it cannot record is not made.
    std::vector<journal::Pending> records;
    const std::optional<journal::Part> part = JournalPart(options.source);
    if (options.journal && part) {
      std::vector<journal::Change> changes;
      for (size_t i = 0; i < n; ++i)
        if (pending[i]) changes.push_back(JournalChange(*part, items[i]));
      if (!changes.empty()) {
        // All records are prepared in one call, so a single failure refuses every pending item.
        std::optional<std::vector<journal::Pending>> written = options.journal->PrepareMany(std::move(changes));
        if (!written) {
          result.overall = Outcome::Refused(Refusal::NotRecorded);
          for (size_t i = 0; i < n; ++i)
            if (pending[i]) result.outcomes[i] = Outcome::Refused(Refusal::NotRecorded);
          // This returns before any backup file is written, so no file is left on disk.
          return result;
        }
        records = std::move(*written);
      }
    }
    if (!own && !backup.Empty()) {
      // One file holds every saved item of this call.
      const std::wstring file = RegistryBackupPath(options.folder);
      bool saved = backup.WriteTo(file);
      const std::wstring check = saved ? FileFingerprint(file) : std::wstring();
      // A file that was written but cannot be read back gives no check, and it counts as not
      // saved.
      saved = saved && !check.empty();
      // A backup nobody knows of would never be put back by Undo: unrecorded, it is dropped.
      if (saved && !(options.book && options.book->Add(file, options.source, check))) {
        RemoveOwnFile(file);
        saved = false;
      }
      if (!saved) {
        // The journal records prepared above are withdrawn, because none of their removals will be
        // made.
        if (!records.empty()) options.journal->AbandonMany(records);
        result.overall = Outcome::Refused(Refusal::NotSaved);
        for (size_t i = 0; i < n; ++i)
          if (pending[i]) result.outcomes[i] = Outcome::Refused(Refusal::NotSaved);
        return result;
      }
      // backupFile stays empty for Own removals and when no item needed saving.
      result.backupFile = file;
    }
    // Deletes run in the order given; a failed delete sets only that item's outcome, and the rest
    // still run.
    for (size_t i = 0; i < n; ++i) {
      if (!pending[i]) continue;
      result.outcomes[i] = Delete(items[i]);
      options.work.Pump();
    }
    // Records of items that stayed go; a record that cannot be confirmed now stays pending
    // and is settled by what the registry shows.
    if (!records.empty()) {
      // FinishMany receives every prepared record, including those whose delete failed.
      options.journal->FinishMany(records);
      // records holds one entry per pending item, in the same order, so r advances on each pending
      // item and stays aligned with i; only successful removals report their record id.
      for (size_t i = 0, r = 0; i < n && r < records.size(); ++i) {
        if (!pending[i]) continue;
        if (result.outcomes[i].Done()) result.journalIds.push_back(records[r].id);
        ++r;
      }
    }
  } catch (...) {
    // Out of memory part way: what was not removed yet says so.
    TraceCaught(L"door: registry removal");
    // After an exception, a pending item that is still Done but is still present was never
    // deleted, so it gets the memory error instead.
    for (size_t i = 0; i < n; ++i)
      if (pending[i] && result.outcomes[i].Done() && Present(items[i]).Done())
        result.outcomes[i] = Outcome::System(ERROR_NOT_ENOUGH_MEMORY);
  }
  return result;
}

Outcome RemoveRegistryItem(const RegItem& item, const RegOptions& options, std::wstring* backupFile) {
  // One item goes in; outcomes is filled with one entry per item before any step runs, so its
  // first entry is this item's result.
  RegResult r = RemoveRegistry({item}, options);
  if (backupFile) *backupFile = r.backupFile;
  return r.outcomes.empty() ? r.overall : r.outcomes[0];
}

Outcome RemoveOwnValue(HKEY openKey, const std::wstring& name) {
  // Works on the caller's open handle. A predefined root is refused, so a value directly under a
  // hive root is never deleted here, and no backup is made.
  if (!openKey || IsPredefinedRoot(openKey) || HasBadCharacter(name)) return Outcome::Refused(Refusal::BadName);
  const LONG rc = ::RegDeleteValueW(openKey, name.c_str());
  return rc == ERROR_SUCCESS ? Outcome::Ok() : Outcome::System(static_cast<DWORD>(rc));
}

RegResult RemoveAllValues(HKEY root, const std::wstring& key, const RegOptions& options, REGSAM view) {
  RegResult result;
  std::vector<std::wstring> found;
  // The key is checked as a value item with an empty name, so only the path rules apply, not the
  // protected-key ones; a refusal becomes overall.
  if ((result.overall = CheckRegItem(RegItem::Value(root, key, L"", view))); !result.overall) return result;
  win::RegKey k;
  const LONG rc = ::RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | view, k.put());
  // A missing key or path gives a result with no items and no outcomes.
  if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) return result;  // nothing there
  if (rc != ERROR_SUCCESS) {
    result.overall = Outcome::System(static_cast<DWORD>(rc));
    return result;
  }
  // Names first, removal after: removing while listing shifts the indices.
  ListRegNames(k.get(), false, found);
  // The handle is closed before the removal, which opens the key again for each item.
  k.reset();
  std::vector<RegItem> items;
  // Each listed name becomes one value item, so they all share one backup and one journal batch.
  for (const std::wstring& name : found) items.push_back(RegItem::Value(root, key, name, view));
  return RemoveRegistry(items, options);
}

// ---------------------------------------------------------------------------------------
// Putting back

RegReplay ReplayRegistryBackup(const RegBackupRecord& record,
                               const std::function<bool(const std::vector<std::wstring>&)>& overwriteChanged,
                               std::vector<std::wstring>* kept) {
  std::vector<BYTE> bytes;
  // An empty file name or an unreadable file is CannotRead, before any other check.
  if (record.file.empty() || !ReadRegFileBytes(record.file, bytes)) return RegReplay::CannotRead;
  // A record without a fingerprint counts as changed, so it is never replayed.
  if (record.check.empty() || Fingerprint(bytes) != record.check) return RegReplay::Changed;
  std::vector<RegFileKey> keys;
  // A file that matches its fingerprint but does not parse is also reported as Changed.
  if (ParseRegBytes(bytes, keys) != RegImportResult::Ok) return RegReplay::Changed;
  RegImportOptions options;
  // The callback and the kept list go straight to the writer, which asks about each changed value.
  options.overwriteChanged = overwriteChanged;
  options.kept = kept;
  return WriteRegKeys(keys, options) == RegImportResult::Ok ? RegReplay::Done : RegReplay::WriteFailed;
}

std::wstring RegReasonText(const Outcome& outcome) {
  const TLanguage& lang = Language();
  // Each listed refusal picks its own language message. For a system error, access denied has its
  // own message, and any other error fills the generic message with Describe's text.
  switch (outcome.refusal) {
    case Refusal::BadName: return lang.GetMessage(L"sRegReasonBadName");
    case Refusal::ProtectedKey: return lang.GetMessage(L"sRegReasonProtectedKey");
    case Refusal::NotSaved: return lang.GetMessage(L"sRegReasonNotSaved");
    case Refusal::NotRecorded: return lang.GetMessage(L"sReasonNotRecorded");
    case Refusal::Missing: return lang.GetMessage(L"sReasonGone");
    case Refusal::NotFullPath: return lang.GetMessage(L"sReasonNotFullPath");
    case Refusal::Protected: return lang.GetMessage(L"sReasonProtected");
    case Refusal::DriveRoot: return lang.GetMessage(L"sReasonDriveRoot");
    case Refusal::Link: return lang.GetMessage(L"sReasonLink");
    case Refusal::SystemError:
      if (outcome.error == ERROR_ACCESS_DENIED) return lang.GetMessage(L"sRegReasonNoAccess");
      return FormatText(lang.GetMessage(L"sReasonOther"), {Describe(outcome)});
    default: break;
  }
  // Refusals not listed in the switch use the shared reason text.
  return std::wstring(ReasonText(outcome.refusal));
}

}  // namespace vtl::door
