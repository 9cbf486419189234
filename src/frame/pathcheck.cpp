#include "frame/pathcheck.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "frame/strings.h"
#include "frame/win/handles.h"

namespace vtl {

namespace {

// Keeps critical-error dialogs away and puts the current folder back, so that trying a
// candidate as a folder leaves the process as it was.
class QuietFolderProbe {
public:
  QuietFolderProbe() : mode_(::SetErrorMode(SEM_FAILCRITICALERRORS)) {
    DWORD n = ::GetCurrentDirectoryW(0, nullptr);
    if (n > 0) {
      std::vector<wchar_t> buf(n + 1);
      DWORD got = ::GetCurrentDirectoryW(static_cast<DWORD>(buf.size()), buf.data());
      if (got > 0 && got < buf.size()) saved_.assign(buf.data(), got);
    }
  }
  ~QuietFolderProbe() {
    if (moved_ && !saved_.empty()) ::SetCurrentDirectoryW(saved_.c_str());
    ::SetErrorMode(mode_);
  }
  QuietFolderProbe(const QuietFolderProbe&) = delete;
  QuietFolderProbe& operator=(const QuietFolderProbe&) = delete;

  bool Names(const std::wstring& candidate) {
    WIN32_FIND_DATAW fd;
    win::FindHandle find(::FindFirstFileW(candidate.c_str(), &fd));
    if (find) return true;
    // A folder written with a trailing backslash is not found by a search, but it can
    // become the current folder.
    if (::SetCurrentDirectoryW(candidate.c_str())) {
      moved_ = true;
      return true;
    }
    return false;
  }

private:
  UINT mode_;
  std::wstring saved_;
  bool moved_ = false;
};

// The folder a path is in, without its trailing backslash; empty for a drive root and
// what is directly in it ("c:\\x" has "c:", which is never judged missing).
std::wstring FolderOf(const std::wstring& path) {
  size_t end = path.size();
  while (end > 0 && path[end - 1] == L'\\') --end;
  const size_t slash = path.find_last_of(L'\\', end == 0 ? 0 : end - 1);
  if (slash == std::wstring::npos || slash <= 2) return {};
  return path.substr(0, slash);
}

// Characters a directory search takes as patterns.
bool HasPattern(const std::wstring& s) { return s.find_first_of(L"*?<>\"") != std::wstring::npos; }

// Whether the candidate names an entry. The attributes of a path are the cheap question
// (under Wine no trip to the server); a search and a change of folder, as the judgement
// is defined, only where that answer is not a plain "not there": patterns, and entries
// the system will not describe (a file in use by the system, no access).
class Prober {
public:
  explicit Prober(PathCheckCache* cache) : cache_(cache) {}

  bool Names(const std::wstring& candidate) {
    if (HasPattern(candidate)) return Slow().Names(candidate);
    std::wstring key;
    if (cache_) {
      key = ToLower(candidate);
      if (const bool* known = cache_->Known(key)) return *known;
      if (key.find(L'/') == std::wstring::npos && cache_->IsNoFolder(FolderOf(key))) return false;
    }
    const DWORD attrs = ::GetFileAttributesW(candidate.c_str());
    const DWORD error = attrs == INVALID_FILE_ATTRIBUTES ? ::GetLastError() : ERROR_SUCCESS;
    bool exists;
    if (attrs != INVALID_FILE_ATTRIBUTES) exists = true;
    else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) exists = false;
    else return Slow().Names(candidate);
    // A slash also parts folders ("app.exe /min" looks inside "app.exe"): the folders of
    // such a text are not the ones its backslashes show.
    if (cache_) {
      cache_->Remember(key, exists);
      if (key.find(L'/') == std::wstring::npos) {
        if (!exists) cache_->RememberNoFolder(key);
        // Something on the way to it is no folder, so neither is the folder it is in.
        if (error == ERROR_PATH_NOT_FOUND) cache_->RememberNoFolder(FolderOf(key));
      }
    }
    return exists;
  }

private:
  QuietFolderProbe& Slow() {
    if (!slow_) slow_.emplace();
    return *slow_;
  }

  PathCheckCache* cache_;
  std::optional<QuietFolderProbe> slow_;
};

}  // namespace

unsigned PathCheckCache::DriveType(wchar_t letter) {
  const wchar_t upper = static_cast<wchar_t>(::towupper(letter));
  if (upper < L'A' || upper > L'Z') return DRIVE_NO_ROOT_DIR;
  unsigned& type = driveTypes_[upper - L'A'];
  if (type == kUnknown) type = ::GetDriveTypeW((std::wstring(1, upper) + L":\\").c_str());
  return type;
}

const bool* PathCheckCache::Known(const std::wstring& lowerPath) const {
  const auto it = exists_.find(lowerPath);
  return it == exists_.end() ? nullptr : &it->second;
}

void PathCheckCache::Remember(const std::wstring& lowerPath, bool exists) {
  if (exists_.size() >= kMaxPaths) exists_.clear();
  exists_[lowerPath] = exists;
}

void PathCheckCache::RememberNoFolder(const std::wstring& lowerPath) {
  if (lowerPath.empty()) return;
  if (noFolders_.size() >= kMaxPaths) noFolders_.clear();
  noFolders_.insert(lowerPath);
}

TPathValue CheckPathValue(const std::wstring& text, bool requireDrive, PathCheckCache* cache) {
  if (text.empty()) return pvNotLocal;

  // Positions below are 0-based; the drive letter sits just before ":\".
  size_t colon = text.find(L":\\");
  if (colon == std::wstring::npos) {
    if (requireDrive) return pvNotLocal;
    return pvUndecided;  // no drive path to look at
  }
  if (colon != 1 && colon != 2) return pvUndecided;
  if (text.find(L":\\", colon + 1) != std::wstring::npos) return pvUndecided;

  const size_t letter = colon - 1;
  const unsigned type = cache ? cache->DriveType(text[letter])
                              : ::GetDriveTypeW((text.substr(letter, 1) + L":\\").c_str());
  if (type != DRIVE_FIXED) return pvNotLocal;

  if (text.find(L';') != std::wstring::npos) return pvUndecided;

  std::wstring candidate;
  const size_t quote = text.find(L'"');
  if (quote != std::wstring::npos && quote < colon) {
    const size_t closing = text.find(L'"', quote + 1);
    if (closing != std::wstring::npos && closing >= colon)
      candidate = text.substr(quote + 1, closing - quote - 1);
    else
      candidate = text;
  } else {
    candidate = text.substr(letter);
  }
  const size_t comma = candidate.find(L',');
  if (comma != std::wstring::npos) candidate.resize(comma);

  // No critical-error dialog for the quick look either; the thread's own mode is set
  // without asking the system for the process's.
  DWORD oldMode = 0;
  const bool quiet = ::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &oldMode);
  Prober probe(cache);
  TPathValue result = pvMissing;
  while (!candidate.empty()) {
    if (probe.Names(candidate)) {
      result = pvExists;
      break;
    }
    const size_t space = candidate.find_last_of(L' ');
    if (space == std::wstring::npos) break;
    candidate.resize(space);  // drop the last word, the space included
  }
  if (quiet) ::SetThreadErrorMode(oldMode, nullptr);
  return result;
}

}  // namespace vtl
