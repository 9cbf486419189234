/*
 * Decides, one directory entry at a time, whether a scan lists it. The constructor builds the
 * Mode's matcher and the old-file cutoff once; Examine then sends each entry to the test of the
 * Mode and returns a TFile made by Record, with its safety from ClassifyItem, or nothing. The
 * broken-link test also keeps the type of each drive by its drive part, so a drive is asked once
 * for the life of the scanner.
 */
#include "cleanup/scanrules.h"

#include "cleanup/duplicates.h"
#include "frame/classify.h"
#include "frame/format.h"
#include "frame/shortcut.h"

namespace vtl {

namespace {

bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

std::uint64_t SizeOf(const WIN32_FIND_DATAW& fd) {
  return (static_cast<std::uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
}

bool Exists(const std::wstring& path, bool folder) {
  const DWORD a = ::GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && ((a & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder;
}

}  // namespace

// Example: for "\\srv\share\a" the server ends at index 5 and the share at 11, giving
// "\\srv\share"; "\\srv" alone, an empty server name or an empty share name give empty.
std::wstring DrivePart(std::wstring_view path) {
  if (path.size() >= 2 && IsLetter(path[0]) && path[1] == L':') return std::wstring(path.substr(0, 2));
  if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') {
    const size_t serverEnd = path.find(L'\\', 2);
    if (serverEnd == std::wstring_view::npos || serverEnd == 2) return {};
    size_t shareEnd = path.find(L'\\', serverEnd + 1);
    if (shareEnd == std::wstring_view::npos) shareEnd = path.size();
    if (shareEnd == serverEnd + 1) return {};
    return std::wstring(path.substr(0, shareEnd));
  }
  return {};
}

FileScanner::FileScanner(ScanSettings settings) : settings_(std::move(settings)) {
  // The junk matcher is built in every Mode because Classify needs it for the safety of any entry,
  // not only in the junk Mode.
  junk_.SetMaskFromList(settings_.junkPatterns);
  switch (settings_.mode) {
    case mdJunkFiles: matcher_ = junk_; break;
    case mdBrokenLinks: matcher_.SetMask(L"*.lnk"); break;
    case mdDuplicateFiles: matcher_ = AllowedDuplicatesMatcher(settings_.allowedDuplicates); break;
    default: break;
  }
  // The hour is dropped so the cutoff is the start of the day ageDays back, whatever the time of
  // the scan.
  SYSTEMTIME midnight = settings_.today;
  midnight.wHour = midnight.wMinute = midnight.wSecond = midnight.wMilliseconds = 0;
  oldestKept_ = SystemTimeToDate(midnight) - settings_.ageDays;
}

TFile FileScanner::Record(const std::wstring& folder, const WIN32_FIND_DATAW& fd,
                          int safety) const {
  TFile f;
  f.Path = folder;
  f.Name = fd.cFileName;
  f.Size = SizeOf(fd);
  f.LastWriteTime = fd.ftLastWriteTime;
  f.Safety = static_cast<std::uint8_t>(safety);
  return f;
}

int FileScanner::Classify(const std::wstring& folder, const WIN32_FIND_DATAW& fd) const {
  return ClassifyItem(folder, fd.cFileName, settings_.protectedFolders, junk_);
}

bool FileScanner::IsDuplicateCandidate(std::wstring_view name) const {
  return !matcher_.MatchesName(name);
}

UINT FileScanner::DriveTypeOf(const std::wstring& path) {
  const std::wstring drive = DrivePart(path);
  // Paths without a drive part are not cached; GetDriveTypeW needs the root with its trailing
  // backslash.
  if (drive.empty()) return DRIVE_UNKNOWN;
  auto it = driveTypes_.find(drive);
  if (it == driveTypes_.end())
    it = driveTypes_.emplace(drive, ::GetDriveTypeW((drive + L'\\').c_str())).first;
  return it->second;
}

std::optional<TFile> FileScanner::ExamineLink(const std::wstring& folder,
                                              const WIN32_FIND_DATAW& fd) {
  // In this Mode the matcher passes only "*.lnk" names.
  if (!matcher_.MatchesName(fd.cFileName)) return std::nullopt;
  if (DriveTypeOf(folder) == DRIVE_REMOVABLE) return std::nullopt;
  // The shell's network and printer neighbourhood folders hold shortcuts to places that
  // are not files; they always look broken.
  if (folder.find(L"NetHood") != std::wstring::npos ||
      folder.find(L"PrintHood") != std::wstring::npos)
    return std::nullopt;
  const std::wstring target = GetShortcutTarget(folder + fd.cFileName);
  // A stick or a floppy that is not inserted now says nothing about the shortcut.
  if (DriveTypeOf(target) == DRIVE_REMOVABLE) return std::nullopt;
  // A target without a drive part (relative, empty or unreadable) is never listed as broken.
  if (DrivePart(target).empty()) return std::nullopt;
  // The target counts as present whether it is a folder or a file.
  if (Exists(target, true) || Exists(target, false)) return std::nullopt;
  TFile f = Record(folder, fd, sfSafe);
  f.LinkTarget = target;
  return f;
}

std::optional<TFile> FileScanner::Examine(const std::wstring& folder, const WIN32_FIND_DATAW& fd) {
  switch (settings_.mode) {
    case mdJunkFiles: {
      if (!matcher_.MatchesName(fd.cFileName)) return std::nullopt;
      // Case-sensitive on purpose: the upper-case name is a data file of its own kind.
      if (std::wstring_view(fd.cFileName) == L"DATA.BAK") return std::nullopt;
      if (Classify(folder, fd) != sfSafe) return std::nullopt;
      return Record(folder, fd, sfSafe);
    }
    case mdLargeFiles:
      // A size equal to the limit is not listed.
      if (SizeOf(fd) <= settings_.sizeLimit) return std::nullopt;
      return Record(folder, fd, Classify(folder, fd));
    case mdOldFiles:
      // Counted by last access, not last write; an access exactly at the cutoff is listed.
      if (FileTimeToDate(fd.ftLastAccessTime) > oldestKept_) return std::nullopt;
      return Record(folder, fd, Classify(folder, fd));
    case mdBrokenLinks:
      return ExamineLink(folder, fd);
    case mdDuplicateFiles:
      if (!IsDuplicateCandidate(fd.cFileName)) return std::nullopt;
      return Record(folder, fd, Classify(folder, fd));
    default:
      return std::nullopt;
  }
}

}  // namespace vtl
