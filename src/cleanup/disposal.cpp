#include "cleanup/disposal.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <set>
#include <vector>

#include "cleanup/classify.h"

#include "frame/fsutil.h"
#include "frame/shred.h"
#include "frame/strings.h"

namespace vtl {

namespace {

// How many "<digits>_n" names a secure deletion tries before it gives up. Names only
// collide for deletions within one millisecond, or for the rare equal digit strings of
// different moments, so this is never reached in practice.
constexpr int kMaxStoreNames = 10000;

bool HasWildcards(const std::wstring& path) {
  return path.find_first_of(L"*?") != std::wstring::npos;
}

bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// "X:" at pos followed by a backslash.
bool DriveLetterAt(const std::wstring& path, size_t pos) {
  return path.size() >= pos + 3 && IsLetter(path[pos]) && path[pos + 1] == L':' &&
         path[pos + 2] == L'\\';
}

// Length of "server\share" at pos (both parts present), 0 when there is none.
size_t ServerShareLength(const std::wstring& path, size_t pos) {
  const size_t server = path.find(L'\\', pos);
  if (server == std::wstring::npos || server == pos) return 0;
  size_t share = path.find(L'\\', server + 1);
  if (share == std::wstring::npos) share = path.size();
  if (share == server + 1) return 0;
  return share - pos;
}

bool Exists(const std::wstring& path) {
  return ::GetFileAttributesW(LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::wstring& path) {
  const DWORD a = ::GetFileAttributesW(LongPath(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

SYSTEMTIME Now(const DisposalEnv& env) {
  if (env.clock) return env.clock();
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  return t;
}

// The record goes in first and the file follows: a file in the store without its record
// could never be found again, while a record whose move failed is simply taken back.
bool SecureDelete(const std::wstring& path, Table& recoveryFiles, const DisposalEnv& env) {
  const std::wstring store = RecycleStoreFor(path);
  if (store.empty() || !CreateFolderPath(store)) return false;
  const SYSTEMTIME now = Now(env);
  const std::wstring digits = DateTimeDigits(now);
  for (int n = 0; n < kMaxStoreNames; ++n) {
    const std::wstring name = n == 0 ? digits : digits + L"_" + std::to_wstring(n);
    const std::wstring target = store + name;
    // No look before the move: in a store of many thousand files a look for a name that
    // is not there makes Wine read the whole folder. The rename itself refuses a taken name.
    Record r;
    r.SetDateTime(L"Date", now)
        .Set(L"OriginalFileName", path)
        .Set(L"NewLocation", store)
        .Set(L"NewFileName", name);
    const std::optional<long long> rowId = recoveryFiles.Append(r);
    if (!rowId) return false;
    // A rename only: the store is on the file's own drive, and a copy would leave the
    // file's content behind if the delete after it failed.
    if (::MoveFileExW(LongPath(path).c_str(), LongPath(target).c_str(), 0)) {
      if (IsGone(path)) return true;
      // The host kept the file where it was: the record must not claim it is stored.
      recoveryFiles.Delete(*rowId);
      return false;
    }
    const DWORD error = ::GetLastError();
    recoveryFiles.Delete(*rowId);
    // Someone took the name between the look and the move: try the next one.
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

bool ShellMove(const std::wstring& from, const std::wstring& to) {
  // Both lists end with two zeros.
  std::wstring src = from + L'\0';
  std::wstring dst = to + L'\0';
  SHFILEOPSTRUCTW op{};
  op.hwnd = nullptr;
  op.wFunc = FO_MOVE;
  op.pFrom = src.c_str();
  op.pTo = dst.c_str();
  op.fFlags = 0;
  if (::SHFileOperationW(&op) != 0 || op.fAnyOperationsAborted) return false;
  // The shell's answer alone is not proof: the file must have left its place.
  return !Exists(from) && Exists(to);
}

}  // namespace

std::wstring PathRoot(const std::wstring& path) {
  if (DriveLetterAt(path, 0)) return path.substr(0, 2);
  if (path.rfind(L"\\\\?\\", 0) == 0) {
    if (DriveLetterAt(path, 4)) return path.substr(0, 6);
    if (path.size() > 8 && EqualsNoCase(std::wstring_view(path).substr(4, 4), L"UNC\\")) {
      const size_t len = ServerShareLength(path, 8);
      return len ? path.substr(0, 8 + len) : std::wstring();
    }
    return {};
  }
  // "\\.\" names devices, not folders.
  if (path.rfind(L"\\\\", 0) == 0 && path.rfind(L"\\\\.\\", 0) != 0) {
    const size_t len = ServerShareLength(path, 2);
    return len ? path.substr(0, 2 + len) : std::wstring();
  }
  return {};
}

std::wstring RecycleStoreFor(const std::wstring& path) {
  const std::wstring root = PathRoot(path);
  if (root.empty()) return {};
  return root + L"\\" + std::wstring(kRecycleFolderName) + L"\\";
}

std::wstring RowFullPath(const TFile& file) { return file.Path + file.Name; }

namespace {

// Ends a failed call with the reason for the caller's GetLastError: the given code, or what
// the failing system call left (a general failure when it left none).
bool FailWith(DWORD code = 0) {
  if (code) ::SetLastError(code);
  else if (!::GetLastError()) ::SetLastError(ERROR_GEN_FAILURE);
  return true;
}

}  // namespace

bool DisposeFile(const std::wstring& path, bool secure, bool shred, Table& recoveryFiles,
                 const DisposalEnv& env) {
  try {
    // Only what the list names is ever touched: no patterns, nothing relative to the
    // current folder.
    if (path.empty() || HasWildcards(path) || PathRoot(path).empty()) return FailWith(ERROR_INVALID_NAME);
    auto cleaned = [&](long long files, long long bytes) {
      if (env.addCleaned) env.addCleaned(env.category, files, bytes);
    };
    auto note = [&](DisposeNote n) {
      if (env.note) env.note(path, n);
    };
    const std::wstring longPath = LongPath(path);

    const DWORD attrs = ::GetFileAttributesW(longPath.c_str());
    const DWORD attrsError = ::GetLastError();
    if (attrs != INVALID_FILE_ATTRIBUTES && IsLinkedPath(path)) {
      note(DisposeNote::LinkLeftAlone);
      return FailWith(ERROR_CANT_ACCESS_FILE);
    }
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
      // An empty-folder row. Removal fails for a folder that is no longer empty, so a
      // file that arrived since the scan keeps its folder.
      if (!::RemoveDirectoryW(longPath.c_str())) return FailWith();
      if (!IsGone(path)) return FailWith(ERROR_ACCESS_DENIED);
      if (shred || !secure) cleaned(1, 0);
      return false;
    }

    if (shred) {
      const auto size = static_cast<long long>(FileSizeOf(longPath));
      ::SetLastError(0);
      const ShredResult r = ShredFile(path, env.progress, env.work);
      if (r == ShredResult::Link) note(DisposeNote::LinkLeftAlone);
      if (r == ShredResult::NameRemoved) note(DisposeNote::NameOnly);
      if (r == ShredResult::Cancelled) return FailWith(ERROR_CANCELLED);
      if (r == ShredResult::Link) return FailWith(ERROR_CANT_ACCESS_FILE);
      if (!IsShredDone(r)) return FailWith();
      // A name of a file that stays frees nothing.
      cleaned(1, r == ShredResult::NameRemoved ? 0 : size);
      return false;
    }

    if (attrs == INVALID_FILE_ATTRIBUTES) return FailWith(attrsError);
    if (secure) {
      ::SetLastError(0);
      return SecureDelete(path, recoveryFiles, env) ? false : FailWith();
    }

    const auto size = static_cast<long long>(FileSizeOf(longPath));
    // The read-only attribute is left alone: a plain delete does not override it.
    if (!::DeleteFileW(longPath.c_str())) return FailWith();
    if (!IsGone(path)) return FailWith(ERROR_ACCESS_DENIED);
    cleaned(1, size);
    return false;
  } catch (...) {
    return FailWith(ERROR_GEN_FAILURE);
  }
}

bool CreateFolderPath(const std::wstring& folder) {
  const std::wstring root = PathRoot(folder);
  if (root.empty() || HasWildcards(folder)) return false;
  std::wstring full = folder;
  while (full.size() > root.size() + 1 && full.back() == L'\\') full.pop_back();
  for (size_t pos = full.find(L'\\', root.size() + 1); pos != std::wstring::npos;
       pos = full.find(L'\\', pos + 1))
    ::CreateDirectoryW(LongPath(full.substr(0, pos)).c_str(), nullptr);
  ::CreateDirectoryW(LongPath(full).c_str(), nullptr);
  return IsFolder(full);
}

bool MoveFileToFolder(const std::wstring& path, const std::wstring& folder, MoveMethod method) {
  auto fail = [](DWORD code) {
    ::SetLastError(code);
    return false;
  };
  try {
    if (path.empty() || HasWildcards(path) || PathRoot(path).empty()) return fail(ERROR_INVALID_NAME);
    if (folder.empty() || HasWildcards(folder) || PathRoot(folder).empty()) return fail(ERROR_INVALID_NAME);
    const size_t slash = path.find_last_of(L'\\');
    const std::wstring name = path.substr(slash + 1);
    if (name.empty()) return fail(ERROR_INVALID_NAME);
    const std::wstring target = WithTrailingBackslash(folder) + name;
    if (EqualsNoCase(target, path)) return fail(ERROR_ALREADY_EXISTS);  // already there: nothing moves
    if (!Exists(path)) return fail(ERROR_FILE_NOT_FOUND);
    // Never replace: a file of that name in the folder keeps its place, and so does ours.
    if (Exists(target)) return fail(ERROR_FILE_EXISTS);
    // Moving a link would move its target under Wine.
    if (IsLinkedPath(path)) return fail(ERROR_CANT_ACCESS_FILE);
    // The shell takes only the ordinary form, which drops a trailing dot or space and stops
    // at MAX_PATH: such a name would be another file there.
    const wchar_t last = name.back();
    const bool ordinaryForm = last != L'.' && last != L' ' && path.size() < MAX_PATH &&
                              target.size() < MAX_PATH;
    if (method == MoveMethod::ShellThenPlain && ordinaryForm && ShellMove(path, target)) return true;
    if (Exists(target)) return fail(ERROR_FILE_EXISTS);  // the shell may have got part of the way
    if (::MoveFileExW(LongPath(path).c_str(), LongPath(target).c_str(), MOVEFILE_COPY_ALLOWED))
      return IsGone(path) || fail(ERROR_ACCESS_DENIED);
    const DWORD error = ::GetLastError();
    // Across drives the move copies first; one that failed part way (a full disk) leaves a
    // partial copy where nothing was before, which goes while the original is in place.
    if (Exists(path) && Exists(target)) ::DeleteFileW(LongPath(target).c_str());
    return fail(error ? error : ERROR_GEN_FAILURE);
  } catch (...) {
    return fail(ERROR_GEN_FAILURE);
  }
}

std::vector<std::wstring> EmptiedParents(const std::vector<std::wstring>& removed,
                                         const std::vector<std::wstring>& roots,
                                         const std::vector<std::wstring>& protectedFolders) {
  std::vector<std::wstring> out;
  try {
    const TMatch noJunk;
    auto trim = [](std::wstring p) {
      while (!p.empty() && p.back() == L'\\') p.pop_back();
      return p;
    };
    auto parentOf = [](const std::wstring& p) {
      const size_t slash = p.find_last_of(L'\\');
      return slash == std::wstring::npos ? std::wstring() : p.substr(0, slash);
    };
    auto strictlyInsideARoot = [&](const std::wstring& p) {
      const std::wstring lower = ToLower(p) + L"\\";
      for (const std::wstring& root : roots) {
        if (trim(root).empty()) continue;
        const std::wstring r = ToLower(trim(root)) + L"\\";
        if (lower.size() > r.size() && lower.rfind(r, 0) == 0) return true;
      }
      return false;
    };
    // By the lower-case path: the folders of the branch already gone or taken.
    std::set<std::wstring> gone;
    std::vector<std::wstring> known;  // their paths as given, for their parents
    for (const std::wstring& r : removed) {
      known.push_back(trim(r));
      gone.insert(ToLower(known.back()));
    }
    auto holdsOnlyGone = [&](const std::wstring& folder) {
      WIN32_FIND_DATAW fd;
      HANDLE find = ::FindFirstFileW((LongPath(folder) + L"\\*").c_str(), &fd);
      if (find == INVALID_HANDLE_VALUE) return false;
      bool only = true;
      do {
        const std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        only = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
               !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
               gone.count(ToLower(folder + L"\\" + name)) > 0;
      } while (only && ::FindNextFileW(find, &fd));
      ::FindClose(find);
      return only;
    };
    for (size_t next = 0; next < known.size(); ++next) {
      const std::wstring parent = parentOf(known[next]);
      if (parent.empty() || gone.count(ToLower(parent)) || !strictlyInsideARoot(parent)) continue;
      if (ClassifyItem(parent + L"\\", L"", protectedFolders, noJunk) == sfCritical) continue;
      // A sibling still to be taken keeps it for now; the sibling's own turn looks again.
      if (!holdsOnlyGone(parent)) continue;
      gone.insert(ToLower(parent));
      known.push_back(parent);
      out.push_back(parent);
    }
    std::stable_sort(out.begin(), out.end(), [](const std::wstring& a, const std::wstring& b) {
      return std::count(a.begin(), a.end(), L'\\') > std::count(b.begin(), b.end(), L'\\');
    });
  } catch (...) {
    out.clear();  // nothing is offered rather than a wrong folder
  }
  return out;
}

std::vector<std::uintptr_t> CheckedKeys(const CheckedRows& rows) {
  std::vector<std::uintptr_t> keys;
  for (size_t i = 0, n = rows.count(); i < n; ++i)
    if (rows.isChecked(i)) keys.push_back(rows.key(i));
  return keys;
}

size_t ForEachCheckedRow(const CheckedRows& rows,
                         const std::function<bool(size_t index, int percent)>& act,
                         const bool* stop) {
  return ForEachCheckedRow(rows, CheckedKeys(rows), act, stop);
}

size_t ForEachCheckedRow(const CheckedRows& rows, const std::vector<std::uintptr_t>& snapshot,
                         const std::function<bool(size_t index, int percent)>& act,
                         const bool* stop) {
  const size_t total = snapshot.size();

  // Rows keep their order, so a row is found at or after the last place; a list changed
  // behind the walk's back is searched from the start. count() when it is gone.
  size_t cursor = 0;
  auto find = [&](std::uintptr_t key) {
    for (size_t from : {cursor, size_t{0}})
      for (size_t i = from; i < rows.count(); ++i)
        if (rows.key(i) == key) return cursor = i;
    return rows.count();
  };

  size_t done = 0, removed = 0;
  for (const std::uintptr_t key : snapshot) {
    if (stop && *stop) break;
    const size_t index = find(key);
    const int percent = total ? static_cast<int>(done * 100 / total) : 0;
    ++done;
    if (index >= rows.count()) continue;  // it left the list: nothing to act on
    if (!act(index, percent)) continue;
    const size_t now = find(key);
    if (now < rows.count()) {
      const size_t before = rows.count();
      rows.remove(now);
      if (rows.count() < before) ++removed;
    }
  }
  return removed;
}

}  // namespace vtl
