#include "frame/fsutil.h"

#include <optional>
#include <vector>

#include "frame/appfolder.h"
#include "frame/strings.h"
#include "frame/win/handles.h"

namespace vtl {

namespace {

bool IsDotEntry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

bool IsFolderEntry(const WIN32_FIND_DATAW& fd) {
  return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}


std::uint64_t EntrySize(const WIN32_FIND_DATAW& fd) {
  return (static_cast<std::uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
}

// The folder without one trailing backslash, as the walkers build "folder\name".
std::wstring WithoutTrailingBackslash(const std::wstring& folder) {
  if (!folder.empty() && folder.back() == L'\\') return folder.substr(0, folder.size() - 1);
  return folder;
}

// Opens an entry for nothing but questions about it: no read or write access, every
// sharing mode, and a folder opens as well as a file.
win::FileHandle OpenForQuery(const std::wstring& longPath) {
  return win::FileHandle(::CreateFileW(longPath.c_str(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace

// GetFinalPathNameByHandleW would do, but Wine's gives up past MAX_PATH.
std::optional<std::wstring> FinalPathOf(HANDLE h) {
  using QueryObjectFn = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  static const auto query = reinterpret_cast<QueryObjectFn>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
  if (!query) return std::nullopt;
  struct Name {
    USHORT length, maximum;
    wchar_t* buffer;
  };
  // Most names fit the small buffer; only a longer one costs the largest a name can need
  // (a duplicate search asks this for every file of its groups).
  constexpr int kObjectNameInformation = 1;
  alignas(Name) unsigned char small[sizeof(Name) + 2048];
  std::vector<unsigned char> large;
  unsigned char* buf = small;
  ULONG got = 0;
  const LONG status = query(h, kObjectNameInformation, small, sizeof small, &got);
  if (status < 0) {
    constexpr LONG kOverflow = static_cast<LONG>(0x80000005), kMismatch = static_cast<LONG>(0xC0000004),
                   kTooSmall = static_cast<LONG>(0xC0000023);
    if (status != kOverflow && status != kMismatch && status != kTooSmall) return std::nullopt;
    large.resize(sizeof(Name) + 65536);
    buf = large.data();
    if (query(h, kObjectNameInformation, buf, static_cast<ULONG>(large.size()), &got) < 0) return std::nullopt;
  }
  const auto* name = reinterpret_cast<const Name*>(buf);
  if (!name->buffer || name->length == 0) return std::nullopt;
  const std::wstring text(name->buffer, name->length / sizeof(wchar_t));
  if (text.rfind(L"\\??\\", 0) == 0) return L"\\\\?\\" + text.substr(4);
  return L"\\\\?\\GLOBALROOT" + text;
}

namespace {

struct FileId {
  DWORD volume = 0;
  DWORD high = 0, low = 0;
  bool operator==(const FileId&) const = default;
};

std::optional<FileId> IdOf(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) return std::nullopt;
  return FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

std::optional<FileId> IdOfPath(const std::wstring& path) {
  win::FileHandle h = OpenForQuery(path);
  if (!h) return std::nullopt;
  return IdOf(h.get());
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The folder part of a path in long form, with its trailing backslash.
std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

}  // namespace

bool IsLinkedHandle(const std::wstring& folderFinal, const std::wstring& longPath, HANDLE h) {
  const std::optional<std::wstring> final = FinalPathOf(h);
  if (!final) return true;  // an entry that cannot say where it lives is not acted on
  const std::wstring name = longPath.substr(longPath.find_last_of(L'\\') + 1);
  const std::wstring folder = WithTrailingBackslash(folderFinal);
  if (EqualsNoCase(*final, folder + name)) return false;
  if (!EqualsNoCase(FolderOf(*final), folder)) return true;  // it leads into another folder
  // Same folder, another name. Wine gives a name ending in a dot or a space back without
  // them, so this can still be the entry itself: it is when that other name is a different
  // file or none at all. A link to a sibling opens as that very sibling.
  const std::optional<FileId> mine = IdOf(h);
  const std::optional<FileId> other = IdOfPath(*final);
  return !other || !mine || *other == *mine;
}

namespace {

// The same, opening the entry: the walkers ask it for every entry of one folder.
bool IsLinkedEntry(const std::wstring& folderFinal, const std::wstring& longPath) {
  win::FileHandle h = OpenForQuery(longPath);
  if (!h) return false;
  return IsLinkedHandle(folderFinal, longPath, h.get());
}

using UnixNameFn = char*(CDECL*)(const wchar_t*);

// Wine's own export: the host's name of a Windows path. Absent on Windows.
UnixNameFn WineUnixName() {
  static const auto fn = reinterpret_cast<UnixNameFn>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  return fn;
}

}  // namespace

std::string UnixNameOf(const std::wstring& path) {
  const UnixNameFn fn = WineUnixName();
  if (!fn) return {};
  char* name = fn(path.c_str());
  if (!name) return {};
  std::string out(name);
  ::HeapFree(::GetProcessHeap(), 0, name);
  return out;
}

std::wstring LongPath(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\", 0) == 0) return path;
  std::wstring rest;
  std::wstring out;
  if (path.size() >= 3 && iswalpha(path[0]) && path[1] == L':' && IsSeparator(path[2])) {
    out = L"\\\\?\\" + path.substr(0, 2);
    rest = path.substr(2);
  } else if (path.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] != L'?' &&
             path[2] != L'.') {
    out = L"\\\\?\\UNC";
    rest = path.substr(1);
  } else {
    return path;
  }
  for (wchar_t c : rest) {
    if (IsSeparator(c)) {
      if (!out.empty() && out.back() == L'\\') continue;
      c = L'\\';
    }
    out += c;
  }
  return out;
}

bool IsGone(const std::wstring& path) {
  if (::GetFileAttributesW(LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

namespace {

// The long form of a path without trailing backslashes, and its folder (empty when the
// path has no folder above it to compare with: a drive root, "\\?\D:", is no entry).
std::pair<std::wstring, std::wstring> EntryAndFolder(const std::wstring& path) {
  std::wstring longPath = LongPath(path);
  while (longPath.size() > 1 && longPath.back() == L'\\') longPath.pop_back();
  std::wstring folder = FolderOf(longPath);
  if (folder.size() == longPath.size() || folder.size() <= 4) folder.clear();
  return {std::move(longPath), std::move(folder)};
}

// Where a folder lives, as the link test of its entries needs it.
LinkedPathTest::Place PlaceOfFolder(const std::wstring& folder) {
  win::FileHandle parent = OpenForQuery(folder);
  if (!parent) return {LinkedPathTest::Place::Unopened, {}};
  std::optional<std::wstring> final = FinalPathOf(parent.get());
  if (!final) return {LinkedPathTest::Place::Unnamed, {}};
  return {LinkedPathTest::Place::Known, std::move(*final)};
}

// open: the entry when the caller has it open already, else null.
bool IsLinkedIn(const LinkedPathTest::Place& place, const std::wstring& longPath, HANDLE open) {
  switch (place.kind) {
    case LinkedPathTest::Place::Unopened: return false;
    case LinkedPathTest::Place::Unnamed: return true;
    case LinkedPathTest::Place::Known: break;
  }
  return open ? IsLinkedHandle(place.final, longPath, open) : IsLinkedEntry(place.final, longPath);
}

}  // namespace

bool IsLinkedPath(const std::wstring& path) {
  const auto [longPath, folder] = EntryAndFolder(path);
  if (folder.empty()) return false;
  return IsLinkedIn(PlaceOfFolder(folder), longPath, nullptr);
}

bool LinkedPathTest::operator()(const std::wstring& path, HANDLE open) {
  const auto [longPath, folder] = EntryAndFolder(path);
  if (folder.empty()) return false;
  const Place* place = nullptr;
  {
    std::lock_guard<std::mutex> hold(lock_);
    const auto it = folders_.find(folder);
    if (it != folders_.end()) place = &it->second;
  }
  if (!place) {
    // Asked outside the lock: the other threads' tests go on meanwhile. Two threads new to
    // one folder both ask; the first answer stays. Entries are never erased, so the
    // address stays valid when the map grows.
    Place asked = PlaceOfFolder(folder);
    std::lock_guard<std::mutex> hold(lock_);
    place = &folders_.emplace(folder, std::move(asked)).first->second;
  }
  return IsLinkedIn(*place, longPath, open);
}

bool IsHostRootDrivePath(const std::wstring& path) {
  // Only the drive itself: a folder inside it is a precise choice.
  if (path.size() < 2 || path.size() > 3 || path[1] != L':' || (path.size() == 3 && path[2] != L'\\')) return false;
  return IsHostRootDrive(path[0]);
}

bool IsHostRootDrive(wchar_t letter) {
  if (!WineUnixName() || !iswalpha(letter)) return false;
  const std::wstring root = std::wstring(1, letter) + L":\\";
  const std::string unixRoot = UnixNameOf(root);
  if (unixRoot.empty()) return false;
  if (unixRoot == "/") return true;
  // The prefix: where C: lives, "<prefix>/dosdevices/c:/". A drive whose folder holds it
  // shows it somewhere below its root; the file identity says whether that is the prefix.
  const std::string c = UnixNameOf(L"C:\\");
  const size_t dosdevices = c.find("/dosdevices/");
  if (dosdevices == std::string::npos || dosdevices == 0) return false;
  std::wstring prefix = Utf8ToWide(c.substr(0, dosdevices));
  for (wchar_t& ch : prefix)
    if (ch == L'/') ch = L'\\';
  const std::optional<FileId> prefixId = IdOfPath(L"\\\\?\\unix" + prefix);
  if (!prefixId) return false;
  // prefix is "\a\b\c": try "X:\a\b\c", "X:\b\c", "X:\c" and "X:\".
  for (size_t at = 0; at != std::wstring::npos; at = prefix.find(L'\\', at + 1)) {
    const std::wstring candidate = LongPath(root + prefix.substr(at + 1));
    if (IdOfPath(candidate) == prefixId) return true;
  }
  return IdOfPath(L"\\\\?\\" + root) == prefixId;
}

std::vector<std::wstring> RecycleStoreFolders() {
  std::vector<std::wstring> out;
  const DWORD drives = ::GetLogicalDrives();
  for (int i = 0; i < 26; ++i)
    if (drives & (1u << i)) out.push_back(RecycleFolder(static_cast<wchar_t>(L'A' + i)));
  return out;
}

std::wstring WithTrailingBackslash(const std::wstring& path) {
  if (path.empty() || path.back() == L'\\') return path;
  return path + L'\\';
}

std::uint64_t FileSizeOf(const std::wstring& path) {
  WIN32_FIND_DATAW fd;
  win::FindHandle find(::FindFirstFileW(path.c_str(), &fd));
  if (!find) return 0;
  return EntrySize(fd);
}

void GetFolderSize(const std::wstring& folder, bool recursive, std::uint64_t& bytes,
                   std::uint64_t& files, const WorkControl& work) {
  const std::wstring base = WithoutTrailingBackslash(folder);
  WIN32_FIND_DATAW fd;
  win::FindHandle find(::FindFirstFileW((base + L"\\*.*").c_str(), &fd));
  if (!find) return;
  do {
    work.Pump();
    if (work.Stopped()) return;
    if (IsDotEntry(fd.cFileName)) continue;
    if (IsFolderEntry(fd)) {
      if (recursive && !IsFolderLink(fd))
        GetFolderSize(base + L'\\' + fd.cFileName, true, bytes, files, work);
    } else {
      // The entry already carries the size a second search for the same name would find.
      bytes += EntrySize(fd);
      files += 1;
    }
  } while (::FindNextFileW(find.get(), &fd));
}

bool ListFolderFiles(const std::wstring& folder, const std::wstring& mask,
                     std::vector<std::wstring>& list) {
  list.clear();
  WIN32_FIND_DATAW fd;
  win::FindHandle find(
      ::FindFirstFileW((WithoutTrailingBackslash(folder) + L'\\' + mask).c_str(), &fd));
  if (find) {
    do {
      list.emplace_back(fd.cFileName);
    } while (::FindNextFileW(find.get(), &fd));
  }
  return !list.empty();
}

bool IsFolderEmpty(const std::wstring& folder) {
  WIN32_FIND_DATAW fd;
  win::FindHandle find(::FindFirstFileW((WithTrailingBackslash(folder) + L"*.*").c_str(), &fd));
  if (!find) return false;
  do {
    if (!IsDotEntry(fd.cFileName)) return false;
  } while (::FindNextFileW(find.get(), &fd));
  return true;
}

void CollectEmptyFolders(const std::wstring& folder, std::vector<std::wstring>& list,
                         const WorkControl& work) {
  const std::wstring base = WithTrailingBackslash(folder);
  WIN32_FIND_DATAW fd;
  win::FindHandle find(::FindFirstFileExW((base + L"*.*").c_str(), FindExInfoStandard, &fd,
                                          FindExSearchLimitToDirectories, nullptr, 0));
  if (!find) return;
  do {
    work.Pump();
    if (work.Stopped()) return;
    // The directory filter is only a hint to the file system: files still come through.
    if (IsDotEntry(fd.cFileName) || !IsFolderEntry(fd)) continue;
    // A link to an empty folder is no empty folder of ours: removing it removes the target.
    if (IsFolderLink(fd)) continue;
    const std::wstring full = base + fd.cFileName;
    if (IsFolderEmpty(full)) {
      list.push_back(full);
    } else {
      CollectEmptyFolders(full, list, work);
      if (work.Stopped()) return;
    }
  } while (::FindNextFileW(find.get(), &fd));
}

std::wstring DateTimeDigits() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return DateTimeDigits(now);
}

std::wstring DateTimeDigits(const SYSTEMTIME& t) {
  return std::to_wstring(t.wYear) + std::to_wstring(t.wMonth) + std::to_wstring(t.wDay) +
         std::to_wstring(t.wHour) + std::to_wstring(t.wMinute) + std::to_wstring(t.wSecond) +
         std::to_wstring(t.wMilliseconds);
}

// A junction or directory symbolic link names another folder. Walking into it would
// count, or delete, files that live elsewhere and can loop for ever. A folder marked as a
// reparse point without a tag is how Wine shows a Unix symbolic link: the same applies.
bool IsFolderLink(const WIN32_FIND_DATAW& fd) {
  if (!IsFolderEntry(fd) || (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  return fd.dwReserved0 == 0 || IsReparseTagNameSurrogate(fd.dwReserved0);
}

}  // namespace vtl
