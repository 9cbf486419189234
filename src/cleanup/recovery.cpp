#include "cleanup/recovery.h"

#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_set>

#include "cleanup/disposal.h"
#include "frame/door.h"
#include "frame/fsutil.h"
#include "frame/strings.h"
#include "frame/trace.h"

namespace vtl {

namespace {

bool SameDay(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

SYSTEMTIME DayOf(const SYSTEMTIME& t) {
  SYSTEMTIME d{};
  d.wYear = t.wYear;
  d.wMonth = t.wMonth;
  d.wDay = t.wDay;
  d.wDayOfWeek = t.wDayOfWeek;
  return d;
}

bool Holds(const Record& r, const TRecoveryFile& f) {
  return r.Get(L"NewFileName") == f.NewFileName &&
         EqualsNoCase(r.Get(L"NewLocation"), f.NewLocation) &&
         r.Get(L"OriginalFileName") == f.OriginalFileName;
}

// A plain name inside the store: nothing that climbs out of it or names a pattern.
bool IsPlainName(const std::wstring& name) {
  return !name.empty() && name != L"." && name != L".." &&
         name.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos;
}

// Files come back only out of a recycle store, and only to a full path.
bool IsSoundRecord(const TRecoveryFile& f) {
  const std::wstring& original = f.OriginalFileName;
  if (original.empty() || original.back() == L'\\' || PathRoot(original).empty() ||
      original.find_first_of(L"*?") != std::wstring::npos)
    return false;
  const std::wstring store = RecycleStoreFor(f.NewLocation);
  return !store.empty() && EqualsNoCase(store, f.NewLocation) && IsPlainName(f.NewFileName);
}

std::wstring ParentFolder(const std::wstring& path) {
  return path.substr(0, path.find_last_of(L'\\') + 1);
}

enum class Rename { Done, NoSource, Refused };

// Renames the stored file (a file, never a folder of that name) to its former name without
// replacing anything, with one open and one rename. The system's move looks for the
// target on its own first, which under Wine reads the former folder an extra time for
// every file of a large restore. Both paths in the "\\?\" form. After Refused, `error`
// holds the system's reason (ERROR_ALREADY_EXISTS for a taken name).
Rename RenameBack(const std::wstring& stored, const std::wstring& original, DWORD& error) {
  using NtOpenFileFn = LONG(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, ULONG, ULONG);
  using NtSetInformationFileFn = LONG(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);
  using NtStatusToErrorFn = ULONG(NTAPI*)(LONG);
  static const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  static const auto open = reinterpret_cast<NtOpenFileFn>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtOpenFile")));
  static const auto set = reinterpret_cast<NtSetInformationFileFn>(
      reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtSetInformationFile")));
  static const auto toError = reinterpret_cast<NtStatusToErrorFn>(
      reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlNtStatusToDosError")));
  constexpr LONG kNotFound = static_cast<LONG>(0xC0000034), kPathNotFound = static_cast<LONG>(0xC000003A),
                 kIsAFolder = static_cast<LONG>(0xC00000BA);
  constexpr ULONG kFileRenameInformation = 10;
  auto ntName = [](const std::wstring& longPath) { return L"\\??\\" + longPath.substr(4); };
  const bool longForms = stored.rfind(L"\\\\?\\", 0) == 0 && original.rfind(L"\\\\?\\", 0) == 0;
  if (!open || !set || !toError || !longForms) {
    // The stored file is in the store keeper's own hands; it replaces nothing.
    const door::Outcome o = door::MoveOwnFile(stored, original, false);
    if (o) return Rename::Done;
    if (o.refusal == door::Refusal::Missing && IsGone(stored)) return Rename::NoSource;
    error = o.refusal == door::Refusal::Exists ? static_cast<DWORD>(ERROR_ALREADY_EXISTS) : o.Code();
    return Rename::Refused;
  }

  std::wstring source = ntName(stored);
  UNICODE_STRING name{static_cast<USHORT>(source.size() * sizeof(wchar_t)),
                      static_cast<USHORT>(source.size() * sizeof(wchar_t)), source.data()};
  OBJECT_ATTRIBUTES attrs{};
  attrs.Length = sizeof attrs;
  attrs.ObjectName = &name;
  attrs.Attributes = OBJ_CASE_INSENSITIVE;
  IO_STATUS_BLOCK io{};
  HANDLE h = nullptr;
  LONG status = open(&h, DELETE | SYNCHRONIZE, &attrs, &io, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT);
  if (status == kNotFound || status == kPathNotFound || status == kIsAFolder) return Rename::NoSource;
  if (status < 0) {
    error = toError(status);
    return Rename::Refused;
  }
  // FILE_RENAME_INFORMATION: replace-if-exists, root folder, name length, then the name.
  const std::wstring target = ntName(original);
  struct RenameInfo {
    BOOLEAN replaceIfExists;
    HANDLE rootDirectory;
    ULONG fileNameLength;
    WCHAR fileName[1];
  };
  std::vector<unsigned char> buffer(offsetof(RenameInfo, fileName) + target.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<RenameInfo*>(buffer.data());
  info->replaceIfExists = FALSE;
  info->rootDirectory = nullptr;
  info->fileNameLength = static_cast<ULONG>(target.size() * sizeof(wchar_t));
  std::memcpy(info->fileName, target.data(), target.size() * sizeof(wchar_t));
  status = set(h, &io, info, static_cast<ULONG>(buffer.size()), kFileRenameInformation);
  ::CloseHandle(h);
  if (status >= 0) return Rename::Done;
  error = toError(status);
  return Rename::Refused;
}

}  // namespace

std::vector<TRecoveryDay> ReadRecoveryList(const Table& recoveryFiles) {
  std::vector<TRecoveryDay> days;
  try {
    for (const Record& r : recoveryFiles.ReadAll()) {
      TRecoveryFile f;
      f.RowId = r.RowId;
      f.Date = r.GetDateTime(L"Date").value_or(SYSTEMTIME{});
      f.OriginalFileName = r.Get(L"OriginalFileName");
      f.NewLocation = r.Get(L"NewLocation");
      f.NewFileName = r.Get(L"NewFileName");
      TRecoveryDay* day = nullptr;
      for (TRecoveryDay& d : days)
        if (SameDay(d.Date, f.Date)) {
          day = &d;
          break;
        }
      if (!day) {
        days.push_back({DayOf(f.Date), {}});
        day = &days.back();
      }
      day->Files.push_back(std::move(f));
    }
    // The newest deletion of a day is shown on top.
    for (TRecoveryDay& d : days) std::reverse(d.Files.begin(), d.Files.end());
  } catch (...) {
    // An empty list rather than a wrong one; the store's files stay where they are.
    TraceCaught(L"recovery list");
    days.clear();
  }
  return days;
}

RecoveryBatch::RecoveryBatch(Table& recoveryFiles) : table_(recoveryFiles) {
  try {
    records_ = table_.ReadAll();
  } catch (...) {
    // Nothing is known, so nothing is restored or forgotten: each file answers as not found.
    TraceCaught(L"recovery records");
    records_.clear();
  }
  gone_.assign(records_.size(), 0);
  for (size_t i = 0; i < records_.size(); ++i) {
    byRowId_.emplace(records_[i].RowId, i);
    byName_[records_[i].Get(L"NewFileName")].push_back(i);
  }
}

RecoveryBatch::~RecoveryBatch() { Commit(); }

// The record of the file: its own row when that row still holds the file (a row id can
// be given to a new record once the old one is gone), otherwise the first that holds it.
std::optional<size_t> RecoveryBatch::Find(const TRecoveryFile& f) const {
  if (f.RowId != 0) {
    const auto it = byRowId_.find(f.RowId);
    if (it != byRowId_.end() && !gone_[it->second] && Holds(records_[it->second], f)) return it->second;
  }
  const auto named = byName_.find(f.NewFileName);
  if (named == byName_.end()) return std::nullopt;
  for (size_t i : named->second)
    if (!gone_[i] && Holds(records_[i], f)) return i;
  return std::nullopt;
}

bool RecoveryBatch::Commit() {
  if (pending_.empty()) return true;
  const bool ok = table_.InOneChange([&] {
    for (size_t i : pending_)
      if (!table_.Delete(records_[i].RowId)) return false;
    return true;
  });
  // Records the table kept can still be acted on.
  if (!ok)
    for (size_t i : pending_) gone_[i] = 0;
  pending_.clear();
  return ok;
}

RestoreResult RecoveryBatch::Restore(const TRecoveryFile& file) {
  try {
    if (!IsSoundRecord(file)) return RestoreResult::BadRecord;
    const std::wstring stored = LongPath(file.NewLocation + file.NewFileName);
    const std::wstring original = LongPath(file.OriginalFileName);

    // A rename, without replacing: whatever took the former name since then is the user's
    // newer file and stays as it is. The rename's own answer tells a taken name and a
    // missing folder apart; a look before it would read the former folder once more
    // under Wine for every file of a large restore.
    DWORD error = 0;
    switch (RenameBack(stored, original, error)) {
      case Rename::Done: break;
      case Rename::NoSource: return RestoreResult::StoredFileMissing;
      case Rename::Refused: {
        ::SetLastError(error);
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return RestoreResult::TargetExists;
        const DWORD parent = ::GetFileAttributesW(ParentFolder(original).c_str());
        if (error == ERROR_PATH_NOT_FOUND || parent == INVALID_FILE_ATTRIBUTES || !(parent & FILE_ATTRIBUTE_DIRECTORY))
          return RestoreResult::FolderMissing;
        // A folder of the former name refuses the rename otherwise.
        if (::GetFileAttributesW(original.c_str()) != INVALID_FILE_ATTRIBUTES) return RestoreResult::TargetExists;
        ::SetLastError(error);
        return RestoreResult::MoveFailed;
      }
    }
    const std::optional<size_t> index = Find(file);
    if (!index || !table_.IsUsable()) return RestoreResult::RecordKept;
    gone_[*index] = 1;
    pending_.push_back(*index);
    return RestoreResult::Ok;
  } catch (...) {
    TraceCaught(L"recovery: restoring", file.OriginalFileName);
    return RestoreResult::MoveFailed;
  }
}

ForgetResult RecoveryBatch::Forget(const TRecoveryFile& file) {
  try {
    if (!table_.IsUsable()) return ForgetResult::Failed;
    const std::optional<size_t> index = Find(file);
    if (!index) return ForgetResult::NotFound;
    gone_[*index] = 1;
    pending_.push_back(*index);
    return ForgetResult::Ok;
  } catch (...) {
    TraceCaught(L"recovery: forgetting", file.OriginalFileName);
    return ForgetResult::Failed;
  }
}

RestoreResult RestoreFile(const TRecoveryFile& file, Table& recoveryFiles) {
  RecoveryBatch batch(recoveryFiles);
  const RestoreResult r = batch.Restore(file);
  if (r == RestoreResult::Ok && !batch.Commit()) return RestoreResult::RecordKept;
  return r;
}

bool DeleteRecoveryRecord(const TRecoveryFile& file, Table& recoveryFiles) {
  return ForgetFile(file, recoveryFiles) == ForgetResult::Ok;
}

ForgetResult ForgetFile(const TRecoveryFile& file, Table& recoveryFiles) {
  if (!recoveryFiles.IsUsable()) return ForgetResult::Failed;
  RecoveryBatch batch(recoveryFiles);
  // The read found the table damaged.
  if (!recoveryFiles.IsUsable()) return ForgetResult::Failed;
  const ForgetResult r = batch.Forget(file);
  if (r == ForgetResult::Ok && !batch.Commit()) return ForgetResult::Failed;
  return r;
}

namespace {

// A store folder as listed once: its files by lower-cased name, with the name as it is.
struct StoreFiles {
  std::wstring folder;  // with a trailing backslash, as first met
  std::optional<std::unordered_map<std::wstring, std::wstring>> files;  // nothing: not listable
  std::unordered_set<std::wstring> empty;  // lower-cased names of the files of 0 bytes
};

StoreFiles ListStore(const std::wstring& store) {
  StoreFiles out{WithTrailingBackslash(store), std::nullopt};
  WIN32_FIND_DATAW fd;
  HANDLE find = ::FindFirstFileW(LongPath(out.folder + L"*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return out;
  out.files.emplace();
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    out.files->emplace(ToLower(fd.cFileName), fd.cFileName);
    if (fd.nFileSizeHigh == 0 && fd.nFileSizeLow == 0) out.empty.insert(ToLower(fd.cFileName));
  } while (::FindNextFileW(find, &fd));
  ::FindClose(find);
  return out;
}

// The names secure deletion gives: the digits of a moment, perhaps "_" and a number.
bool IsStoreName(const std::wstring& name) {
  const size_t underscore = name.find(L'_');
  const std::wstring digits = name.substr(0, underscore);
  auto allDigits = [](const std::wstring& t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
  };
  return allDigits(digits) && (underscore == std::wstring::npos || allDigits(name.substr(underscore + 1)));
}

}  // namespace

RecoveryReconcile ReconcileRecycleStores(Table& recoveryFiles,
                                         const std::vector<std::wstring>& extraStores) {
  RecoveryReconcile out;
  try {
    const std::vector<Record> records = recoveryFiles.ReadAll();
    if (!recoveryFiles.IsUsable()) return out;
    std::map<std::wstring, StoreFiles> stores;  // by lower-cased folder
    auto store = [&](const std::wstring& folder) -> StoreFiles& {
      const std::wstring key = ToLower(WithTrailingBackslash(folder));
      auto it = stores.find(key);
      if (it == stores.end()) it = stores.emplace(key, ListStore(folder)).first;
      return it->second;
    };
    std::map<std::wstring, std::unordered_set<std::wstring>> recorded;  // folder -> names
    for (const Record& r : records) {
      const std::wstring& location = r.Get(L"NewLocation");
      const std::wstring name = ToLower(r.Get(L"NewFileName"));
      if (location.empty() || !IsStoreName(name)) continue;
      recorded[ToLower(WithTrailingBackslash(location))].insert(name);
      StoreFiles& files = store(location);
      if (!files.files) continue;
      if (files.files->count(name)) {
        // Secure deletion reserves the stored name with an empty file and writes the record
        // before the move: a program ended between them leaves both while the file itself
        // is still in place. Such a record could only ever refuse to restore.
        const std::wstring& original = r.Get(L"OriginalFileName");
        if (!files.empty.count(name) || IsGone(original)) continue;
        if (!recoveryFiles.Delete(r.RowId)) continue;
        door::RemoveOwnFile(LongPath(files.folder + files.files->at(name)));
        files.files->erase(name);
        out.staleRecords.push_back(original);
        continue;
      }
      if (recoveryFiles.Delete(r.RowId)) out.staleRecords.push_back(r.Get(L"OriginalFileName"));
    }
    for (const std::wstring& folder : extraStores) store(folder);
    for (const auto& [key, files] : stores) {
      if (!files.files) continue;
      const auto& known = recorded[key];
      for (const auto& [lower, name] : *files.files) {
        if (!IsStoreName(name) || known.count(lower)) continue;
        // An empty one is a name a secure deletion reserved and never wrote a record for:
        // the program ended before it, and the file it was meant for is still in place.
        if (files.empty.count(lower) && door::RemoveOwnFile(LongPath(files.folder + name))) continue;
        out.unrecordedFiles.push_back(files.folder + name);
      }
    }
    std::sort(out.unrecordedFiles.begin(), out.unrecordedFiles.end());
  } catch (...) {
    // What was found until then is reported; the rest waits for the next start.
    TraceCaught(L"recovery: reconciling the stores");
  }
  return out;
}

}  // namespace vtl
