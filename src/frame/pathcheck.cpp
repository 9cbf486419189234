#include "frame/pathcheck.h"

#include <windows.h>

#include <vector>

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

}  // namespace

TPathValue CheckPathValue(const std::wstring& text, bool requireDrive) {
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
  const std::wstring root = text.substr(letter, 1) + L":\\";
  if (::GetDriveTypeW(root.c_str()) != DRIVE_FIXED) return pvNotLocal;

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

  QuietFolderProbe probe;
  while (!candidate.empty()) {
    if (probe.Names(candidate)) return pvExists;
    const size_t space = candidate.find_last_of(L' ');
    if (space == std::wstring::npos) break;
    candidate.resize(space);  // drop the last word, the space included
  }
  return pvMissing;
}

}  // namespace vtl
