#include "cleanup/disposal.h"

#include <windows.h>
#include <shellapi.h>
#include <winternl.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "cleanup/recovery.h"
#include "frame/classify.h"

#include "frame/door.h"
#include "frame/fsutil.h"
#include "frame/shred.h"
#include "frame/strings.h"
#include "frame/trace.h"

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

enum class Reserve { Made, Taken, Failed };

// Makes an empty file of exactly this name in the store, for the stored file to be renamed
// over. Under Wine, a name that is not in a folder makes the system read the whole folder
// to look for it in another case: with tens of thousands of stored files that look costs
// more than the move. A rename onto a name that is there finds it at once, so each file
// pays for one look (the creation's, whatever case flags it is given) instead of the
// rename's; secure deletion under Wine therefore still slows as the store grows.
Reserve ReserveStoreName(const std::wstring& target) {
  using NtCreateFileFn = LONG(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                      ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
  static const auto create = reinterpret_cast<NtCreateFileFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtCreateFile")));
  constexpr LONG kNameCollision = static_cast<LONG>(0xC0000035);
  const std::wstring longTarget = LongPath(target);
  if (!create || longTarget.rfind(L"\\\\?\\", 0) != 0) return Reserve::Failed;
  std::wstring ntName = L"\\??\\" + longTarget.substr(4);
  UNICODE_STRING name{static_cast<USHORT>(ntName.size() * sizeof(wchar_t)),
                      static_cast<USHORT>(ntName.size() * sizeof(wchar_t)), ntName.data()};
  OBJECT_ATTRIBUTES attrs{};
  attrs.Length = sizeof attrs;
  attrs.ObjectName = &name;
  attrs.Attributes = 0;  // case-sensitive: the digit names have no other spelling
  IO_STATUS_BLOCK io{};
  HANDLE h = nullptr;
  const LONG status = create(&h, FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attrs, &io, nullptr, FILE_ATTRIBUTE_NORMAL, 0,
                             FILE_CREATE, FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (status == kNameCollision) return Reserve::Taken;
  if (status < 0) return Reserve::Failed;
  ::CloseHandle(h);
  return Reserve::Made;
}

// Takes back a reservation that no file was moved onto: only while it is still empty.
void DropReservation(const std::wstring& target) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (::GetFileAttributesExW(LongPath(target).c_str(), GetFileExInfoStandard, &data) &&
      !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && data.nFileSizeHigh == 0 && data.nFileSizeLow == 0)
    door::RemoveOwnFile(target);
}

// How many files a secure deletion of many writes to the table in one change before it
// moves them: a change is one write to disk, which cost more than the move of a file.
constexpr size_t kSecureGroup = 128;

// What the secure deletions of one call share: the stores known to exist, and by store and
// moment the next "_n" suffix to try (the files of one group often share a moment).
struct StoreNames {
  std::set<std::wstring> made;
  std::map<std::wstring, int> next;
};

// A file of a group on its way into the store.
struct StoreMove {
  size_t index;         // into the caller's outcomes
  std::wstring path;
  std::wstring target;  // store + name
  bool reserved;        // an empty file of that name was made for it
  Record record;
  long long rowId = 0;
};

// Deletes records in one change of the table, or one by one when it cannot start one.
void DeleteRecords(Table& recoveryFiles, const std::vector<long long>& rowIds) {
  if (rowIds.empty()) return;
  const auto deleteAll = [&] {
    for (long long id : rowIds) recoveryFiles.Delete(id);
    return true;
  };
  if (!recoveryFiles.InOneChange(deleteAll)) deleteAll();
}

// Secure deletes a group of plain files: each gets its name in the store, the records of
// all go into the table in one change, then the files follow. The record goes in before
// its file: a file in the store without its record could never be found again, while a
// record whose move failed is simply taken back (and one a kill left behind still names
// the empty reserved file while its file is in place, which the store's check drops).
// Sets outcomes[index] (0: stored); returns the files to try again under the next name.
std::vector<std::pair<size_t, std::wstring>> SecureDeleteGroup(
    const std::vector<std::pair<size_t, std::wstring>>& group, Table& recoveryFiles, const DisposalEnv& env,
    StoreNames& names, std::vector<DWORD>& outcomes) {
  std::vector<StoreMove> moves;
  for (const auto& [index, path] : group) {
    const std::wstring store = RecycleStoreFor(path);
    const std::wstring storeKey = ToLower(store);
    if (!names.made.count(storeKey)) {
      if (store.empty() || !CreateFolderPath(store)) {
        outcomes[index] = ERROR_PATH_NOT_FOUND;
        continue;
      }
      names.made.insert(storeKey);
    }
    const SYSTEMTIME now = Now(env);
    const std::wstring digits = DateTimeDigits(now);
    int& n = names.next[storeKey + digits];
    Reserve reserved = Reserve::Taken;
    std::wstring name;
    for (; n < kMaxStoreNames && reserved == Reserve::Taken; ++n) {
      name = n == 0 ? digits : digits + L"_" + std::to_wstring(n);
      reserved = ReserveStoreName(store + name);
    }
    if (reserved == Reserve::Taken) {
      outcomes[index] = ERROR_FILE_EXISTS;
      continue;
    }
    Record r;
    r.SetDateTime(L"Date", now).Set(L"OriginalFileName", path).Set(L"NewLocation", store).Set(L"NewFileName", name);
    moves.push_back({index, path, store + name, reserved == Reserve::Made, std::move(r)});
  }
  if (moves.empty()) return {};

  // The journal's records go first: a file whose deletion cannot be recorded stays.
  std::vector<journal::Pending> records;
  if (env.journal) {
    RegisterRecycleJournal();
    std::vector<journal::Change> changes;
    for (const StoreMove& m : moves) {
      journal::Change c;
      c.part = env.journalPart;
      c.kind = journal::ChangeKind::SecureDeleted;
      c.line = L"Securely deleted " + m.path;
      c.items.push_back(RecycledFileItem(m.path, m.target));
      c.recycled = m.target;
      changes.push_back(std::move(c));
    }
    std::optional<std::vector<journal::Pending>> written = env.journal->PrepareMany(std::move(changes));
    if (!written) {
      for (const StoreMove& m : moves) {
        if (m.reserved) DropReservation(m.target);
        outcomes[m.index] = ERROR_WRITE_FAULT;
      }
      return {};
    }
    records = std::move(*written);
  }
  // Records of files that stayed where they were are dropped by what the disk shows.
  struct FinishRecords {
    const DisposalEnv& env;
    std::vector<journal::Pending>& records;
    ~FinishRecords() {
      if (env.journal && !records.empty()) env.journal->FinishMany(records);
    }
  } finish{env, records};

  const bool written = recoveryFiles.InOneChange([&] {
    for (StoreMove& m : moves) {
      const std::optional<long long> rowId = recoveryFiles.Append(m.record);
      if (!rowId) return false;
      m.rowId = *rowId;
    }
    return true;
  });
  if (!written) {
    // A table that refuses the records leaves every file where it was.
    for (const StoreMove& m : moves) {
      if (m.reserved) DropReservation(m.target);
      outcomes[m.index] = ERROR_WRITE_FAULT;
    }
    return {};
  }

  std::vector<long long> dropRecords;
  std::vector<std::wstring> dropNames;
  std::vector<std::pair<size_t, std::wstring>> again;
  for (const StoreMove& m : moves) {
    // Stopped: the files not moved yet stay, and their records go.
    if (env.work.Stopped()) {
      dropRecords.push_back(m.rowId);
      if (m.reserved) dropNames.push_back(m.target);
      outcomes[m.index] = ERROR_CANCELLED;
      continue;
    }
    // A rename only: the store is on the file's own drive, and a copy would leave the
    // file's content behind if the delete after it failed. It replaces nothing but the
    // empty file reserved for it; without a reservation (a system that cannot make one)
    // the rename itself refuses a taken name.
    door::MoveOptions how;
    how.replaceExisting = m.reserved;
    how.store = true;
    const door::Outcome moved = door::Move(m.path, m.target, how);
    if (moved) {
      outcomes[m.index] = 0;
      continue;
    }
    // The host may also have kept the file where it was: the record must not claim it is
    // stored.
    const DWORD error = moved.refusal == door::Refusal::Exists ? ERROR_FILE_EXISTS : moved.Code();
    if (moved.refusal == door::Refusal::Link && env.note) env.note(m.path, DisposeNote::LinkLeftAlone);
    dropRecords.push_back(m.rowId);
    if (m.reserved) {
      dropNames.push_back(m.target);
      outcomes[m.index] = error ? error : ERROR_GEN_FAILURE;
    } else if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
      again.emplace_back(m.index, m.path);  // someone took the name between the look and the move
    } else {
      outcomes[m.index] = error ? error : ERROR_GEN_FAILURE;
    }
  }
  DeleteRecords(recoveryFiles, dropRecords);
  for (const std::wstring& target : dropNames) DropReservation(target);
  return again;
}

