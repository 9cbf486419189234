#include "backup/restore.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <vector>

#include <unzip.h>
#include <iowin32.h>  // after unzip.h, which it needs

#include "backup/archive.h"
#include "backup/archive_read.h"
#include "backup/member_stream.h"
#include "frame/door.h"
#include "frame/fsutil.h"
#include "frame/strings.h"
#include "frame/trace.h"
#include "frame/win/handles.h"

namespace vtl {
namespace {

constexpr unsigned long kUtf8NameFlag = 0x800;
constexpr unsigned kOemUs = 437;
constexpr size_t kListLimit = 64u << 20;

std::wstring NameKey(std::wstring name) {
  std::replace(name.begin(), name.end(), L'\\', L'/');
  while (!name.empty() && name.back() == L'/') name.pop_back();
  return ToLower(name);
}

bool IsDeviceName(std::wstring part) {
  size_t dot = part.find(L'.');
  if (dot != std::wstring::npos) part.erase(dot);
  while (!part.empty() && part.back() == L' ') part.pop_back();
  std::wstring u = ToLower(part);
  if (u == L"con" || u == L"prn" || u == L"aux" || u == L"nul" || u == L"conin$" || u == L"conout$") return true;
  return u.size() == 4 && (u.starts_with(L"com") || u.starts_with(L"lpt")) && u[3] >= L'1' && u[3] <= L'9';
}

struct Member {
  unz64_file_pos pos{};
  bool folder = false;
  bool encrypted = false;
  uint64_t size = 0;
  tm_unz date{};
  DWORD attrs = 0;  // the DOS attributes the archive recorded (read-only, hidden, ...)
};

struct UnzCloser {
  unzFile f;
  ~UnzCloser() { if (f) unzClose(f); }
};

// Why the door would not let a file be put somewhere, in the restore's terms.
RestoreSkip SkipFor(const door::Outcome& o) {
  switch (o.refusal) {
    case door::Refusal::NotFullPath:
    case door::Refusal::DriveRoot:
    case door::Refusal::Protected:
    case door::Refusal::Link: return RestoreSkip::UnsafePath;
    default: return RestoreSkip::Unwritable;
  }
}

// Makes every missing folder of the path (the path itself included). The deepest folder
// that is there already, a drive root included, must be reached through no link, so that
// nothing is made somewhere else; a root is only ever looked at. The calls take the long
// form: a backup holds paths past MAX_PATH as well. `checkWhole`: the folder is looked at
// even when nothing is missing (a caller that checks it right after itself passes false).
std::optional<RestoreSkip> MakeFolders(const std::wstring& folder, bool checkWhole = true) {
  std::vector<std::wstring> missing;
  std::wstring at = folder;
  for (;;) {
    const DWORD a = ::GetFileAttributesW((at.size() <= 3 ? at : LongPath(at)).c_str());
    if (a != INVALID_FILE_ATTRIBUTES) {
      if (!(a & FILE_ATTRIBUTE_DIRECTORY)) return RestoreSkip::Unwritable;
      break;
    }
    const DWORD err = ::GetLastError();
    if (at.size() <= 3 || (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND)) return RestoreSkip::Unwritable;
    missing.push_back(at);
    const size_t cut = at.find_last_of(L'\\');
    if (cut == std::wstring::npos || cut < 2) return RestoreSkip::UnsafePath;
    at = cut == 2 ? at.substr(0, 3) : at.substr(0, cut);
  }
  if (missing.empty() && !checkWhole) return std::nullopt;
  if (door::Outcome o = door::CheckFolder(at); !o) return SkipFor(o);
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (!::CreateDirectoryW(LongPath(*it).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
      return RestoreSkip::Unwritable;
  return std::nullopt;
}

// A new empty file of a name of its own beside the target, which may be past MAX_PATH, kept
// open for the member's bytes; no name when none can be made.
struct TempFile {
  std::wstring name;
  win::FileHandle handle;
};
TempFile MakeTempBeside(const std::wstring& target) {
  for (int tries = 0; tries < 100; ++tries) {
    std::wstring name = door::TempBeside(target);
    win::FileHandle h(::CreateFileW(LongPath(name).c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h) return {std::move(name), std::move(h)};
    if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return {};
}

// The member's time and attributes on the open file, in one call. Read-only waits until
// the file is in its place: the swap must not meet a read-only temporary.
void SetTimeAndAttributes(HANDLE h, const tm_unz& d, DWORD attrs) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(d.tm_year);
  st.wMonth = static_cast<WORD>(d.tm_mon + 1);
  st.wDay = static_cast<WORD>(d.tm_mday);
  st.wHour = static_cast<WORD>(d.tm_hour);
  st.wMinute = static_cast<WORD>(d.tm_min);
  st.wSecond = static_cast<WORD>(d.tm_sec);
  FILE_BASIC_INFO basic{};
  FILETIME local, utc;
  if (::SystemTimeToFileTime(&st, &local) && ::LocalFileTimeToFileTime(&local, &utc))
    basic.LastWriteTime.QuadPart = (static_cast<LONGLONG>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
  basic.FileAttributes = attrs & ~FILE_ATTRIBUTE_READONLY;  // 0: left as the system made them
  ::SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
}

class Restorer {
public:
  Restorer(const RestoreHooks& hooks, RestoreOutcome& out) : hooks_(hooks), out_(out) {}

  BackupRestoreResult Run(const std::wstring& archivePath, const std::wstring& password) {
    password_ = ZipPasswordBytes(password);
    zlib_filefunc64_def io{};
    fill_win32_filefunc64W(&io);
    unzFile in = unzOpen2_64(archivePath.c_str(), &io);
    if (!in) {
      out_.noList = true;
      return BackupRestoreResult::Stopped;
    }
    UnzCloser closer{in};
    in_ = in;
    if (!Index()) {
      out_.noList = true;
      return BackupRestoreResult::Stopped;
    }
    std::vector<std::wstring> paths;
    if (!ReadList(paths)) {
      out_.noList = true;
      return BackupRestoreResult::Stopped;
    }

    struct Planned {
      std::wstring path;
      const Member* member;
    };
    std::vector<Planned> plan;
    uint64_t total = 0;
    for (const std::wstring& p : paths) {
      std::optional<std::wstring> name = RestoreMemberFor(p);
      if (!name) {
        out_.skipped.push_back({p, RestoreSkip::UnsafePath});
        continue;
      }
      auto it = members_.find(NameKey(*name));
      if (it == members_.end()) {
        out_.skipped.push_back({p, RestoreSkip::MissingMember});
        continue;
      }
      plan.push_back({p, &it->second});
      total += it->second.size;
    }
    if (hooks_.progress) {
      hooks_.progress->SetMax(static_cast<long long>(total));
      hooks_.progress->SetPosition(0);
    }
    for (const Planned& item : plan) {
      hooks_.work.Pump();
      if (hooks_.work.Stopped()) out_.cancelled = true;
      if (out_.cancelled || out_.wrongPassword) break;
      if (hooks_.onFile) hooks_.onFile(item.path);
      if (item.member->folder) {
        if (std::optional<RestoreSkip> why = MakeFolders(item.path)) out_.skipped.push_back({item.path, *why});
        else out_.restored++;
        continue;
      }
      RestoreFile(item.path, *item.member);
    }
    if (hooks_.work.Stopped()) out_.cancelled = true;
    return out_.cancelled || out_.wrongPassword ? BackupRestoreResult::Stopped : BackupRestoreResult::Finished;
  }

private:
  bool Index() {
    int r = unzGoToFirstFile(in_);
    for (; r == UNZ_OK; r = unzGoToNextFile(in_)) {
      unz_file_info64 fi;
      char name[4096];
      if (unzGetCurrentFileInfo64(in_, &fi, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
      std::string n(name, std::min<size_t>(fi.size_filename, sizeof name - 1));
      std::wstring wide = (fi.flag & kUtf8NameFlag) ? Utf8ToWide(n) : CodePageToWide(n, kOemUs);
      Member m;
      if (unzGetFilePos64(in_, &m.pos) != UNZ_OK) return false;
      m.folder = !wide.empty() && (wide.back() == L'/' || wide.back() == L'\\');
      m.encrypted = fi.flag & 1;
      m.size = fi.uncompressed_size;
      m.date = fi.tmu_date;
      m.attrs = fi.external_fa & kArchivedAttributes;
      members_[NameKey(wide)] = m;  // the last of a name is the newest
    }
    return r == UNZ_END_OF_LIST_OF_FILE;
  }

  bool ReadList(std::vector<std::wstring>& paths) {
    auto it = members_.find(NameKey(kBackupListName));
    if (it == members_.end() || it->second.folder || it->second.size > kListLimit) return false;
    if (it->second.encrypted && !EnsurePassword()) return false;
    if (unzGoToFilePos64(in_, &it->second.pos) != UNZ_OK) return false;
    MemberStream member;
    MemberStream::Result opened = member.Open(in_, password_);
    std::string bytes;
    char buf[65536];
    int n = -1;
    if (opened == MemberStream::Result::Ok)
      while ((n = member.Read(buf, sizeof buf)) > 0) {
        bytes.append(buf, static_cast<size_t>(n));
        if (bytes.size() > kListLimit) break;
      }
    MemberStream::Result closed = opened == MemberStream::Result::Ok ? member.Close() : opened;
    if (n != 0 || closed != MemberStream::Result::Ok) {
      if (closed == MemberStream::Result::WrongPassword) out_.wrongPassword = true;
      return false;
    }
    paths = ParseBackupList(bytes);
    return true;
  }

  bool EnsurePassword() {
    if (!password_.empty()) return true;
    if (asked_ || !hooks_.askPassword) return false;
    asked_ = true;
    std::optional<std::wstring> pw = hooks_.askPassword();
    if (!pw || pw->empty()) {
      out_.cancelled = true;
      return false;
    }
    password_ = ZipPasswordBytes(*pw);
    return !password_.empty();
  }

  // False when the file is to be kept.
  bool MayOverwrite(const std::wstring& path) {
    if (overwriteAll_) return true;
    if (skipAll_) return false;
    OverwriteAnswer a = hooks_.askOverwrite ? hooks_.askOverwrite(path) : OverwriteAnswer::No;
    switch (a) {
      case OverwriteAnswer::YesToAll: overwriteAll_ = true; return true;
      case OverwriteAnswer::Yes: return true;
      case OverwriteAnswer::NoToAll: skipAll_ = true; return false;
      case OverwriteAnswer::Cancel: out_.cancelled = true; return false;
      case OverwriteAnswer::No: return false;
    }
    return false;
  }

  void RestoreFile(const std::wstring& path, const Member& m) {
    DWORD attrs = ::GetFileAttributesW(LongPath(path).c_str());
    bool exists = attrs != INVALID_FILE_ATTRIBUTES;
    if (exists && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
      out_.skipped.push_back({path, RestoreSkip::Unwritable});
      return;
    }
    if (exists) {
      // A place the file could not go to is never asked about.
      if (door::Outcome o = door::CheckSwapTarget(path); !o) {
        out_.skipped.push_back({path, SkipFor(o)});
        return;
      }
      if (!MayOverwrite(path)) {
        out_.kept++;
        Advance(m.size);
        return;
      }
    }
    if (m.encrypted && !EnsurePassword()) return;
    // Asked before anything is written: a temporary is only made where it can be swapped in.
    // A file that is there had its place asked about above, folders included; a new one
    // gets its missing folders first.
    if (!exists) {
      const std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
      if (std::optional<RestoreSkip> why = MakeFolders(folder, false)) {
        out_.skipped.push_back({path, *why});
        return;
      }
      if (door::Outcome o = door::CheckSwapTarget(path); !o) {
        out_.skipped.push_back({path, SkipFor(o)});
        return;
      }
    }
    TempFile made = MakeTempBeside(path);
    if (made.name.empty()) {
      out_.skipped.push_back({path, RestoreSkip::Unwritable});
      return;
    }
    const std::wstring temp = made.name;
    if (!Extract(m, std::move(made.handle), path)) {
      door::RemoveOwnFile(temp);
      return;
    }
    // The user chose to replace it: a read-only file takes the new content all the same.
    const bool wasReadOnly = exists && (attrs & FILE_ATTRIBUTE_READONLY);
    if (wasReadOnly) ::SetFileAttributesW(LongPath(path).c_str(), attrs & ~FILE_ATTRIBUTE_READONLY);
    if (door::Outcome o = door::SwapIn(temp, path); !o) {
      if (wasReadOnly) ::SetFileAttributesW(LongPath(path).c_str(), attrs);
      out_.skipped.push_back({path, SkipFor(o)});
      return;
    }
    // Only now: a file the archive recorded as read-only could not have been swapped in.
    if (m.attrs & FILE_ATTRIBUTE_READONLY) ::SetFileAttributesW(LongPath(path).c_str(), m.attrs);
    out_.restored++;
  }

  bool Extract(const Member& m, win::FileHandle file, const std::wstring& path) {
    HANDLE h = file.get();
    MemberStream member;
    MemberStream::Result opened =
        unzGoToFilePos64(in_, &m.pos) == UNZ_OK ? member.Open(in_, password_) : MemberStream::Result::Damaged;
    bool ok = opened == MemberStream::Result::Ok;
    bool writeFailed = false, stopped = false, wrongPassword = opened == MemberStream::Result::WrongPassword;
    int n = 0;
    if (ok) {
      buffer_.resize(256 << 10);
      while ((n = member.Read(buffer_.data(), static_cast<unsigned>(buffer_.size()))) > 0) {
        DWORD written = 0;
        if (!::WriteFile(h, buffer_.data(), static_cast<DWORD>(n), &written, nullptr) ||
            written != static_cast<DWORD>(n)) {
          writeFailed = true;
          break;
        }
        Advance(static_cast<uint64_t>(n));
        hooks_.work.Pump();
        if (hooks_.work.Stopped()) {
          stopped = true;
          break;
        }
      }
      MemberStream::Result closed = member.Close();
      if (closed == MemberStream::Result::WrongPassword) wrongPassword = true;
      ok = !writeFailed && !stopped && n == 0 && closed == MemberStream::Result::Ok;
    }
    if (ok) SetTimeAndAttributes(h, m.date, m.attrs);
    file.reset();
    if (ok) return true;
    if (stopped) out_.cancelled = true;
    else if (writeFailed) out_.skipped.push_back({path, RestoreSkip::Unwritable});
    else if (wrongPassword) out_.wrongPassword = true;  // said once: the run ends here
    else out_.skipped.push_back({path, RestoreSkip::Damaged});
    return false;
  }

  void Advance(uint64_t n) {
    done_ += n;
    if (hooks_.progress) hooks_.progress->SetPosition(static_cast<long long>(done_));
  }

  const RestoreHooks& hooks_;
  RestoreOutcome& out_;
  unzFile in_ = nullptr;
  std::map<std::wstring, Member> members_;
  std::string password_;
  std::vector<char> buffer_;  // one for the whole run: a fresh one per file cost its clearing
  bool asked_ = false;
  bool overwriteAll_ = false, skipAll_ = false;
  uint64_t done_ = 0;
};

}  // namespace

std::optional<std::wstring> RestoreMemberFor(const std::wstring& p) {
  // Only "X:\..." on a drive: relative, rooted-without-drive, UNC and device forms are refused.
  if (p.size() < 4 || !iswalpha(p[0]) || p[1] != L':' || p[2] != L'\\') return std::nullopt;
  std::wstring rest = p.substr(3);
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = rest.find_first_of(L"\\/", i);
    if (j == std::wstring::npos) j = rest.size();
    std::wstring part = rest.substr(i, j - i);
    if (part.empty() || part == L"." || part == L"..") return std::nullopt;
    if (part.back() == L'.' || part.back() == L' ' || IsDeviceName(part)) return std::nullopt;
    if (part.find_first_of(L":*?\"<>|/") != std::wstring::npos) return std::nullopt;
    i = j + 1;
  }
  std::wstring name = ArchiveMemberName(p, true);
  if (name.empty()) return std::nullopt;
  return name;
}

BackupRestoreResult RestoreBackup(const std::wstring& archivePath, const std::wstring& password,
                                  const RestoreHooks& hooks, RestoreOutcome& outcome) {
  outcome = RestoreOutcome{};
  try {
    Restorer r(hooks, outcome);
    return r.Run(archivePath, password);
  } catch (...) {
    // Out of memory or a caller's hook that threw: what was restored stays, and the
    // caller tells why the rest did not come back.
    outcome.failure = TraceCaught(L"restore", archivePath);
    return BackupRestoreResult::Stopped;
  }
}

}  // namespace vtl
