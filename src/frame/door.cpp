#include "frame/door.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <winternl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "frame/appfolder.h"
#include "frame/fsutil.h"
#include "frame/shellutil.h"
#include "frame/strings.h"
#include "frame/trace.h"
#include "frame/win/handles.h"

namespace vtl::door {

// ---------------------------------------------------------------------------------------
// Outcomes

Outcome Outcome::Refused(Refusal r) {
  Outcome o;
  o.refusal = r;
  switch (r) {
    case Refusal::None: o.error = ERROR_SUCCESS; break;
    case Refusal::NotFullPath: o.error = ERROR_INVALID_NAME; break;
    case Refusal::DriveRoot: o.error = kErrorDriveRoot; break;
    case Refusal::Protected: o.error = kErrorProtected; break;
    case Refusal::Link: o.error = ERROR_CANT_ACCESS_FILE; break;
    case Refusal::Missing: o.error = ERROR_FILE_NOT_FOUND; break;
    case Refusal::NotEmpty: o.error = ERROR_DIR_NOT_EMPTY; break;
    case Refusal::Exists: o.error = ERROR_FILE_EXISTS; break;
    case Refusal::CheckFailed: o.error = ERROR_CRC; break;
    case Refusal::SystemError: o.error = ERROR_GEN_FAILURE; break;
    case Refusal::Cancelled: o.error = ERROR_CANCELLED; break;
    case Refusal::BadName: o.error = ERROR_INVALID_NAME; break;
    case Refusal::ProtectedKey: o.error = ERROR_ACCESS_DENIED; break;
    case Refusal::NotSaved: o.error = ERROR_CANNOT_MAKE; break;
    case Refusal::NotRecorded: o.error = ERROR_WRITE_FAULT; break;
  }
  return o;
}

Outcome Outcome::System(DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Refused(Refusal::Missing);
  if (error == ERROR_DIR_NOT_EMPTY) return Refused(Refusal::NotEmpty);
  Outcome o;
  o.refusal = Refusal::SystemError;
  o.error = error ? error : ERROR_GEN_FAILURE;
  return o;
}

DWORD Outcome::Code() const { return Done() ? ERROR_SUCCESS : (error ? error : ERROR_GEN_FAILURE); }

std::wstring_view ReasonText(Refusal r) {
  switch (r) {
    case Refusal::None: return L"done";
    case Refusal::NotFullPath: return L"not a full path on a drive";
    case Refusal::DriveRoot: return L"a drive's root folder";
    case Refusal::Protected: return L"a protected folder";
    case Refusal::Link: return L"a link (or reached through one)";
    case Refusal::Missing: return L"not found";
    case Refusal::NotEmpty: return L"the folder is not empty";
    case Refusal::Exists: return L"something of that name is already there";
    case Refusal::CheckFailed: return L"the new copy did not pass its check";
    case Refusal::SystemError: return L"the system refused";
    case Refusal::Cancelled: return L"stopped";
    case Refusal::BadName: return L"not a sound registry key or value name";
    case Refusal::ProtectedKey: return L"a hive root or a key the system is built on";
    case Refusal::NotSaved: return L"it could not be saved to a backup first";
    case Refusal::NotRecorded: return L"the change history could not record it first";
  }
  return L"refused";
}

std::wstring Describe(const Outcome& outcome) {
  std::wstring text(ReasonText(outcome.refusal));
  if (outcome.refusal != Refusal::SystemError) return text;
  wchar_t* buf = nullptr;
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, outcome.error, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring message = n && buf ? Trim(std::wstring_view(buf, n)) : std::wstring();
  if (buf) ::LocalFree(buf);
  if (message.empty()) message = L"error " + ToWString(static_cast<long long>(outcome.error));
  return text + L": " + message;
}

std::wstring Place::Ordinary() const { return longPath.rfind(L"\\\\?\\", 0) == 0 ? longPath.substr(4) : longPath; }

namespace {

// ---------------------------------------------------------------------------------------
// Path rules

bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The ordinary form "X:\a\b" of a full path on a drive letter (the root as "X:\"), or why
// there is none. Nothing is looked up: "." and ".." are refused rather than resolved,
// since a link on the way would make the textual answer wrong.
Refusal Lexical(const std::wstring& in, std::wstring& out) {
  std::wstring_view p = in;
  if (p.rfind(L"\\\\?\\", 0) == 0) {
    p.remove_prefix(4);
    // Only "\\?\X:\": not "\\?\UNC\", "\\?\Volume{...}" or "\\?\GLOBALROOT".
    if (p.size() < 3 || !IsLetter(p[0]) || p[1] != L':' || p[2] != L'\\') return Refusal::NotFullPath;
  } else if (p.size() < 3 || !IsLetter(p[0]) || p[1] != L':' || !IsSeparator(p[2])) {
    return Refusal::NotFullPath;  // "", ".", "C:", "C:x", "x\y", "\x", "\\server\share", "\\.\dev"
  }
  out.assign(1, static_cast<wchar_t>(::towupper(p[0])));
  out += L":\\";
  std::wstring component;
  auto flush = [&]() -> bool {
    if (component.empty()) return true;
    if (component == L"." || component == L"..") return false;
    if (out.back() != L'\\') out += L'\\';
    out += component;
    component.clear();
    return true;
  };
  for (size_t i = 3; i < p.size(); ++i) {
    const wchar_t c = p[i];
    if (IsSeparator(c)) {
      if (!flush()) return Refusal::NotFullPath;
      continue;
    }
    // Wildcards, a stream name and characters no file name has.
    if (c < 32 || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' || c == L'|')
      return Refusal::NotFullPath;
    component += c;
  }
  if (!flush()) return Refusal::NotFullPath;
  return Refusal::None;
}

bool IsRoot(const std::wstring& ordinary) { return ordinary.size() == 3; }

std::wstring ParentOf(const std::wstring& ordinary) {
  const size_t slash = ordinary.find_last_of(L'\\');
  if (slash == std::wstring::npos) return {};
  return slash == 2 ? ordinary.substr(0, 3) : ordinary.substr(0, slash);
}

std::wstring NameOf(const std::wstring& ordinary) { return ordinary.substr(ordinary.find_last_of(L'\\') + 1); }

std::wstring LongOf(const std::wstring& ordinary) { return L"\\\\?\\" + ordinary; }

// Short (8.3) names would let "C:\PROGRA~1" pass for another folder than Program Files.
std::wstring WithLongNames(const std::wstring& ordinary) {
  if (ordinary.find(L'~') == std::wstring::npos) return ordinary;
  // The longest part of the path that exists is expanded; the rest is kept as written.
  std::wstring head = ordinary, tail;
  while (head.size() > 3) {
    std::vector<wchar_t> buf(32768);
    const DWORD n = ::GetLongPathNameW(LongOf(head).c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    if (n > 0 && n < buf.size()) {
      std::wstring expanded(buf.data(), n);
      if (expanded.rfind(L"\\\\?\\", 0) == 0) expanded.erase(0, 4);
      return expanded + tail;
    }
    const size_t slash = head.find_last_of(L'\\');
    tail = head.substr(slash) + tail;
    head = slash == 2 ? head.substr(0, 3) : head.substr(0, slash);
  }
  return ordinary;
}

// A path for comparison: lower case, without a trailing backslash.
std::wstring Key(std::wstring path) {
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return ToLower(path);
}

bool IsInside(const std::wstring& keyPath, const std::wstring& keyFolder) {
  return keyPath.size() > keyFolder.size() && keyPath.compare(0, keyFolder.size(), keyFolder) == 0 &&
         keyPath[keyFolder.size()] == L'\\';
}

struct Protection {
  std::vector<std::wstring> itself;  // never removed or emptied; what is inside may go
  std::vector<std::wstring> whole;   // never removed or emptied, nor anything inside
};

// The ordinary form of where a folder really lives, when that differs from its name (the
// program's folder under Wine is often a link into the host's file system).
std::optional<std::wstring> RealLocation(const std::wstring& ordinary) {
  win::FileHandle h(::CreateFileW(LongOf(ordinary).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h) return std::nullopt;
  std::optional<std::wstring> final = FinalPathOf(h.get());
  if (!final || final->rfind(L"\\\\?\\", 0) != 0) return std::nullopt;
  std::wstring out;
  if (Lexical(*final, out) != Refusal::None) return std::nullopt;
  return out;
}

const Protection& Protected() {
  static const Protection p = [] {
    Protection out;
    auto add = [](std::vector<std::wstring>& list, const std::wstring& folder) {
      std::wstring ordinary;
      if (folder.empty() || Lexical(folder, ordinary) != Refusal::None) return;
      list.push_back(Key(ordinary));
      if (auto real = RealLocation(ordinary)) list.push_back(Key(*real));
    };
    add(out.itself, GetWindowsFolder());
    for (int csidl : {CSIDL_SYSTEM, CSIDL_SYSTEMX86, CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_PROFILE})
      add(out.itself, GetSpecialFolder(csidl));
    wchar_t buf[MAX_PATH];
    const DWORD n = ::GetEnvironmentVariableW(L"ProgramW6432", buf, MAX_PATH);
    if (n > 0 && n < MAX_PATH) add(out.itself, buf);
    // The folder that holds every user's profile.
    const std::wstring profile = GetSpecialFolder(CSIDL_PROFILE);
    const size_t slash = profile.find_last_of(L'\\');
    if (slash != std::wstring::npos && slash > 2) add(out.itself, profile.substr(0, slash));
    std::wstring app = AppFolder();
    while (app.size() > 3 && app.back() == L'\\') app.pop_back();
    add(out.whole, app);
    add(out.whole, BackupsFolder());
    return out;
  }();
  return p;
}

// "X:\Vantrel Recycled" of any drive, or something inside it.
bool InRecycleStore(const std::wstring& key) {
  static const std::wstring name = ToLower(kRecycleFolderName);
  if (key.size() < 3 + name.size() || key.compare(3, name.size(), name) != 0) return false;
  return key.size() == 3 + name.size() || key[3 + name.size()] == L'\\';
}

// Protected: the item itself is a protected folder, or it lies inside one kept whole.
bool IsProtected(const std::wstring& ordinary, bool store) {
  const std::wstring key = Key(ordinary);
  const Protection& p = Protected();
  for (const std::wstring& f : p.itself)
    if (key == f) return true;
  for (const std::wstring& f : p.whole)
    if (key == f || IsInside(key, f)) return true;
  if (!store && InRecycleStore(key)) return true;
  return false;
}

Outcome ResolveOrdinary(const std::wstring& path, std::wstring& ordinary, bool store, bool checkProtection = true) {
  const Refusal r = Lexical(path, ordinary);
  if (r != Refusal::None) return Outcome::Refused(r);
  if (IsRoot(ordinary)) return Outcome::Refused(Refusal::DriveRoot);
  ordinary = WithLongNames(ordinary);
  if (checkProtection && IsProtected(ordinary, store)) return Outcome::Refused(Refusal::Protected);
  return Outcome::Ok();
}

// ---------------------------------------------------------------------------------------
// Handles

using NtCreateFileFn = LONG(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                    ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using NtQueryDirectoryFileFn = LONG(NTAPI*)(HANDLE, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK, PVOID, ULONG, int,
                                            BOOLEAN, PUNICODE_STRING, BOOLEAN);
using RtlNtStatusToDosErrorFn = ULONG(NTAPI*)(LONG);

struct Nt {
  NtCreateFileFn create = nullptr;
  NtQueryDirectoryFileFn queryDirectory = nullptr;
  RtlNtStatusToDosErrorFn toDos = nullptr;
};

const Nt& NtApi() {
  static const Nt nt = [] {
    Nt n;
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    n.create = reinterpret_cast<NtCreateFileFn>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtCreateFile")));
    n.queryDirectory = reinterpret_cast<NtQueryDirectoryFileFn>(
        reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtQueryDirectoryFile")));
    n.toDos = reinterpret_cast<RtlNtStatusToDosErrorFn>(
        reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlNtStatusToDosError")));
    return n;
  }();
  return nt;
}

constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ULONG kFileOpenReparsePoint = 0x00200000;  // FILE_OPEN_REPARSE_POINT
constexpr ULONG kFileOpen = 0x00000001;              // FILE_OPEN
constexpr ULONG kFileDirectoryFile = 0x00000001;
constexpr ULONG kFileNonDirectoryFile = 0x00000040;
constexpr ULONG kFileSynchronousIoNonalert = 0x00000020;

enum class Kind { File, Folder, Either };

// Opens an entry of an open folder by its name alone: whatever the folder's path now
// leads to, this is the entry of the folder the caller holds.
win::FileHandle OpenIn(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share, Kind kind,
                       DWORD& error) {
  const Nt& nt = NtApi();
  error = ERROR_SUCCESS;
  if (!nt.create || name.empty() || name.size() > 32767) {
    error = ERROR_INVALID_FUNCTION;
    return {};
  }
  std::wstring copy = name;
  UNICODE_STRING u{static_cast<USHORT>(copy.size() * sizeof(wchar_t)), static_cast<USHORT>(copy.size() * sizeof(wchar_t)),
                   copy.data()};
  OBJECT_ATTRIBUTES attrs{};
  attrs.Length = sizeof attrs;
  attrs.RootDirectory = folder;
  attrs.ObjectName = &u;
  attrs.Attributes = OBJ_CASE_INSENSITIVE;
  IO_STATUS_BLOCK io{};
  HANDLE h = nullptr;
  ULONG options = kFileOpenReparsePoint | kFileSynchronousIoNonalert;
  if (kind == Kind::File) options |= kFileNonDirectoryFile;
  if (kind == Kind::Folder) options |= kFileDirectoryFile;
  const LONG status = nt.create(&h, access | SYNCHRONIZE, &attrs, &io, nullptr, 0, share, kFileOpen, options, nullptr, 0);
  if (status < 0) {
    error = nt.toDos ? nt.toDos(status) : ERROR_GEN_FAILURE;
    return {};
  }
  return win::FileHandle(h);
}

win::FileHandle OpenFolderByPath(const std::wstring& ordinary, DWORD& error) {
  win::FileHandle h(::CreateFileW(LongOf(ordinary).c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                                  kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  error = h ? ERROR_SUCCESS : ::GetLastError();
  return h;
}

// A path compared with where the system says it lives: case does not count, nor a dot or
// space at the end of a name (Wine names such an entry without them).
std::wstring ComparableFinal(const std::wstring& path) {
  std::wstring out;
  std::wstring component;
  auto flush = [&] {
    while (!component.empty() && (component.back() == L'.' || component.back() == L' ')) component.pop_back();
    out += component;
    component.clear();
  };
  for (wchar_t c : path) {
    if (c == L'\\') {
      flush();
      out += c;
    } else {
      component += c;
    }
  }
  flush();
  while (!out.empty() && out.back() == L'\\') out.pop_back();
  return ToLower(out);
}

// Where the root of a drive lives ("\\?\X:\" under Wine; a substituted or network drive
// lives elsewhere). Asked once per drive.
std::optional<std::wstring> DriveFinal(wchar_t letter) {
  static std::mutex lock;
  static std::array<std::optional<std::wstring>, 26> known;
  const int i = ::towupper(letter) - L'A';
  if (i < 0 || i >= 26) return std::nullopt;
  std::lock_guard<std::mutex> guard(lock);
  if (!known[i]) {
    DWORD error = 0;
    win::FileHandle root = OpenFolderByPath(std::wstring(1, static_cast<wchar_t>(L'A' + i)) + L":\\", error);
    if (!root) return std::nullopt;
    std::optional<std::wstring> final = FinalPathOf(root.get());
    if (!final) return std::nullopt;
    while (!final->empty() && final->back() == L'\\') final->pop_back();
    known[i] = std::move(*final);
  }
  return known[i];
}

// A folder opened by its path, and what it is known to be.
struct OpenFolder {
  win::FileHandle handle;
  std::wstring ordinary;
  std::wstring final;  // where it lives, as its entries' locations begin (no trailing backslash)
};

// Opens a folder by its path and makes sure no folder on the way is a link: where it
// lives must be where its drive's root lives plus the path as written.
Outcome OpenCheckedFolder(const std::wstring& ordinary, OpenFolder& out) {
  DWORD error = 0;
  out.handle = OpenFolderByPath(ordinary, error);
  if (!out.handle) return Outcome::System(error);
  out.ordinary = ordinary;
  const std::optional<std::wstring> final = FinalPathOf(out.handle.get());
  const std::optional<std::wstring> root = DriveFinal(ordinary[0]);
  if (!final || !root) return Outcome::Refused(Refusal::Link);  // cannot tell: not acted on
  out.final = *root + (IsRoot(ordinary) ? std::wstring() : ordinary.substr(2));
  if (ComparableFinal(*final) != ComparableFinal(out.final)) return Outcome::Refused(Refusal::Link);
  return Outcome::Ok();
}

bool IsNameSurrogate(HANDLE h) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) return false;
  return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         (tag.ReparseTag == 0 || IsReparseTagNameSurrogate(tag.ReparseTag));
}

struct FileId {
  DWORD volume = 0, high = 0, low = 0;
  bool operator==(const FileId&) const = default;
};

std::optional<FileId> IdOf(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) return std::nullopt;
  return FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// The open entry is what its folder lists under its name, and not a link to something
// else: a Windows link is a reparse point; under Wine a Unix link opens as its target,
// which lives somewhere else.
bool IsOwnEntry(const OpenFolder& folder, const std::wstring& name, HANDLE h) {
  if (IsNameSurrogate(h)) return false;
  const std::optional<std::wstring> final = FinalPathOf(h);
  if (!final) return false;
  const std::wstring expected = folder.final + L'\\' + name;
  if (EqualsNoCase(*final, expected)) return true;
  if (ComparableFinal(*final) != ComparableFinal(expected)) return false;
  // The same but for a dot or a space at the end of a name, which Wine leaves out: this is
  // the entry itself, unless the name without them is another entry that the handle is
  // (a link to its sibling).
  win::FileHandle other(::CreateFileW(final->c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                      nullptr));
  if (!other) return true;
  const std::optional<FileId> mine = IdOf(h), theirs = IdOf(other.get());
  return mine && theirs && !(*mine == *theirs);
}

DWORD AttributesOf(HANDLE h) {
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) return INVALID_FILE_ATTRIBUTES;
  return basic.FileAttributes;
}

bool SetAttributes(HANDLE h, DWORD attributes) {
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
  return ::SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic) != 0;
}

// Marks the open entry for deletion; it goes when the handle closes.
Outcome DeleteOpen(HANDLE h, bool clearReadOnly) {
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  if (clearReadOnly) {
    attributes = AttributesOf(h);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      SetAttributes(h, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    else
      attributes = INVALID_FILE_ATTRIBUTES;  // nothing to put back
  }
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (::SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition)) return Outcome::Ok();
  const DWORD error = ::GetLastError();
  if (attributes != INVALID_FILE_ATTRIBUTES) SetAttributes(h, attributes);
  return Outcome::System(error);
}

// Some hosts answer a delete they did not do with success: only absence counts.
Outcome Verified(Outcome o, const std::wstring& ordinary) {
  if (o && !IsGone(LongOf(ordinary))) return Outcome::System(ERROR_ACCESS_DENIED);
  return o;
}

struct OpenItem {
  OpenFolder parent;
  win::FileHandle item;
};

// Opens the item of a resolved path for an action, inside its checked folder.
Outcome OpenChecked(const std::wstring& ordinary, ACCESS_MASK access, ULONG share, Kind kind, OpenItem& out) {
  if (Outcome o = OpenCheckedFolder(ParentOf(ordinary), out.parent); !o) return o;
  DWORD error = 0;
  const std::wstring name = NameOf(ordinary);
  out.item = OpenIn(out.parent.handle.get(), name, access, share, kind, error);
  if (!out.item) {
    // A folder asked for as a file (or the other way round) is not what was asked for.
    if (kind != Kind::Either && (error == ERROR_ACCESS_DENIED || error == ERROR_DIRECTORY)) {
      const DWORD a = ::GetFileAttributesW(LongOf(ordinary).c_str());
      if (a != INVALID_FILE_ATTRIBUTES && ((a & FILE_ATTRIBUTE_DIRECTORY) != 0) != (kind == Kind::Folder))
        return Outcome::Refused(Refusal::Missing);
    }
    return Outcome::System(error);
  }
  if (!IsOwnEntry(out.parent, name, out.item.get())) return Outcome::Refused(Refusal::Link);
  return Outcome::Ok();
}

Outcome RemoveFileChecked(const std::wstring& ordinary, const FileOptions& options) {
  OpenItem open;
  if (Outcome o = OpenChecked(ordinary, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll, Kind::File,
                              open);
      !o)
    return o;
  if (options.overwrite) {
    // A read-only file opens for writing only once the attribute is gone; the writer is
    // opened in the same checked folder and checked again, and no other program may have
    // the file open meanwhile.
    const DWORD attributes = AttributesOf(open.item.get());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      SetAttributes(open.item.get(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    DWORD error = 0;
    const std::wstring name = NameOf(ordinary);
    win::FileHandle writer =
        OpenIn(open.parent.handle.get(), name, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_DELETE, Kind::File, error);
    Outcome o = !writer ? Outcome::System(error)
                : !IsOwnEntry(open.parent, name, writer.get()) ? Outcome::Refused(Refusal::Link)
                                                                : options.overwrite(writer.get());
    writer.reset();
    if (!o) {
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetAttributes(open.item.get(), attributes);
      return o;
    }
  }
  Outcome o = DeleteOpen(open.item.get(), options.clearReadOnly);
  open.item.reset();
  return Verified(o, ordinary);
}

// ---------------------------------------------------------------------------------------
// Emptying

struct Entry {
  std::wstring name;
  DWORD attributes = 0;
  std::uint64_t size = 0;
};

// Lists an open folder completely before anything in it changes.
bool ListOpen(HANDLE folder, std::vector<Entry>& entries) {
  const Nt& nt = NtApi();
  if (!nt.queryDirectory) return false;
  // FILE_FULL_DIR_INFORMATION
  struct FullDirInfo {
    ULONG NextEntryOffset;
    ULONG FileIndex;
    LARGE_INTEGER CreationTime, LastAccessTime, LastWriteTime, ChangeTime, EndOfFile, AllocationSize;
    ULONG FileAttributes;
    ULONG FileNameLength;
    ULONG EaSize;
    WCHAR FileName[1];
  };
  constexpr int kFileFullDirectoryInformation = 2;
  constexpr LONG kNoMoreFiles = static_cast<LONG>(0x80000006);
  std::vector<unsigned char> buf(64 * 1024);
  bool restart = TRUE;
  for (;;) {
    IO_STATUS_BLOCK io{};
    const LONG status = nt.queryDirectory(folder, nullptr, nullptr, nullptr, &io, buf.data(),
                                          static_cast<ULONG>(buf.size()), kFileFullDirectoryInformation, FALSE,
                                          nullptr, restart);
    restart = FALSE;
    if (status == kNoMoreFiles) return true;
    if (status < 0) return false;
    size_t offset = 0;
    for (;;) {
      const auto* info = reinterpret_cast<const FullDirInfo*>(buf.data() + offset);
      std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..")
        entries.push_back({std::move(name), info->FileAttributes, static_cast<std::uint64_t>(info->EndOfFile.QuadPart)});
      if (info->NextEntryOffset == 0) break;
      offset += info->NextEntryOffset;
    }
  }
}

void EmptyOpen(const OpenFolder& folder, const EmptyOptions& options, const WorkControl& work, EmptyResult& result) {
  std::vector<Entry> entries;
  if (!ListOpen(folder.handle.get(), entries)) {
    result.left.push_back({folder.ordinary, Outcome::System(ERROR_ACCESS_DENIED)});
    return;
  }
  for (const Entry& e : entries) {
    work.Pump();
    if (work.Stopped()) {
      result.outcome = Outcome::Refused(Refusal::Cancelled);
      return;
    }
    const std::wstring path = folder.ordinary.back() == L'\\' ? folder.ordinary + e.name
                                                                : folder.ordinary + L'\\' + e.name;
    const bool isFolder = (e.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!isFolder) ++result.files;
    auto leave = [&](Outcome o) { result.left.push_back({path, o}); };
    if (IsProtected(path, false)) {
      leave(Outcome::Refused(Refusal::Protected));
      continue;
    }
    DWORD error = 0;
    const ACCESS_MASK access = isFolder ? DELETE | FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY | FILE_TRAVERSE
                                        : DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
    win::FileHandle h = OpenIn(folder.handle.get(), e.name, access, kShareAll, isFolder ? Kind::Folder : Kind::File, error);
    if (!h) {
      leave(Outcome::System(error));
      continue;
    }
    if (!IsOwnEntry(folder, e.name, h.get())) {
      leave(Outcome::Refused(Refusal::Link));
      continue;
    }
    if (isFolder) {
      OpenFolder sub;
      sub.ordinary = path;
      sub.final = folder.final + L'\\' + e.name;
      sub.handle = std::move(h);
      EmptyOpen(sub, options, work, result);
      if (result.outcome.refusal == Refusal::Cancelled) return;
      if (options.keepFolders) continue;
      // Only a folder that is empty by now goes; one that keeps something stays quietly,
      // its remaining entries are listed already.
      FILE_DISPOSITION_INFO disposition{TRUE};
      ::SetFileInformationByHandle(sub.handle.get(), FileDispositionInfo, &disposition, sizeof disposition);
      continue;
    }
    Outcome o = DeleteOpen(h.get(), options.clearReadOnly);
    h.reset();
    o = Verified(o, path);
    if (o) {
      ++result.removed;
      result.bytes += e.size;
      if (options.onRemoved) options.onRemoved(path);
    } else {
      leave(o);
    }
  }
}

win::FileHandle CreateNew(const std::wstring& ordinary) {
  return win::FileHandle(::CreateFileW(LongOf(ordinary).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Renames the open item to a full path: exactly this object goes there. (A name relative to
// an open folder would be better still, but Wine refuses it.)
Outcome RenameOpen(HANDLE item, const std::wstring& toOrdinary, bool replace) {
  const std::wstring name = L"\\??\\" + toOrdinary;
  std::vector<unsigned char> buf(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buf.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.data(), name.size() * sizeof(wchar_t));
  if (::SetFileInformationByHandle(item, FileRenameInfo, info, static_cast<DWORD>(buf.size()))) return Outcome::Ok();
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return Outcome::Refused(Refusal::Exists);
  return Outcome::System(error);
}

// The content of an open file copied into a new file (a move across drives): flushed,
// with the original's times and attributes.
Outcome CopyOpen(HANDLE from, const std::wstring& toOrdinary) {
  win::FileHandle to = CreateNew(toOrdinary);
  if (!to) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return Outcome::Refused(Refusal::Exists);
    return Outcome::System(error);
  }
  auto fail = [&](DWORD error) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    ::SetFileInformationByHandle(to.get(), FileDispositionInfo, &disposition, sizeof disposition);
    return Outcome::System(error);
  };
  LARGE_INTEGER zero{};
  if (!::SetFilePointerEx(from, zero, nullptr, FILE_BEGIN)) return fail(::GetLastError());
  std::vector<char> buf(1 << 20);
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(from, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr)) return fail(::GetLastError());
    if (got == 0) break;
    DWORD wrote = 0;
    if (!::WriteFile(to.get(), buf.data(), got, &wrote, nullptr) || wrote != got) return fail(::GetLastError());
  }
  FILE_BASIC_INFO basic{};
  if (::GetFileInformationByHandleEx(from, FileBasicInfo, &basic, sizeof basic)) {
    basic.ChangeTime.QuadPart = 0;
    ::SetFileInformationByHandle(to.get(), FileBasicInfo, &basic, sizeof basic);
  }
  if (!::FlushFileBuffers(to.get())) return fail(::GetLastError());
  return Outcome::Ok();
}

// The shell's move of a checked file (the caller has let its own handle go: the shell
// opens the file by its ordinary path). Names that path cannot reach (a dot or space at
// the end, beyond MAX_PATH) are left to the plain move.
bool ShellMove(const std::wstring& from, const std::wstring& to) {
  const wchar_t last = from.back();
  if (last == L'.' || last == L' ' || from.size() >= MAX_PATH || to.size() >= MAX_PATH) return false;
  // Both lists end with two zeros.
  std::wstring src = from + L'\0';
  std::wstring dst = to + L'\0';
  SHFILEOPSTRUCTW op{};
  op.hwnd = nullptr;
  op.wFunc = FO_MOVE;
  op.pFrom = src.c_str();
  op.pTo = dst.c_str();
  op.fFlags = 0;
  const bool ok = ::SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
  // The shell's answer alone is not proof: the file must have left its place.
  return ok && IsGone(LongOf(from)) && !IsGone(LongOf(to));
}

// A step that threw (out of memory, as a rule) answers as a system failure, which its
// caller reports like any other refusal; the words go to the trace.
Outcome Absorbed(std::wstring_view step, const std::wstring& path) {
  TraceCaught(step, path);
  return Outcome::System(ERROR_GEN_FAILURE);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The door

Outcome Resolve(const std::wstring& path, Place& place, bool store) {
  std::wstring ordinary;
  Outcome o = ResolveOrdinary(path, ordinary, store);
  if (o) place.longPath = LongOf(ordinary);
  return o;
}

Outcome FullPath(const std::wstring& path, std::wstring& ordinary) {
  const Refusal r = Lexical(path, ordinary);
  return r == Refusal::None ? Outcome::Ok() : Outcome::Refused(r);
}

Outcome RemoveFile(const std::wstring& path, FileOptions options) {
  try {
    std::wstring ordinary;
    if (Outcome o = ResolveOrdinary(path, ordinary, options.store); !o) return o;
    return RemoveFileChecked(ordinary, options);
  } catch (...) {
    return Absorbed(L"door: RemoveFile", path);
  }
}

Outcome RemoveEmptyFolder(const std::wstring& path) {
  try {
    std::wstring ordinary;
    if (Outcome o = ResolveOrdinary(path, ordinary, false); !o) return o;
    OpenItem open;
    if (Outcome o = OpenChecked(ordinary, DELETE | FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY, kShareAll, Kind::Folder,
                                open);
        !o)
      return o;
    Outcome o = DeleteOpen(open.item.get(), false);
    open.item.reset();
    return Verified(o, ordinary);
  } catch (...) {
    return Absorbed(L"door: RemoveEmptyFolder", path);
  }
}

EmptyResult EmptyFolder(const std::wstring& folder, const EmptyOptions& options, const WorkControl& work) {
  EmptyResult result;
  try {
    std::wstring ordinary;
    if (Outcome o = ResolveOrdinary(folder, ordinary, false); !o) {
      result.outcome = o;
      return result;
    }
    OpenItem open;
    ACCESS_MASK access = FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY | FILE_TRAVERSE;
    if (options.removeFolder) access |= DELETE;
    if (Outcome o = OpenChecked(ordinary, access, kShareAll, Kind::Folder, open); !o) {
      result.outcome = o;
      return result;
    }
    OpenFolder self;
    self.ordinary = ordinary;
    self.final = open.parent.final + L'\\' + NameOf(ordinary);
    self.handle = std::move(open.item);
    EmptyOpen(self, options, work, result);
    if (result.outcome.refusal == Refusal::Cancelled) return result;
    if (options.removeFolder) {
      Outcome o = DeleteOpen(self.handle.get(), false);
      self.handle.reset();
      result.outcome = Verified(o, ordinary);
    }
  } catch (...) {
    result.outcome = Absorbed(L"door: EmptyFolder", folder);
  }
  return result;
}

Outcome Move(const std::wstring& from, const std::wstring& to, const MoveOptions& options) {
  try {
    std::wstring source, target;
    if (Outcome o = ResolveOrdinary(from, source, options.store); !o) return o;
    // The destination must not lie in a folder kept whole (the recycle store only for its
    // keeper), and replaces nothing unless asked.
    if (Outcome o = ResolveOrdinary(to, target, options.store); !o) return o;
    if (EqualsNoCase(source, target)) return Outcome::Refused(Refusal::Exists);
    OpenFolder destination;
    if (Outcome o = OpenCheckedFolder(ParentOf(target), destination); !o) return o;
    const ACCESS_MASK access = DELETE | FILE_READ_ATTRIBUTES | (options.copyAllowed ? GENERIC_READ : 0);
    OpenItem open;
    if (Outcome o = OpenChecked(source, access, kShareAll, Kind::File, open); !o) return o;
    if (!options.replaceExisting && !IsGone(LongOf(target))) return Outcome::Refused(Refusal::Exists);
    if (options.viaShell) {
      open.item.reset();
      if (ShellMove(source, target)) return Outcome::Ok();
      // The shell may have got part of the way, or the file may have changed meanwhile:
      // the plain move starts from the checks again.
      if (!options.replaceExisting && !IsGone(LongOf(target))) return Outcome::Refused(Refusal::Exists);
      open = OpenItem{};
      if (Outcome o = OpenChecked(source, access, kShareAll, Kind::File, open); !o) return o;
    }
    Outcome moved = RenameOpen(open.item.get(), target, options.replaceExisting);
    if (!moved && moved.error == ERROR_NOT_SAME_DEVICE && options.copyAllowed) {
      moved = CopyOpen(open.item.get(), target);
      if (!moved) return moved;
      if (Outcome gone = DeleteOpen(open.item.get(), true); !gone) {
        // The original stays: the copy must not stay beside it as a second one.
        RemoveOwnFile(LongOf(target));
        return gone;
      }
    }
    if (!moved) return moved;
    open.item.reset();
    if (!IsGone(LongOf(source))) return Outcome::System(ERROR_ACCESS_DENIED);
    return Outcome::Ok();
  } catch (...) {
    return Absorbed(L"door: Move", from);
  }
}

namespace {

// The target's rules, shared by SwapIn and its question asked beforehand: an entry that
// is no link and no folder, or none yet. The target's folder stays open in `folder`.
Outcome CheckTarget(const std::wstring& ordinary, OpenFolder& folder, bool refuseReadOnly) {
  if (Outcome o = OpenCheckedFolder(ParentOf(ordinary), folder); !o) return o;
  DWORD error = 0;
  const std::wstring name = NameOf(ordinary);
  win::FileHandle old = OpenIn(folder.handle.get(), name, FILE_READ_ATTRIBUTES, kShareAll, Kind::Either, error);
  if (!old)
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Outcome::Ok() : Outcome::System(error);
  if (!IsOwnEntry(folder, name, old.get())) return Outcome::Refused(Refusal::Link);
  const DWORD a = AttributesOf(old.get());
  if (a == INVALID_FILE_ATTRIBUTES) return Outcome::Ok();
  if (a & FILE_ATTRIBUTE_DIRECTORY) return Outcome::Refused(Refusal::Exists);
  // Windows refuses to replace a read-only file, and so does the door (Wine would not):
  // whoever means to replace one clears the attribute first.
  if (refuseReadOnly && (a & FILE_ATTRIBUTE_READONLY)) return Outcome::System(ERROR_ACCESS_DENIED);
  return Outcome::Ok();
}

}  // namespace

Outcome SwapIn(const std::wstring& temp, const std::wstring& target,
               const std::function<bool(const std::wstring& temp)>& check) {
  try {
    std::wstring tempOrdinary, targetOrdinary;
    auto dropped = [&](Outcome o) {
      RemoveOwnFile(temp);
      return o;
    };
    if (Outcome o = ResolveOrdinary(target, targetOrdinary, false); !o) return dropped(o);
    if (Lexical(temp, tempOrdinary) != Refusal::None || !EqualsNoCase(ParentOf(tempOrdinary), ParentOf(targetOrdinary)))
      return dropped(Outcome::Refused(Refusal::NotFullPath));
    OpenFolder folder;
    if (Outcome o = CheckTarget(targetOrdinary, folder, true); !o) return dropped(o);
    if (check && !check(temp)) return dropped(Outcome::Refused(Refusal::CheckFailed));
    DWORD error = 0;
    win::FileHandle fresh = OpenIn(folder.handle.get(), NameOf(tempOrdinary), DELETE | FILE_READ_ATTRIBUTES, kShareAll,
                                   Kind::File, error);
    if (!fresh) return dropped(Outcome::System(error));
    Outcome o = RenameOpen(fresh.get(), targetOrdinary, true);
    fresh.reset();
    return o ? o : dropped(o);
  } catch (...) {
    RemoveOwnFile(temp);
    return Absorbed(L"door: SwapIn", target);
  }
}

Outcome CheckSwapTarget(const std::wstring& target) {
  try {
    std::wstring ordinary;
    if (Outcome o = ResolveOrdinary(target, ordinary, false); !o) return o;
    OpenFolder folder;
    // A read-only file is no refusal here: the caller that asks clears it before the swap.
    return CheckTarget(ordinary, folder, false);
  } catch (...) {
    return Absorbed(L"door: CheckSwapTarget", target);
  }
}

Outcome CheckFolder(const std::wstring& folder) {
  try {
    std::wstring ordinary;
    if (Lexical(folder, ordinary) != Refusal::None) return Outcome::Refused(Refusal::NotFullPath);
    OpenFolder open;
    return OpenCheckedFolder(WithLongNames(ordinary), open);
  } catch (...) {
    return Absorbed(L"door: CheckFolder", folder);
  }
}

std::wstring TempBeside(const std::wstring& target) {
  for (unsigned n = 1;; ++n) {
    std::wstring name = target + L".~vtl" + std::to_wstring(n) + L".tmp";
    if (IsGone(LongPath(name)) || n > 100000) return name;
  }
}

bool InOwnFolders(const std::wstring& path) {
  std::wstring ordinary;
  if (Lexical(path, ordinary) != Refusal::None) return false;
  const std::wstring key = Key(WithLongNames(ordinary));
  for (const std::wstring& f : Protected().whole)
    if (key == f || IsInside(key, f)) return true;
  return false;
}

Outcome RemoveOwnFile(const std::wstring& path) {
  std::wstring ordinary;
  if (Outcome o = ResolveOrdinary(path, ordinary, true, false); !o) return o;
  const std::wstring longPath = LongOf(ordinary);
  const DWORD a = ::GetFileAttributesW(longPath.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return Outcome::Ok();
  if (a & FILE_ATTRIBUTE_DIRECTORY) return Outcome::Refused(Refusal::Missing);
  if (a & FILE_ATTRIBUTE_READONLY) ::SetFileAttributesW(longPath.c_str(), a & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  if (::DeleteFileW(longPath.c_str()) || IsGone(longPath)) return Outcome::Ok();
  return Outcome::System(::GetLastError());
}

Outcome MoveOwnFile(const std::wstring& from, const std::wstring& to, bool replaceExisting) {
  std::wstring source, target;
  if (Outcome o = ResolveOrdinary(from, source, true, false); !o) return o;
  if (Outcome o = ResolveOrdinary(to, target, true, false); !o) return o;
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0);
  if (::MoveFileExW(LongOf(source).c_str(), LongOf(target).c_str(), flags)) return Outcome::Ok();
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return Outcome::Refused(Refusal::Exists);
  return Outcome::System(error);
}

}  // namespace vtl::door
