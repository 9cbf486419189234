#pragma once
// Removing what a scan found: plain delete, shred, and secure delete into the recycle store
// "Vantrel Recycled" at the root of the file's own drive, from which the restore page can
// bring a file back. Also the moves of the organize actions and the walk over the checked
// rows that every checked-files action shares. No windows here: the pages ask the
// questions and show the progress, these routines do the work and report the outcome.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/tfile.h"
#include "frame/appfolder.h"  // kRecycleFolderName
#include "frame/shred.h"
#include "frame/tables.h"
#include "frame/work.h"

namespace vtl {

// The drive part of a full path: "D:" for "D:\...", "\\server\share" for a network path,
// "\\?\D:" and "\\?\UNC\server\share" for their long forms. Empty when the path names no
// drive (a relative path, "D:" without a backslash after it, a bare "\\server").
std::wstring PathRoot(const std::wstring& path);

// The recycle store that a securely deleted file of this path goes to: its drive part,
// "\Vantrel Recycled\". Empty when the path names no drive.
std::wstring RecycleStoreFor(const std::wstring& path);

// The full path of a results row: Path (a folder with a trailing backslash) followed by
// Name; an empty-folder row has no Name, its Path is the folder.
std::wstring RowFullPath(const TFile& file);

// Why a disposal did not do exactly what was asked.
enum class DisposeNote {
  LinkLeftAlone,  // the path is a symbolic link: acting on it would act on its target
  NameOnly,       // a shred of a file with other names: only this name was removed
};

// What a disposal needs from the window that runs it.
struct DisposalEnv {
  // Statistics category of the current Mode (StatisticsCategory in cleanup/modes.h).
  int category = 1;
  // Receives the files and bytes freed by a plain delete or a shred (the main window's
  // AddCleaned); may be empty. A secure deletion frees nothing: the file is kept.
  std::function<void(int category, long long files, long long bytes)> addCleaned;
  // The moment of a secure deletion, local time: it names the stored file and dates its
  // record. Empty: the system clock.
  std::function<SYSTEMTIME()> clock;
  // Pumped between the blocks of a shred; its stop flag ends a shred after the current
  // block (the file then stays, partly overwritten, and the call fails).
  WorkControl work;
  // Gets the shred's progress (bytes) of a file; may be null.
  ProgressSink* progress = nullptr;
  // Told why a path was handled otherwise than asked, for the window to explain.
  std::function<void(const std::wstring& path, DisposeNote note)> note;
};

// What became of one disposal: the item is gone (or, for a secure delete, safely in the
// store with its record written), or it stayed and the system error code says why.
struct DisposeResult {
  DWORD error = 0;  // 0 when done
  bool Done() const { return error == 0; }
  bool Failed() const { return error != 0; }
};

// Removes one found item: shred when shred is set, else secure delete when secure is set,
// else a plain delete.
//
// - A folder (an empty-folder row) is removed when it is empty, by all three ways; one
//   that gained an entry since the scan stays and the call fails.
// - Plain delete does not clear the read-only attribute: a read-only file fails. Shred
//   clears it; a secure delete moves a read-only file like any other.
// - A shred of a missing file has nothing to do and succeeds; plain and secure delete of a
//   missing file fail.
// - Secure delete moves the file, never copies it: it is renamed into the store of its
//   own drive under the digits of the moment (DateTimeDigits), or the first of
//   "<digits>_1", "<digits>_2", ... that is free there, and its record carries the name
//   actually used. The record is written before the move and taken back when the move
//   fails, so a stored file never lacks its record: a table that refuses the record leaves
//   the file where it was and the call fails.
// - A path with wildcards, or one that names no drive, fails without touching anything.
// - Every call works on the "\\?\" form of the path: a name ending in a dot or a space is
//   that name and not its neighbour without them, and long paths are reached.
// - A symbolic link (under Wine a Unix link shows as a plain file) is never acted on: the
//   call fails and notes LinkLeftAlone.
// - A shred of a file with more than one name removes this name only (notes NameOnly).
// - Success means the item is really gone: a delete the system answered with success
//   while the file stayed counts as failed.
// - A failure's error tells why, for the window to say: ERROR_ACCESS_DENIED for a
//   read-only file, ERROR_SHARING_VIOLATION for one another program holds open,
//   ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND for one that is gone, ERROR_DIR_NOT_EMPTY
//   for a folder that gained an entry, ERROR_CANCELLED for a stopped shred.
// Never throws, never shows anything.
DisposeResult DisposeFile(const std::wstring& path, bool secure, bool shred, Table& recoveryFiles,
                          const DisposalEnv& env = {});

// Secure deletes many files as DisposeFile would one by one, with the records of up to a
// hundred files or so written to the table in one change before those files are moved.
// Returns for each path 0 when it is in the store with its record, otherwise why it stayed
// (the errors DisposeFile gives; ERROR_WRITE_FAULT: the table refused the records).
// Stopped through env.work, the files not moved yet stay (ERROR_CANCELLED).
// Never throws.
std::vector<DWORD> SecureDeleteFiles(const std::vector<std::wstring>& paths, Table& recoveryFiles,
                                     const DisposalEnv& env = {});

// Creates the folder and every missing folder above it. True when it exists as a folder
// afterwards.
bool CreateFolderPath(const std::wstring& folder);

enum class MoveMethod {
  // The single-file move: the shell's move (which copies across drives and may ask its
  // own questions), then a plain move when the shell's fails.
  ShellThenPlain,
  // The checked-files move: a plain move only, no dialogs.
  Plain,
};

// Moves the file into the folder under its own name. Never replaces anything: when the
// folder already holds an entry of that name, nothing is moved and both files stay. A
// file that is already in that folder does not count as moved. Done when it was moved;
// otherwise the result says why (ERROR_FILE_EXISTS: the name is taken there).
DisposeResult MoveFileToFolder(const std::wstring& path, const std::wstring& folder, MoveMethod method);

// After the folders in `removed` (full paths) were removed: the folders above them that now
// hold nothing but removed folders or other folders of the result, up the whole empty
// branch, deepest first. Only folders strictly inside one of the roots (the scanned
// targets), and none inside a protected folder; a folder that cannot be listed, or that
// holds a file, a link or any other folder, is not taken (and so neither is anything
// above it).
std::vector<std::wstring> EmptiedParents(const std::vector<std::wstring>& removed,
                                         const std::vector<std::wstring>& roots,
                                         const std::vector<std::wstring>& protectedFolders);

// The rows of a list as the checked-rows walk sees them.
struct CheckedRows {
  std::function<size_t()> count;
  std::function<bool(size_t index)> isChecked;
  std::function<void(size_t index)> remove;
  // What tells a row from every other for the whole walk, wherever it moves in the list
  // (the address of its record, say).
  std::function<std::uintptr_t(size_t index)> key;
};

// The walk of every checked-files action. The rows checked when it starts are the rows it
// works on: a row ticked during the walk is left alone, one that left the list meanwhile is
// skipped. Each is handed to act at its current index, in list order, with the progress
// position (rows done so far * 100 / rows at the start). A row for which act returns true
// leaves the list; one for which it returns false stays. Stops before the next row when
// *stop is set. Returns the number of rows that left.
size_t ForEachCheckedRow(const CheckedRows& rows,
                         const std::function<bool(size_t index, int percent)>& act,
                         const bool* stop = nullptr);

// The keys of the rows checked now. An action takes them when the user starts it, before
// its progress window pumps a single message, and walks them with the form below.
std::vector<std::uintptr_t> CheckedKeys(const CheckedRows& rows);
size_t ForEachCheckedRow(const CheckedRows& rows, const std::vector<std::uintptr_t>& snapshot,
                         const std::function<bool(size_t index, int percent)>& act,
                         const bool* stop = nullptr);

}  // namespace vtl
