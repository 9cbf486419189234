#pragma once
// The archive routine behind "Zip File(s)", "Backup File(s)" and the backup feature: packs a
// list of files into a standard ZIP archive (optionally with the traditional ZIP password
// encryption) and, for backups, adds the list member that tells the restore where every
// file came from.
//
// Member names. A backup (list flag on) stores each path relative to the root of its
// drive: "C:\Data\a.txt" becomes "Data/a.txt". A network path is stored relative to its
// share, the same way the restore cuts the drive part off: "\\server\share\Docs\a.txt"
// becomes "Docs/a.txt". "\\?\" forms of both are accepted. A plain ZIP (list flag off)
// stores only the file-name part, except for a file whose name an earlier entry already
// took: that one is stored under its path from the drive root, as a backup would store it.
// Names are written in UTF-8 with the language-encoding flag, so other ZIP tools show
// non-ASCII names as they are.
//
// The archive is always written under a temporary name beside the destination and moved
// over it through the door only when everything succeeded: Cancel or a failure leaves the
// destination as it was. The destination is a path on a drive letter. When it already
// holds a ZIP archive, its members are carried over and members of the same name (the list
// member included) are replaced by the new ones; a file that cannot be read this time
// leaves its earlier copy in place. A file there that is no ZIP archive is never
// overwritten: the routine fails instead.
//
// A file that cannot be opened (missing, locked) is skipped and reported, and the archive
// is made from the rest, as long as at least one entry of the list got in. A file that fails
// half-way, or that changes between the two passes an encrypted member needs, fails the
// whole run, because the member already written could not be taken back.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frame/door.h"
#include "frame/work.h"

namespace vtl {

// The list member of a backup archive: at the archive's root, never encrypted, one full
// source path per line.
inline constexpr wchar_t kBackupListName[] = L"~backupfilelist.tmp";

// Why one entry of the file list did not go into the archive. The archive is still made
// from the others.
enum class ArchiveSkip {
  Missing,        // the path does not exist (any more)
  Unreadable,     // it could not be opened or read (locked, no access)
  NotFullPath,    // not a full local or network path, or an unusable name
  DuplicateName,  // another entry of this run already took the same member name
};

struct ArchiveSkipped {
  std::wstring path;
  ArchiveSkip reason;
  unsigned long error = 0;  // the system error code, when one was involved
};

// What the caller hears while the archive is made and what it learns afterwards.
struct ArchiveHooks {
  WorkControl work;                                   // pump between chunks; stop = Cancel
  ProgressSink* progress = nullptr;                   // bar maximum and position, in bytes
  std::function<void(const std::wstring&)> onFile;    // the path now being packed (label)
  // Asked with the finished temporary archive before it is put in place; false fails the
  // run and leaves the destination as it was.
  std::function<bool(const std::wstring&)> verify;
  // The file at the destination is replaced instead of extended: nothing of it is carried
  // over (it need not be an archive), and it stays until the new archive is complete.
  bool replace = false;
};

// How a run ended. Only Made and Incomplete put anything in place; the other two leave
// the destination as it was.
enum class ArchiveResult {
  Made,        // every entry of the list went in
  Incomplete,  // made from the rest: the entries in `skipped` are not in it
  NotMade,     // failed; `failure` says why
  Cancelled,   // stopped by the work control
};

struct ArchiveOutcome {
  ArchiveResult result = ArchiveResult::NotMade;
  std::vector<ArchiveSkipped> skipped;
  size_t stored = 0;        // entries of the file list that went into the archive
  std::wstring failure;     // a short technical reason when not made (never secrets)

  bool InPlace() const { return result == ArchiveResult::Made || result == ArchiveResult::Incomplete; }
};

// Creates (or extends) the archive. workFolder holds the list file while it is written;
// archivePath comes back as the full path of the archive that was written. files are full
// paths; a folder in the list is stored as a folder entry in a backup (so empty folders come
// back) and left out of a plain ZIP. password empty = no encryption; level 0 stores, 1-9
// deflate. Never throws: an unexpected error is traced and ends as NotMade.
ArchiveOutcome CreateArchive(const std::wstring& workFolder, std::wstring& archivePath, bool withList,
                             const std::vector<std::wstring>& files, const std::wstring& password,
                             int level, const ArchiveHooks& hooks = {});

// The member name a path gets (without the trailing "/" of a folder), or empty when the path
// cannot be stored. withDirs is the list flag.
std::wstring ArchiveMemberName(const std::wstring& fullPath, bool withDirs);

// The DOS attributes a member records and a restore gives back.
inline constexpr DWORD kArchivedAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// Puts a finished archive written at `temp` (beside `dest`) in place of `dest`: through the
// door's swap, or, where `dest` lies in the program's own folders, as the program's own
// file. The temporary is gone afterwards either way.
door::Outcome PutArchiveInPlace(const std::wstring& temp, const std::wstring& dest);

// The text of the list member for these paths: UTF-8 with a byte-order mark, CR LF after
// every line.
std::string BackupListText(const std::vector<std::wstring>& paths);

}  // namespace vtl
