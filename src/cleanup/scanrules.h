#pragma once
// Which files a scan lists, by Mode: the decision for one directory entry, without any
// window, so the scan window, the benchmark and the tests share it.
#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/modes.h"
#include "cleanup/tfile.h"
#include "frame/matcher.h"

namespace vtl {

struct ScanSettings {
  ModeId mode = 0;                             // one of the clean-up's Modes
  std::vector<std::wstring> junkPatterns;      // the junk-pattern list, in list order
  std::vector<std::wstring> allowedDuplicates; // the allowed-duplicates list, in order
  std::uint64_t sizeLimit = 0;                 // large files: listed when bigger than this
  int ageDays = 0;                             // old files: age in days
  SYSTEMTIME today{};                          // the local date the age counts back from
  std::vector<std::wstring> protectedFolders;  // the Windows folder, the backups folder
};

class FileScanner {
public:
  explicit FileScanner(ScanSettings settings);

  // The record to list for this entry of folder (trailing backslash), or nothing. In
  // Mode mdDuplicateFiles every candidate comes back, for the duplicate finder.
  std::optional<TFile> Examine(const std::wstring& folder, const WIN32_FIND_DATAW& fd);

  // Duplicates: a file whose name matches no allowed-duplicates pattern.
  bool IsDuplicateCandidate(std::wstring_view name) const;

  const ScanSettings& Settings() const { return settings_; }
  // The matcher of the Mode (junk patterns, "*.lnk" or the allowed duplicates) and the
  // junk-pattern matcher the safety classification uses.
  const TMatch& Matcher() const { return matcher_; }
  const TMatch& JunkMatcher() const { return junk_; }

private:
  TFile Record(const std::wstring& folder, const WIN32_FIND_DATAW& fd, int safety) const;
  int Classify(const std::wstring& folder, const WIN32_FIND_DATAW& fd) const;
  std::optional<TFile> ExamineLink(const std::wstring& folder, const WIN32_FIND_DATAW& fd);
  UINT DriveTypeOf(const std::wstring& path);

  ScanSettings settings_;
  TMatch matcher_, junk_;
  double oldestKept_ = 0;                 // old files: accessed at or before this moment
  std::map<std::wstring, UINT> driveTypes_;  // by drive root, asked once per scan
};

// The drive part of a path: "C:" for a letter and colon, "\\server\share" for a network
// path with both names; empty when the path has neither.
std::wstring DrivePart(std::wstring_view path);

}  // namespace vtl
