#pragma once
// A backup from start to register row: the file list from the chosen entries, the default
// and remote archive names, the archive itself, and the check that the finished archive
// reads back before the backup counts as done.
#include <windows.h>

#include <string>
#include <vector>

#include "backup/archive.h"
#include "frame/work.h"

namespace vtl {

class Table;

// One entry of the selection list.
struct BackupEntry {
  std::wstring path;
  bool folder = false;
};

// The archive name offered for a source path: drive + "\" + the folder's last component or
// the file's name, with ".zip". Empty without a source.
std::wstring DefaultArchiveName(const std::wstring& source);
// The file-name part of a path.
std::wstring FileNamePart(const std::wstring& path);
// The name a remote archive gets: the typed name, ".zip" added when it has no extension;
// an empty name becomes the hour, minute, second and millisecond run together.
std::wstring RemoteArchiveName(const std::wstring& typed, const SYSTEMTIME& now);

// Every file below the folder, each subfolder listed after its own contents; the folder
// itself is not listed. Folder links are listed but never entered. An error ends that
// folder's walk; what was found stays.
void WalkBackupFolder(const std::wstring& folder, std::vector<std::wstring>& out,
                      const WorkControl& work = {});
std::vector<std::wstring> BuildBackupFileList(const std::vector<BackupEntry>& entries,
                                              const WorkControl& work = {});

// Reads every member of the archive and checks its CRC (encrypted members with the
// password). False on the first member that does not read back, or when stopped.
bool VerifyArchive(const std::wstring& archivePath, const std::wstring& password,
                   const WorkControl& work = {});

// How a backup run ended.
enum class BackupEnd {
  Made,         // written, read back whole and put in place (archive.skipped: what it lacks)
  Failed,       // not written (archive.failure says why)
  Cancelled,    // stopped by the user; nothing was put in place
  CheckFailed,  // written, but it did not read back: not put in place
};

struct BackupResult {
  BackupEnd end = BackupEnd::Failed;
  ArchiveOutcome archive;
  bool Made() const { return end == BackupEnd::Made; }
};

// Makes a backup archive with its list member and checks it; the archive is put in place
// only after the check. The work folder holds the list file while it is written.
BackupResult MakeBackupArchive(const std::wstring& workFolder, std::wstring& archivePath,
                               const std::vector<std::wstring>& files, const std::wstring& password,
                               int level, const ArchiveHooks& hooks);

// Appends the "LocalBackup" row: today (no time) and the archive path.
bool AddLocalBackupRow(Table& localBackup, const std::wstring& archivePath, const SYSTEMTIME& today);

}  // namespace vtl