// Secure deletes the plain files of a group, trying a file whose name was taken under the
// following names.
void SecureDeleteAll(std::vector<std::pair<size_t, std::wstring>> group, Table& recoveryFiles,
                     const DisposalEnv& env, StoreNames& names, std::vector<DWORD>& outcomes) {
  while (!group.empty()) group = SecureDeleteGroup(group, recoveryFiles, env, names, outcomes);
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

// Ends a failed call with its reason: the given code, or what the failing system call left
// (a general failure when it left none).
DisposeResult FailWith(DWORD code = 0) {
  if (!code) code = ::GetLastError();
  return {code ? code : static_cast<DWORD>(ERROR_GEN_FAILURE)};
}

}  // namespace

DisposeResult DisposeFile(const std::wstring& path, bool secure, bool shred, Table& recoveryFiles,
                          const DisposalEnv& env) {
  try {
    // Only what the list names is ever touched: a full path outside the protected folders,
    // nothing relative to the current folder (the door's rules, asked before anything).
    door::Place place;
    if (const door::Outcome o = door::Resolve(path, place); !o) return FailWith(o.Code());
    auto cleaned = [&](long long files, long long bytes) {
      if (env.addCleaned) env.addCleaned(env.category, files, bytes);
    };
    auto note = [&](DisposeNote n) {
      if (env.note) env.note(path, n);
    };
    auto refused = [&](const door::Outcome& o) {
      if (o.refusal == door::Refusal::Link) note(DisposeNote::LinkLeftAlone);
      return FailWith(o.Code());
    };
    const std::wstring& longPath = place.longPath;

    const DWORD attrs = ::GetFileAttributesW(longPath.c_str());
    const DWORD attrsError = ::GetLastError();
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
      // An empty-folder row. Removal fails for a folder that is no longer empty, so a
      // file that arrived since the scan keeps its folder.
      if (const door::Outcome o = door::RemoveEmptyFolder(path); !o) return refused(o);
      if (shred || !secure) cleaned(1, 0);
      return {};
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
      return {};
    }

    if (attrs == INVALID_FILE_ATTRIBUTES) return FailWith(attrsError);
    if (secure) {
      StoreNames names;
      std::vector<DWORD> outcome(1, ERROR_GEN_FAILURE);
      SecureDeleteAll({{0, path}}, recoveryFiles, env, names, outcome);
      return outcome[0] ? FailWith(outcome[0]) : DisposeResult{};
    }

    const auto size = static_cast<long long>(FileSizeOf(longPath));
    // The read-only attribute is left alone: a plain delete does not override it.
    if (const door::Outcome o = door::RemoveFile(path); !o) return refused(o);
    cleaned(1, size);
    return {};
  } catch (...) {
    TraceCaught(L"disposal", path);
    return FailWith(ERROR_GEN_FAILURE);  // the row stays, with its reason
  }
}

