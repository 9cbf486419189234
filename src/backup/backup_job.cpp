/*
 * Prepares and runs a backup: the archive's name, the flat file list built from the selected
 * entries, the archive itself and the register row. BuildBackupFileList expands folder entries
 * through WalkBackupFolder. MakeBackupArchive passes the list to CreateArchive and plugs
 * VerifyArchive in as its verify hook, so the finished temporary archive is read back whole before
 * it is put in place. The WorkControl is pumped during the walk and the check, and a stop at
 * either point ends that step early.
 */
#include "backup/backup_job.h"

#include <unzip.h>
#include <iowin32.h>  // after unzip.h, which it needs

#include "backup/archive_read.h"
#include "backup/member_stream.h"
#include "frame/fsutil.h"
#include "frame/tables.h"

namespace vtl {
namespace {

bool IsSep(wchar_t c) { return c == L'\\' || c == L'/'; }

// The drive letter with its colon, or "\\server\share" of a network path.
std::wstring DrivePart(const std::wstring& s) {
  // A drive-letter path gives its first two characters: "C:\Data" gives "C:". A network path gives
  // everything before the separator after the share: "\\srv\sh\Docs" gives "\\srv\sh". Without a
  // separator after the server, the whole string comes back.
  if (s.size() >= 2 && s[1] == L':') return s.substr(0, 2);
  if (s.size() > 2 && IsSep(s[0]) && IsSep(s[1])) {
    size_t share = s.find_first_of(L"\\/", 2);
    if (share == std::wstring::npos) return s;
    size_t end = s.find_first_of(L"\\/", share + 1);
    return s.substr(0, end);
  }
  return {};
}

struct UnzCloser {
  unzFile f;
  ~UnzCloser() { if (f) unzClose(f); }
};

}  // namespace

std::wstring FileNamePart(const std::wstring& path) {
  // Cuts after the last "\", "/" or ":", so "C:a.txt" gives "a.txt" and a path ending in a
  // separator gives an empty string.
  size_t cut = path.find_last_of(L"\\/:");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

std::wstring DefaultArchiveName(const std::wstring& source) {
  if (source.empty()) return {};
  DWORD attrs = ::GetFileAttributesW(source.c_str());
  std::wstring stem;
  // A folder (as found on disk) keeps its full last component; a file, or a path that does not
  // exist, loses everything from its last dot. Example: "D:\Work\report.v2.txt" gives
  // "D:\report.v2.zip", and the folder "D:\Work\" gives "D:\Work.zip".
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    std::wstring s = source;
    while (!s.empty() && IsSep(s.back())) s.pop_back();
    stem = FileNamePart(s);
  } else {
    stem = FileNamePart(source);
    size_t dot = stem.find_last_of(L'.');
    if (dot != std::wstring::npos) stem.erase(dot);
  }
  // Nothing after the last separator, or a name like ".profile" whose only dot comes first, yields
  // no name.
  if (stem.empty()) return {};
  return DrivePart(source) + L"\\" + stem + L".zip";
}

std::wstring RemoteArchiveName(const std::wstring& typed, const SYSTEMTIME& now) {
  std::wstring name = typed;
  // The fields are joined without padding: 9:05:03.007 gives "9537.zip".
  if (name.empty()) {
    name = std::to_wstring(now.wHour) + std::to_wstring(now.wMinute) + std::to_wstring(now.wSecond) +
           std::to_wstring(now.wMilliseconds) + L".zip";
  } else if (FileNamePart(name).find(L'.') == std::wstring::npos) {
    name += L".zip";
  }
  return name;
}

void WalkBackupFolder(const std::wstring& folder, std::vector<std::wstring>& out, const WorkControl& work) {
  const std::wstring base = WithTrailingBackslash(folder);
  WIN32_FIND_DATAW fd;
  HANDLE h = ::FindFirstFileExW((base + L"*.*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    // Each entry pumps and checks the stop, so after a stop this folder and every enclosing walk
    // end at their next entry.
    work.Pump();
    if (work.Stopped()) break;
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    // A subfolder's contents are added before the subfolder itself: for X\S\f the list gets X\S\f,
    // then X\S.
    if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !IsFolderLink(fd))
      WalkBackupFolder(base + name, out, work);
    out.push_back(base + name);
  } while (::FindNextFileW(h, &fd));
  ::FindClose(h);
}

std::vector<std::wstring> BuildBackupFileList(const std::vector<BackupEntry>& entries, const WorkControl& work) {
  std::vector<std::wstring> list;
  for (const BackupEntry& e : entries) {
    // After a stop the remaining entries are skipped and the partial list is returned.
    if (work.Stopped()) break;
    if (e.folder) WalkBackupFolder(e.path, list, work);
    else list.push_back(e.path);
  }
  return list;
}

bool VerifyArchive(const std::wstring& archivePath, const std::wstring& password, const WorkControl& work) {
  zlib_filefunc64_def io{};
  fill_win32_filefunc64W(&io);
  unzFile in = unzOpen2_64(archivePath.c_str(), &io);
  if (!in) return false;
  UnzCloser closer{in};
  const std::string pw = ZipPasswordBytes(password);
  // One 256 KiB buffer serves every member; the data is read only so each member can be checked
  // and is then discarded.
  std::string buf(256 << 10, '\0');
  int r = unzGoToFirstFile(in);
  // An archive with no entries, or whose first entry cannot be reached, fails the check.
  if (r != UNZ_OK) return false;
  for (; r == UNZ_OK; r = unzGoToNextFile(in)) {
    MemberStream member;
    if (member.Open(in, pw) != MemberStream::Result::Ok) return false;
    int n;
    while ((n = member.Read(buf.data(), static_cast<unsigned>(buf.size()))) > 0) {
      work.Pump();
      if (work.Stopped()) return false;
    }
    if (n < 0 || member.Close() != MemberStream::Result::Ok) return false;
  }
  // Only reaching the normal end of the entry list counts; an error while stepping to the next
  // entry fails the check.
  return r == UNZ_END_OF_LIST_OF_FILE;
}

BackupResult MakeBackupArchive(const std::wstring& workFolder, std::wstring& archivePath,
                               const std::vector<std::wstring>& files, const std::wstring& password,
                               int level, const ArchiveHooks& hooks) {
  BackupResult res;
  bool checkFailed = false;
  ArchiveHooks h = hooks;
  // Wraps VerifyArchive as the verify hook and notes whether a false came from a read failure
  // rather than a stop, so the end can be told apart as CheckFailed or Cancelled.
  h.verify = [&](const std::wstring& finished) {
    bool ok = VerifyArchive(finished, password, hooks.work);
    if (!ok && !hooks.work.Stopped()) checkFailed = true;
    return ok;
  };
  res.archive = CreateArchive(workFolder, archivePath, true, files, password, level, h);
  // A stop wins even when CreateArchive reports another result, then a failed check, then whether
  // anything was put in place; Incomplete counts as Made.
  if (res.archive.result == ArchiveResult::Cancelled || hooks.work.Stopped()) res.end = BackupEnd::Cancelled;
  else if (checkFailed) res.end = BackupEnd::CheckFailed;
  else res.end = res.archive.InPlace() ? BackupEnd::Made : BackupEnd::Failed;
  return res;
}

bool AddLocalBackupRow(Table& localBackup, const std::wstring& archivePath, const SYSTEMTIME& today) {
  // Only the date fields are copied, so the row carries no time of day.
  SYSTEMTIME day{};
  day.wYear = today.wYear;
  day.wMonth = today.wMonth;
  day.wDay = today.wDay;
  day.wDayOfWeek = today.wDayOfWeek;
  Record r;
  r.SetDateTime(L"Date", day).Set(L"FileName", archivePath);
  return localBackup.Append(r).has_value();
}

}  // namespace vtl
