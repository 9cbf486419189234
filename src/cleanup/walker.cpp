#include "cleanup/walker.h"

#include <vector>

#include "frame/win/handles.h"

namespace vtl {

namespace {

bool IsDotEntry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

bool StartsWith(const std::wstring& s, std::wstring_view prefix) {
  return s.size() >= prefix.size() && std::wstring_view(s).substr(0, prefix.size()) == prefix;
}

// "X:\a\b\" with nothing the system would resolve or trim: no "/", no empty, "." or ".."
// part, no part ending in a dot or a blank. Paths from a walk have this form, and the
// duplicate finder opens tens of thousands of them; resolving each again costs a call.
bool IsResolvedPath(const std::wstring& p) {
  if (p.size() < 3 || !((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z')) ||
      p[1] != L':' || p[2] != L'\\')
    return false;
  size_t start = 3;
  while (start < p.size()) {
    size_t end = p.find(L'\\', start);
    if (end == std::wstring::npos) end = p.size();
    const std::wstring_view part(p.data() + start, end - start);
    if (part.empty() || part == L"." || part == L".." || part.back() == L'.' || part.back() == L' ' ||
        part.find(L'/') != std::wstring_view::npos)
      return false;
    start = end + 1;
  }
  return true;
}

// The absolute form of a path as the user would write it, "\\?\" forms turned back.
std::wstring NormalPath(const std::wstring& path) {
  if (StartsWith(path, L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (StartsWith(path, L"\\\\?\\")) return path.substr(4);
  DWORD need = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (need == 0) return path;
  std::wstring out(need, L'\0');
  DWORD got = ::GetFullPathNameW(path.c_str(), need, out.data(), nullptr);
  if (got == 0 || got >= need) return path;
  out.resize(got);
  return out;
}

class BusyGuard {
public:
  explicit BusyGuard(bool& b) : b_(b) { b_ = true; }
  ~BusyGuard() { b_ = false; }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

private:
  bool& b_;
};

}  // namespace

// A junction or a symbolic link to a folder names a folder that lives elsewhere; entering
// it would list files twice and can loop for ever (a link to its own parent). A reparse
// point without a tag is taken for a link too: that is how Wine shows a Unix symbolic
// link. Other tagged reparse points (cloud placeholders, deduplicated folders) hold real
// content and are entered.
std::wstring ExtendedPath(const std::wstring& path) {
  if (StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\\\.\\")) return path;
  if (IsResolvedPath(path)) return L"\\\\?\\" + path;
  const std::wstring full = NormalPath(path);
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

void TTreeSearchEngine::Walk(const std::wstring& folder, bool recursive, const WorkControl& work) {
  if (Busy) return;
  BusyGuard busy(Busy);
  StopRequested = false;
  if (folder.empty()) return;  // would otherwise list the root of the current drive

  const auto stopped = [&] { return StopRequested || work.Stopped(); };
  const auto pump = [&] {
    ++pumpCalls_;
    work.Pump();
  };
  const DWORD fetch = LargeFetch ? FIND_FIRST_EX_LARGE_FETCH : 0;
  // "\\?\" lifts the MAX_PATH limit of the listing calls; the events still see the path
  // the user knows.
  std::wstring shown = NormalPath(folder);
  if (shown.back() != L'\\') shown += L'\\';
  std::wstring ext = ExtendedPath(shown);
  if (ext.back() != L'\\') ext += L'\\';

  const auto open = [&](WIN32_FIND_DATAW& first) {
    const size_t len = ext.size();
    ext += L'*';
    HANDLE h = ::FindFirstFileExW(ext.c_str(), FindExInfoBasic, &first, FindExSearchNameMatch,
                                  nullptr, fetch);
    // Systems before Windows 7 refuse the batch flag as a bad parameter.
    if (h == INVALID_HANDLE_VALUE && fetch != 0 && ::GetLastError() == ERROR_INVALID_PARAMETER)
      h = ::FindFirstFileExW(ext.c_str(), FindExInfoBasic, &first, FindExSearchNameMatch,
                             nullptr, 0);
    ext.resize(len);
    return win::FindHandle(h);
  };

  // One entry per open folder, kept on the heap: a tree thousands of levels deep must not
  // run the thread out of stack.
  struct Level {
    win::FindHandle find;
    size_t shownLen, extLen;   // the parent's text lengths, restored on the way up
    WIN32_FIND_DATAW entry;    // the parent's record of this folder, for OnLeaveFolder
  };
  std::vector<Level> levels;

  pump();
  if (stopped()) return;
  WIN32_FIND_DATAW fd;
  {
    win::FindHandle root = open(fd);
    if (!root) return;
    levels.push_back({std::move(root), shown.size(), ext.size(), {}});
  }
  bool pending = true;  // fd holds a record not yet looked at
  unsigned filesSincePump = 0;

  while (!levels.empty()) {
    if (stopped()) return;
    if (!pending && !::FindNextFileW(levels.back().find.get(), &fd)) {
      Level done = std::move(levels.back());
      levels.pop_back();
      if (levels.empty()) return;
      shown.resize(done.shownLen);
      ext.resize(done.extLen);
      if (OnLeaveFolder) OnLeaveFolder(shown, done.entry);
      continue;
    }
    pending = false;
    if (IsDotEntry(fd.cFileName)) continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!recursive || IsFolderLink(fd)) continue;
      if (OnEnterFolder) OnEnterFolder(shown, fd);
      if (stopped()) return;
      const size_t shownLen = shown.size(), extLen = ext.size();
      shown.append(fd.cFileName).push_back(L'\\');
      ext.append(fd.cFileName).push_back(L'\\');
      pump();
      if (stopped()) return;
      WIN32_FIND_DATAW first;
      win::FindHandle sub = open(first);
      if (!sub) {  // vanished or not ours to read: skipped, the parent goes on
        shown.resize(shownLen);
        ext.resize(extLen);
        if (OnLeaveFolder) OnLeaveFolder(shown, fd);
        continue;
      }
      levels.push_back({std::move(sub), shownLen, extLen, fd});
      fd = first;
      pending = true;
      continue;
    }
    ++filesReported_;
    if (OnFile) OnFile(shown, fd);
    if (++filesSincePump >= PumpEvery) {
      filesSincePump = 0;
      pump();
    }
  }
}

}  // namespace vtl