std::vector<DWORD> SecureDeleteFiles(const std::vector<std::wstring>& paths, Table& recoveryFiles,
                                     const DisposalEnv& env) {
  std::vector<DWORD> outcomes(paths.size(), ERROR_GEN_FAILURE);
  try {
    StoreNames names;
    std::vector<std::pair<size_t, std::wstring>> group;
    for (size_t i = 0; i < paths.size(); ++i) {
      const std::wstring& path = paths[i];
      if (env.work.Stopped()) {
        outcomes[i] = ERROR_CANCELLED;
        continue;
      }
      door::Place place;
      const DWORD attrs = door::Resolve(path, place) ? ::GetFileAttributesW(place.longPath.c_str())
                                                     : INVALID_FILE_ATTRIBUTES;
      // Anything but a plain file (a folder, a bad, refused or missing path) takes the
      // single way, which says why. A link is found by the move itself.
      if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
        outcomes[i] = DisposeFile(path, true, false, recoveryFiles, env).error;
        continue;
      }
      group.emplace_back(i, path);
      if (group.size() == kSecureGroup) {
        SecureDeleteAll(std::move(group), recoveryFiles, env, names, outcomes);
        group.clear();
        env.work.Pump();
      }
    }
    SecureDeleteAll(std::move(group), recoveryFiles, env, names, outcomes);
  } catch (...) {
    // Every file not reached yet keeps its ERROR_GEN_FAILURE, which its row shows.
    TraceCaught(L"secure deletion");
  }
  return outcomes;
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

DisposeResult MoveFileToFolder(const std::wstring& path, const std::wstring& folder, MoveMethod method) {
  auto fail = [](DWORD code) { return DisposeResult{code}; };
  try {
    if (folder.empty() || HasWildcards(folder) || PathRoot(folder).empty()) return fail(ERROR_INVALID_NAME);
    const size_t slash = path.find_last_of(L'\\');
    const std::wstring name = slash == std::wstring::npos ? std::wstring() : path.substr(slash + 1);
    if (name.empty()) return fail(ERROR_INVALID_NAME);
    const std::wstring target = WithTrailingBackslash(folder) + name;
    if (EqualsNoCase(target, path)) return fail(ERROR_ALREADY_EXISTS);  // already there: nothing moves
    // Never replace: a file of that name in the folder keeps its place, and so does ours.
    door::MoveOptions how;
    how.copyAllowed = true;
    how.viaShell = method == MoveMethod::ShellThenPlain;
    const door::Outcome o = door::Move(path, target, how);
    return o ? DisposeResult{} : fail(o.refusal == door::Refusal::Exists ? ERROR_FILE_EXISTS : o.Code());
  } catch (...) {
    TraceCaught(L"moving to a folder", path);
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
    TraceCaught(L"emptied folders");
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
