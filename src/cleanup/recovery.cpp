#include "cleanup/recovery.h"

#include <optional>

#include "cleanup/disposal.h"
#include "frame/strings.h"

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

// The record of the file: its own row when that row still holds the file (a row id can
// be given to a new record once the old one is gone), otherwise the first that holds it.
std::optional<long long> FindRecord(const TRecoveryFile& f, const Table& recoveryFiles) {
  const std::vector<Record> all = recoveryFiles.ReadAll();
  if (f.RowId != 0)
    for (const Record& r : all)
      if (r.RowId == f.RowId && Holds(r, f)) return r.RowId;
  for (const Record& r : all)
    if (Holds(r, f)) return r.RowId;
  return std::nullopt;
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
      // The newest deletion of a day is shown on top.
      day->Files.insert(day->Files.begin(), std::move(f));
    }
  } catch (...) {
    days.clear();
  }
  return days;
}

RestoreResult RestoreFile(const TRecoveryFile& file, Table& recoveryFiles) {
  try {
    if (!IsSoundRecord(file)) return RestoreResult::BadRecord;
    const std::wstring stored = file.NewLocation + file.NewFileName;
    const std::wstring& original = file.OriginalFileName;

    const DWORD attrs = ::GetFileAttributesW(stored.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY))
      return RestoreResult::StoredFileMissing;
    if (::GetFileAttributesW(original.c_str()) != INVALID_FILE_ATTRIBUTES)
      return RestoreResult::TargetExists;
    const DWORD parent = ::GetFileAttributesW(ParentFolder(original).c_str());
    if (parent == INVALID_FILE_ATTRIBUTES || !(parent & FILE_ATTRIBUTE_DIRECTORY))
      return RestoreResult::FolderMissing;

    // A rename, without replacing: whatever took the former name since then is the user's
    // newer file and stays as it is.
    if (!::MoveFileExW(stored.c_str(), original.c_str(), 0)) {
      switch (::GetLastError()) {
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: return RestoreResult::TargetExists;
        case ERROR_PATH_NOT_FOUND: return RestoreResult::FolderMissing;
        case ERROR_FILE_NOT_FOUND: return RestoreResult::StoredFileMissing;
        default: return RestoreResult::MoveFailed;
      }
    }
    return DeleteRecoveryRecord(file, recoveryFiles) ? RestoreResult::Ok
                                                     : RestoreResult::RecordKept;
  } catch (...) {
    return RestoreResult::MoveFailed;
  }
}

bool DeleteRecoveryRecord(const TRecoveryFile& file, Table& recoveryFiles) {
  try {
    const std::optional<long long> rowId = FindRecord(file, recoveryFiles);
    return rowId && recoveryFiles.Delete(*rowId);
  } catch (...) {
    return false;
  }
}

ForgetResult ForgetFile(const TRecoveryFile& file, Table& recoveryFiles) {
  try {
    if (!recoveryFiles.IsUsable()) return ForgetResult::Failed;
    const std::optional<long long> rowId = FindRecord(file, recoveryFiles);
    if (!recoveryFiles.IsUsable()) return ForgetResult::Failed;  // the read found it damaged
    if (!rowId) return ForgetResult::NotFound;
    return recoveryFiles.Delete(*rowId) ? ForgetResult::Ok : ForgetResult::Failed;
  } catch (...) {
    return ForgetResult::Failed;
  }
}

}  // namespace vtl
