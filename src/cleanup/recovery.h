#pragma once
// The restore page's work on the recycle store: the securely deleted files listed by the
// day of their deletion, bringing one back to where it was, and forgetting one.
#include <windows.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "frame/journal.h"
#include "frame/tables.h"

namespace vtl {

// One securely deleted file, as its record in "RecoveryFiles" holds it. RowId names the
// record itself; two records may share a NewFileName (files deleted at the same moment on
// two drives), so the name alone does not tell them apart.
struct TRecoveryFile {
  long long RowId = 0;
  SYSTEMTIME Date{};               // all zero when the record's date cannot be read
  std::wstring OriginalFileName;   // full path before the deletion
  std::wstring NewLocation;        // the store folder, with a trailing backslash
  std::wstring NewFileName;        // the digit name in the store
};

// A day row and the file rows under it.
struct TRecoveryDay {
  SYSTEMTIME Date{};  // the day of its files; all zero for records without a readable date
  std::vector<TRecoveryFile> Files;
};

// Every record of the table grouped by the day (year, month, day) of its Date. Days come
// in the order of their first record; within a day the record read last comes first.
// Empty when the table is empty or cannot be read.
std::vector<TRecoveryDay> ReadRecoveryList(const Table& recoveryFiles);

enum class RestoreResult : int {
  Ok = 0,
  TargetExists = 1,       // something has the former name again; neither file is touched
  FolderMissing = 2,      // the former folder is gone; it is not made again
  StoredFileMissing = 3,  // nothing of that name in the store
  MoveFailed = 4,         // the stored file is locked, or the move was refused otherwise
  RecordKept = 5,         // the file is back, but its record could not be found or deleted
  BadRecord = 6,          // the record does not name a stored file and a full path
};

// Moves the stored file back to its original path with a rename (never a copy, never
// over an existing file) and deletes its record. Anything but Ok except RecordKept leaves
// the stored file, the record and whatever is at the original path as they were. Only Ok
// takes the row off the restore list; after RecordKept the row stays although the file is
// back. The former folder is not made again: a file whose folder is gone stays stored.
RestoreResult RestoreFile(const TRecoveryFile& file, Table& recoveryFiles);

// Deletes the record of the file: the record with the file's RowId when that record still
// holds the file's names, otherwise the first record in table order that holds them.
// False when there is none or the deletion failed.
bool DeleteRecoveryRecord(const TRecoveryFile& file, Table& recoveryFiles);

enum class ForgetResult : int {
  Ok = 0,
  NotFound = 1,  // no record holds the file any more
  Failed = 2,    // the table could not be read or refused the deletion
};

// Removes the file from the restore list: its record goes, the stored file stays in the
// store.
ForgetResult ForgetFile(const TRecoveryFile& file, Table& recoveryFiles);

// Restores or forgets many files from one read of the table: a list of tens of thousands
// of files is not read again for each of them. Restore and Forget act at once on the
// files, but the records of the files they succeed for (Ok) go only at the next Commit,
// all in one change of the table: the records of files moved back are deleted after the
// moves, so a program killed half way never loses the record of a file that is still in
// the store (the records of files already back are found stale at the next start). Until
// its Commit succeeded, an Ok counts as RecordKept (or Failed). The batch assumes no one
// else changes the table while it lives; what is left pending at its end is committed.
class RecoveryBatch {
public:
  explicit RecoveryBatch(Table& recoveryFiles);
  ~RecoveryBatch();
  RecoveryBatch(const RecoveryBatch&) = delete;
  RecoveryBatch& operator=(const RecoveryBatch&) = delete;

  RestoreResult Restore(const TRecoveryFile& file);
  ForgetResult Forget(const TRecoveryFile& file);
  // Deletes the records of the files restored or forgotten since the last Commit. False
  // when the table refused: then every one of those records stays.
  bool Commit();

private:
  std::optional<size_t> Find(const TRecoveryFile& file) const;

  Table& table_;
  std::vector<Record> records_;                                 // table order
  std::unordered_map<long long, size_t> byRowId_;               // into records_
  std::unordered_map<std::wstring, std::vector<size_t>> byName_;  // NewFileName, table order
  std::vector<char> gone_;                                      // deleted or pending
  std::vector<size_t> pending_;                                 // to delete at Commit
};

// What the start of the restore page found when the table and the stores disagreed: a
// restore or a secure deletion cut short (the program killed between the move and the
// table's change) leaves one of these behind.
struct RecoveryReconcile {
  // Records whose store could be listed but no longer holds their file: the file was
  // moved back (or lost) and the record can never restore anything. They are deleted.
  std::vector<std::wstring> staleRecords;  // their OriginalFileName
  // Digit-named files in a store that no record names. They stay where they are, except
  // empty ones: names reserved for a secure deletion that never got its record.
  std::vector<std::wstring> unrecordedFiles;  // full paths
};

// Compares the records with the files of their stores (each store folder listed once, the
// stores of every drive in use included) and deletes the stale records. A store that
// cannot be listed (a drive not present) changes nothing.
RecoveryReconcile ReconcileRecycleStores(Table& recoveryFiles,
                                         const std::vector<std::wstring>& extraStores = {});

// The change journal's kind for a securely deleted file: Undo brings it back from the
// store (as the restore page does), Redo stores it again under the same name. Registering
// it again does nothing more.
void RegisterRecycleJournal();
// The journal's item for a file moved from `original` into the store as `stored`.
journal::Item RecycledFileItem(const std::wstring& original, const std::wstring& stored);

}  // namespace vtl
