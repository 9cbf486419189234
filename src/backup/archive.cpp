#include "backup/archive.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <unordered_set>
#include <vector>

#include <unzip.h>
#include <zip.h>
#include <iowin32.h>  // after zip.h/unzip.h, which it needs
#include <zlib.h>

#include "backup/archive_read.h"
#include "frame/appfolder.h"
#include "frame/door.h"
#include "frame/strings.h"
#include "frame/trace.h"
#include "frame/win/handles.h"

namespace vtl {
namespace {

constexpr size_t kChunk = 1u << 20;
// A member opens with zip64 headers when it might outgrow 32-bit sizes once compressed or
// encrypted; the margin covers deflate's worst-case growth on data that does not shrink.
constexpr uint64_t kZip64Threshold = 0xF0000000ull;
constexpr unsigned long kUtf8NameFlag = 0x800;
// "Made by" an NTFS host (11, as Info-ZIP and 7-Zip number it), version 2.0: Info-ZIP
// converts names made on a FAT host from the OEM code page even when the UTF-8 flag is
// set, which mangles non-ASCII names. The external attributes are DOS attributes either way.
constexpr unsigned long kMadeByNtfs20 = (11ul << 8) | 20;
constexpr unsigned long kDos1980 = 0x00210000;  // 1980-01-01 00:00, the earliest DOS date
constexpr unsigned kOemUs = 437;                // names without the UTF-8 flag

bool IsSep(wchar_t c) { return c == L'\\' || c == L'/'; }

bool StartsWith(const std::wstring& s, std::wstring_view p) {
  return s.size() >= p.size() && std::equal(p.begin(), p.end(), s.begin());
}

// A full local path ("X:\...") or network path ("\\server\share\..."), "\\?\" forms included.
bool LooksFull(const std::wstring& p) {
  if (p.size() >= 3 && iswalpha(p[0]) && p[1] == L':' && IsSep(p[2])) return true;
  return p.size() >= 3 && IsSep(p[0]) && IsSep(p[1]);
}

std::wstring FullPathOf(const std::wstring& p) {
  // "\\?\" paths are taken literally by the system; GetFullPathName would leave them alone.
  DWORD n = ::GetFullPathNameW(p.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::wstring out(n, L'\0');
  n = ::GetFullPathNameW(p.c_str(), n, out.data(), nullptr);
  if (n == 0 || n >= out.size()) return {};
  out.resize(n);
  return out;
}

unsigned long DosDateOf(const FILETIME& ft) {
  FILETIME local;
  WORD d = 0, t = 0;
  if (::FileTimeToLocalFileTime(&ft, &local) && ::FileTimeToDosDateTime(&local, &d, &t))
    return (static_cast<unsigned long>(d) << 16) | t;
  return kDos1980;  // before 1980 or after 2107: the format cannot say it
}

// Whether a block looks already packed: the spread of its byte values (their entropy, with
// the usual correction for a small sample) close to 8 bits per byte. Text, programs and
// documents stay well below; packed and encrypted data reach it. Too short a block tells
// nothing and is packed.
constexpr size_t kEntropySample = 64u << 10;
bool LooksIncompressible(const unsigned char* data, size_t n) {
  if (n < 1024) return false;
  size_t counts[256] = {};
  for (size_t i = 0; i < n; ++i) ++counts[data[i]];
  double bits = 0;
  int used = 0;
  for (size_t c : counts) {
    if (c == 0) continue;
    ++used;
    const double p = static_cast<double>(c) / static_cast<double>(n);
    bits -= p * std::log2(p);
  }
  bits += (used - 1) / (2.0 * static_cast<double>(n) * std::log(2.0));
  return bits >= 7.95;
}

unsigned long DosNow() {
  FILETIME ft;
  ::GetSystemTimeAsFileTime(&ft);
  return DosDateOf(ft);
}

std::wstring NameKey(std::wstring name) {
  std::replace(name.begin(), name.end(), L'\\', L'/');
  while (!name.empty() && name.back() == L'/') name.pop_back();
  return ToLower(name);
}

// Removes the zip64 block (id 1) from an extra field: the writer adds its own when needed.
std::string WithoutZip64(const std::string& extra) {
  std::string out;
  size_t i = 0;
  while (i + 4 <= extra.size()) {
    unsigned id = static_cast<uint8_t>(extra[i]) | (static_cast<uint8_t>(extra[i + 1]) << 8);
    size_t len = static_cast<uint8_t>(extra[i + 2]) | (static_cast<uint8_t>(extra[i + 3]) << 8);
    if (i + 4 + len > extra.size()) break;  // a damaged tail is dropped
    if (id != 0x0001) out.append(extra, i, 4 + len);
    i += 4 + len;
  }
  return out;
}

struct Entry {
  std::wstring path;    // full path, also the list line
  std::wstring member;  // member name without a folder's trailing "/"
  bool folder = false;
  uint64_t size = 0;
};

// "vtz" + up to four hex digits + ".tmp": the names GetTempFileName gives our temporary archives.
bool IsTempArchiveName(const wchar_t* name) {
  const size_t n = wcslen(name);
  if (n < 9 || n > 11 || _wcsnicmp(name, L"vtz", 3) != 0 || _wcsicmp(name + n - 4, L".tmp") != 0) return false;
  return std::all_of(name + 3, name + n - 4, [](wchar_t c) { return iswxdigit(c) != 0; });
}

// A run that was killed leaves its temporary archive beside the destination. One that nobody
// holds open, has not been written for an hour and holds ZIP data (or nothing) is such a
// leftover; a run still under way keeps its file open without sharing, and anything else of
// that name is left alone.
void RemoveAbandonedTemps(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  win::FindHandle find(::FindFirstFileExW((dir + L"vtz*.tmp").c_str(), FindExInfoBasic, &fd,
                                          FindExSearchNameMatch, nullptr, 0));
  if (!find) return;
  FILETIME nowFt;
  ::GetSystemTimeAsFileTime(&nowFt);
  const auto ticks = [](const FILETIME& f) { return ULARGE_INTEGER{{f.dwLowDateTime, f.dwHighDateTime}}.QuadPart; };
  constexpr unsigned long long kHour = 36000000000ull;
  do {
    if ((fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) || !IsTempArchiveName(fd.cFileName) ||
        ticks(fd.ftLastWriteTime) + kHour > ticks(nowFt))
      continue;
    win::FileHandle h(::CreateFileW((dir + fd.cFileName).c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) continue;
    char head[4] = {};
    DWORD got = 0;
    if (!::ReadFile(h.get(), head, sizeof head, &got, nullptr)) continue;
    const bool zipData = got == 4 && head[0] == 'P' && head[1] == 'K' &&
                         ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6));
    if (got != 0 && !zipData) continue;
    FILE_DISPOSITION_INFO dispose{TRUE};
    ::SetFileInformationByHandle(h.get(), FileDispositionInfo, &dispose, sizeof dispose);
  } while (::FindNextFileW(find.get(), &fd));
}

}  // namespace

door::Outcome PutArchiveInPlace(const std::wstring& temp, const std::wstring& dest) {
  // The Temp copy of a remote backup lives in the program's folder: the program's own file.
  if (door::InOwnFolders(dest)) {
    door::Outcome o = door::MoveOwnFile(temp, dest, true);
    if (!o) door::RemoveOwnFile(temp);
    return o;
  }
  return door::SwapIn(temp, dest);
}

namespace {

// The archive file written through a write-back buffer: the packer hands over every local
// header, name and compressed block on its own (a thousand members made sixteen thousand
// writes, most under 1 KiB, each a system call and under Wine a server round trip). A seek,
// a read or the close writes out what is pending first; a failed write is kept and told by
// the next call, so no error is lost.
class WriteBackIo {
public:
  WriteBackIo() {
    fill_win32_filefunc64W(&inner_);
    def_ = inner_;
    def_.opaque = this;
    def_.zopen64_file = &Open;
    def_.zread_file = &Read;
    def_.zwrite_file = &Write;
    def_.ztell64_file = &Tell;
    def_.zseek64_file = &Seek;
    def_.zclose_file = &Close;
    def_.zerror_file = &Error;
  }
  WriteBackIo(const WriteBackIo&) = delete;
  WriteBackIo& operator=(const WriteBackIo&) = delete;
  zlib_filefunc64_def* functions() { return &def_; }

private:
  static constexpr size_t kSize = 1u << 20;
  struct Stream {
    voidpf inner = nullptr;
    std::vector<unsigned char> pending;
    bool failed = false;
  };
  static WriteBackIo& Self(voidpf opaque) { return *static_cast<WriteBackIo*>(opaque); }
  static Stream& Of(voidpf stream) { return *static_cast<Stream*>(stream); }

  bool Put(Stream& s, const unsigned char* data, size_t size) {
    while (size > 0 && !s.failed) {
      const uLong part = static_cast<uLong>(std::min<size_t>(size, 1u << 30));
      const uLong n = inner_.zwrite_file(inner_.opaque, s.inner, data, part);
      if (n == 0) s.failed = true;
      data += n;
      size -= n;
    }
    return !s.failed;
  }
  bool Flush(Stream& s) {
    const bool ok = Put(s, s.pending.data(), s.pending.size());
    s.pending.clear();
    return ok;
  }

  static voidpf Open(voidpf opaque, const void* name, int mode) {
    WriteBackIo& self = Self(opaque);
    // The archive is written into the empty temporary GetTempFileNameW made: opened as it is,
    // not truncated, since ext4 (where Wine runs) writes a file truncated on opening out to
    // the disk when it is closed, at the cost of a wait of its own.
    WIN32_FILE_ATTRIBUTE_DATA fad;
    if ((mode & ZLIB_FILEFUNC_MODE_CREATE) &&
        ::GetFileAttributesExW(static_cast<const wchar_t*>(name), GetFileExInfoStandard, &fad) &&
        !(fad.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && fad.nFileSizeHigh == 0 && fad.nFileSizeLow == 0)
      mode = (mode & ~ZLIB_FILEFUNC_MODE_CREATE) | ZLIB_FILEFUNC_MODE_EXISTING;
    voidpf inner = self.inner_.zopen64_file(self.inner_.opaque, name, mode);
    if (!inner) return nullptr;
    auto* s = new Stream;
    s->inner = inner;
    s->pending.reserve(kSize);
    return s;
  }
  static uLong Read(voidpf opaque, voidpf stream, void* buf, uLong size) {
    WriteBackIo& self = Self(opaque);
    Stream& s = Of(stream);
    if (!self.Flush(s)) return 0;
    return self.inner_.zread_file(self.inner_.opaque, s.inner, buf, size);
  }
  static uLong Write(voidpf opaque, voidpf stream, const void* buf, uLong size) {
    WriteBackIo& self = Self(opaque);
    Stream& s = Of(stream);
    if (s.failed) return 0;
    const auto* data = static_cast<const unsigned char*>(buf);
    if (s.pending.size() + size > kSize && !self.Flush(s)) return 0;
    if (size >= kSize) return self.Put(s, data, size) ? size : 0;
    s.pending.insert(s.pending.end(), data, data + size);
    return size;
  }
  static ZPOS64_T Tell(voidpf opaque, voidpf stream) {
    WriteBackIo& self = Self(opaque);
    Stream& s = Of(stream);
    const ZPOS64_T at = self.inner_.ztell64_file(self.inner_.opaque, s.inner);
    return at == static_cast<ZPOS64_T>(-1) ? at : at + s.pending.size();
  }
  static long Seek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin) {
    WriteBackIo& self = Self(opaque);
    Stream& s = Of(stream);
    if (!self.Flush(s)) return -1;
    return self.inner_.zseek64_file(self.inner_.opaque, s.inner, offset, origin);
  }
  static int Close(voidpf opaque, voidpf stream) {
    WriteBackIo& self = Self(opaque);
    Stream* s = &Of(stream);
    const bool flushed = self.Flush(*s);
    const int closed = self.inner_.zclose_file(self.inner_.opaque, s->inner);
    delete s;
    return flushed ? closed : -1;
  }
  static int Error(voidpf opaque, voidpf stream) {
    WriteBackIo& self = Self(opaque);
    Stream& s = Of(stream);
    return s.failed ? 1 : self.inner_.zerror_file(self.inner_.opaque, s.inner);
  }

  zlib_filefunc64_def inner_{}, def_{};
};

class Writer {
public:
  Writer(const ArchiveHooks& hooks, ArchiveOutcome& out) : hooks_(hooks), out_(out) {
    fill_win32_filefunc64W(&io_);
    buffer_.resize(kChunk);
  }
  ~Writer() {
    if (zip_) zipClose(zip_, nullptr);
    if (packerReady_) deflateEnd(&packer_);
    if (!temp_.empty()) door::RemoveOwnFile(temp_);
    if (!listFile_.empty()) door::RemoveOwnFile(listFile_);
    if (!password_.empty()) ::SecureZeroMemory(password_.data(), password_.size());
  }

  // True when the archive is in place.
  bool Run(const std::wstring& workFolder, std::wstring& archivePath, bool withList,
           const std::vector<std::wstring>& files, const std::wstring& password, int level);

private:
  bool Fail(std::wstring why) {
    if (out_.failure.empty()) out_.failure = std::move(why);
    return false;
  }
  bool Cancelled() {
    if (hooks_.work.Stopped()) out_.result = ArchiveResult::Cancelled;
    return out_.result == ArchiveResult::Cancelled;
  }
  void Advance(uint64_t n) {
    done_ += n;
    if (hooks_.progress) hooks_.progress->SetPosition(static_cast<long long>(std::min(done_, total_)));
    hooks_.work.Pump();
  }
  void Skip(const std::wstring& path, ArchiveSkip why, DWORD err = 0) {
    out_.skipped.push_back({path, why, err});
  }

  // The packer ready for a new member: made at the first, reset for every later one.
  bool StartPacking() {
    if (packerReady_) return deflateReset(&packer_) == Z_OK;
    if (deflateInit2(&packer_, level_, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
      return false;
    packerReady_ = true;
    packed_.resize(kChunk);
    return true;
  }
  // Packs the bytes (Z_FINISH: and ends the member's stream) and writes what comes out.
  bool Pack(char* data, size_t size, int flush) {
    packer_.next_in = reinterpret_cast<Bytef*>(data);
    packer_.avail_in = static_cast<uInt>(size);
    for (;;) {
      packer_.next_out = packed_.data();
      packer_.avail_out = static_cast<uInt>(packed_.size());
      const int r = deflate(&packer_, flush);
      if (r == Z_STREAM_ERROR) return false;
      const size_t out = packed_.size() - packer_.avail_out;
      if (out > 0 && zipWriteInFileInZip(zip_, packed_.data(), static_cast<unsigned>(out)) != ZIP_OK) return false;
      if (flush == Z_FINISH ? r == Z_STREAM_END : packer_.avail_in == 0 && packer_.avail_out != 0) return true;
    }
  }

  void Plan(const std::vector<std::wstring>& files, bool withList);
  bool CarryOver(const std::wstring& archivePath);
  bool AddFolder(const Entry& e, const FILETIME& written, DWORD attrs);
  enum class Added {
    Stored,
    Skipped,    // reported in the outcome; the archive goes on without it
    Abandoned,  // failed or cancelled half-way: the archive cannot be finished
  };
  Added AddFile(const std::wstring& source, const std::string& name, bool encrypt,
                unsigned long dosDate, DWORD attrs, const std::wstring& reportAs);
  bool AddList(const std::wstring& workFolder, const std::vector<std::wstring>& lines);

  const ArchiveHooks& hooks_;
  ArchiveOutcome& out_;
  zlib_filefunc64_def io_{};
  WriteBackIo writeBack_;  // the temporary archive is written through it
  zipFile zip_ = nullptr;
  std::wstring temp_, listFile_;
  std::string password_;
  std::string comment_;  // the existing archive's comment, kept
  std::vector<char> buffer_;
  std::vector<Entry> entries_;
  std::unordered_set<std::wstring> keys_;     // names taken by the planned entries
  std::unordered_set<std::wstring> written_;  // names this run has written (and the list's)
  int method_ = Z_DEFLATED, level_ = 9;
  z_stream packer_{};
  bool packerReady_ = false;
  std::vector<unsigned char> packed_;
  uint64_t total_ = 0, done_ = 0;
};

void Writer::Plan(const std::vector<std::wstring>& files, bool withList) {
  if (withList) keys_.insert(NameKey(kBackupListName));  // the list member owns its name
  for (const std::wstring& raw : files) {
    // Control characters would break the one-path-per-line list (and are no valid names).
    bool odd = std::any_of(raw.begin(), raw.end(), [](wchar_t c) { return c < 0x20; });
    std::wstring full = odd || !LooksFull(raw) ? std::wstring() : FullPathOf(raw);
    std::wstring member = full.empty() ? std::wstring() : ArchiveMemberName(full, withList);
    if (member.empty()) { Skip(raw, ArchiveSkip::NotFullPath); continue; }
    while (full.size() > 3 && IsSep(full.back())) full.pop_back();
    WIN32_FILE_ATTRIBUTE_DATA fad;
    if (!::GetFileAttributesExW(full.c_str(), GetFileExInfoStandard, &fad)) {
      DWORD err = ::GetLastError();
      bool gone = err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
      Skip(full, gone ? ArchiveSkip::Missing : ArchiveSkip::Unreadable, err);
      continue;
    }
    Entry e;
    e.path = full;
    e.folder = (fad.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A plain ZIP keeps no folder names, so a folder entry would say nothing there.
    if (e.folder && !withList) continue;
    if (!keys_.insert(NameKey(member)).second) {
      // A plain ZIP stores names only, and two files of one name are exactly what a
      // duplicates scan offers: the second goes in under its folder path instead.
      std::wstring withFolders = withList ? std::wstring() : ArchiveMemberName(full, true);
      if (withFolders.empty() || !keys_.insert(NameKey(withFolders)).second) {
        Skip(full, ArchiveSkip::DuplicateName);
        continue;
      }
      member = std::move(withFolders);
    }
    e.member = member;
    e.size = (static_cast<uint64_t>(fad.nFileSizeHigh) << 32) | fad.nFileSizeLow;
    entries_.push_back(std::move(e));
  }
}

// Brings over the members of an archive that already exists under the destination path,
// except those this run replaces. They are copied as they are stored (still compressed and
// encrypted), so no password is needed for them.
bool Writer::CarryOver(const std::wstring& archivePath) {
  unzFile in = unzOpen2_64(archivePath.c_str(), &io_);
  if (!in) return Fail(L"the existing file is not a ZIP archive");
  struct Closer { unzFile f; ~Closer() { unzClose(f); } } closer{in};
  bool ok = true;
  for (int r = unzGoToFirstFile(in); r == UNZ_OK && ok; r = unzGoToNextFile(in)) {
    if (Cancelled()) return false;
    unz_file_info64 fi;
    if (unzGetCurrentFileInfo64(in, &fi, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
      return Fail(L"the existing archive is damaged");
    std::string name(fi.size_filename, '\0'), central(fi.size_file_extra, '\0'),
        comment(fi.size_file_comment, '\0');
    if (unzGetCurrentFileInfo64(in, &fi, name.data(), static_cast<uLong>(name.size()),
                                central.data(), static_cast<uLong>(central.size()),
                                comment.data(), static_cast<uLong>(comment.size())) != UNZ_OK)
      return Fail(L"the existing archive is damaged");
    std::wstring wide = (fi.flag & kUtf8NameFlag) ? Utf8ToWide(name) : CodePageToWide(name, kOemUs);
    if (written_.count(NameKey(wide))) continue;  // replaced by this run
    if (fi.compression_method != 0 && fi.compression_method != Z_DEFLATED)
      return Fail(L"the existing archive holds a member this program cannot carry over");
    int method = 0, level = 0;
    if (unzOpenCurrentFile2(in, &method, &level, 1) != UNZ_OK)
      return Fail(L"the existing archive is damaged");
    int localSize = unzGetLocalExtrafield(in, nullptr, 0);
    std::string local(localSize > 0 ? static_cast<size_t>(localSize) : 0, '\0');
    if (localSize > 0) unzGetLocalExtrafield(in, local.data(), static_cast<unsigned>(local.size()));
    local = WithoutZip64(local);
    central = WithoutZip64(central);
    zip_fileinfo zfi{};
    zfi.dosDate = fi.dosDate ? fi.dosDate : kDos1980;
    zfi.internal_fa = fi.internal_fa;
    zfi.external_fa = fi.external_fa;
    unsigned long flag = fi.flag;
    // Sizes go into the local header, so no data descriptor follows; an encrypted member
    // keeps the flag because its password check byte was made from the time under it.
    if (!(flag & 1)) flag &= ~8ul;
    int zip64 = fi.compressed_size >= 0xFFFFFFFFull || fi.uncompressed_size >= 0xFFFFFFFFull;
    if (zipOpenNewFileInZip4_64(zip_, name.c_str(), &zfi, local.data(), static_cast<uInt>(local.size()),
                                central.data(), static_cast<uInt>(central.size()),
                                comment.empty() ? nullptr : comment.c_str(), method, 0, 1,
                                -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                fi.version, flag, zip64) != ZIP_OK) {
      unzCloseCurrentFile(in);
      return Fail(L"writing the archive failed");
    }
    for (;;) {
      int n = unzReadCurrentFile(in, buffer_.data(), static_cast<unsigned>(buffer_.size()));
      if (n == 0) break;
      if (n < 0) { ok = Fail(L"the existing archive is damaged"); break; }
      if (zipWriteInFileInZip(zip_, buffer_.data(), static_cast<unsigned>(n)) != ZIP_OK) {
        ok = Fail(L"writing the archive failed");
        break;
      }
      hooks_.work.Pump();
      if (Cancelled()) { ok = false; break; }
    }
    unzCloseCurrentFile(in);
    if (zipCloseFileInZipRaw64(zip_, fi.uncompressed_size, fi.crc) != ZIP_OK && ok)
      ok = Fail(L"writing the archive failed");
  }
  ok = ok && out_.result != ArchiveResult::Cancelled;
  if (ok) {
    unz_global_info64 gi;
    if (unzGetGlobalInfo64(in, &gi) == UNZ_OK && gi.size_comment > 0) {
      std::string c(gi.size_comment + 1, '\0');
      if (unzGetGlobalComment(in, c.data(), static_cast<uLong>(c.size())) > 0) comment_ = c.c_str();
    }
  }
  return ok;
}

bool Writer::AddFolder(const Entry& e, const FILETIME& written, DWORD attrs) {
  zip_fileinfo zfi{};
  zfi.dosDate = DosDateOf(written);
  zfi.external_fa = FILE_ATTRIBUTE_DIRECTORY | (attrs & 0x07);
  std::string name = WideToUtf8(e.member) + "/";
  if (zipOpenNewFileInZip4_64(zip_, name.c_str(), &zfi, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0,
                              -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                              kMadeByNtfs20, kUtf8NameFlag, 0) != ZIP_OK ||
      zipCloseFileInZip(zip_) != ZIP_OK)
    return Fail(L"writing the archive failed");
  return true;
}

Writer::Added Writer::AddFile(const std::wstring& source, const std::string& name, bool encrypt,
                              unsigned long dosDate, DWORD attrs, const std::wstring& reportAs) {
  // Other programs may go on reading the file; writers are kept out so that both passes
  // of an encrypted member see the same bytes. A file held open for writing is still read
  // (a log, say), and the CRC check below catches it if it changes under us.
  win::FileHandle h(::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!h && ::GetLastError() == ERROR_SHARING_VIOLATION)
    h.reset(::CreateFileW(source.c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!h) {
    DWORD err = ::GetLastError();
    bool gone = err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
    Skip(reportAs, gone ? ArchiveSkip::Missing : ArchiveSkip::Unreadable, err);
    return Added::Skipped;
  }
  // Size and time only: the whole handle information also asks for the volume's serial,
  // which under Wine is a round trip to another process for every file.
  LARGE_INTEGER bytes{};
  FILETIME written{};
  if (!::GetFileSizeEx(h.get(), &bytes) || (dosDate == 0 && !::GetFileTime(h.get(), nullptr, nullptr, &written))) {
    Skip(reportAs, ArchiveSkip::Unreadable, ::GetLastError());
    return Added::Skipped;
  }
  const uint64_t size = static_cast<uint64_t>(bytes.QuadPart);
  if (dosDate == 0) dosDate = DosDateOf(written);

  // The encryption header carries a check byte taken from the CRC, so an encrypted member
  // needs the CRC before its first byte is written: one pass to compute it.
  unsigned long crcFirst = 0;
  if (encrypt) {
    uLong crc = crc32(0, nullptr, 0);
    for (;;) {
      DWORD got = 0;
      if (!::ReadFile(h.get(), buffer_.data(), static_cast<DWORD>(buffer_.size()), &got, nullptr)) {
        Skip(reportAs, ArchiveSkip::Unreadable, ::GetLastError());
        return Added::Skipped;
      }
      if (got == 0) break;
      crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer_.data()), got);
      Advance(got);
      if (Cancelled()) return Added::Abandoned;
    }
    crcFirst = crc;
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(h.get(), zero, nullptr, FILE_BEGIN)) {
      Skip(reportAs, ArchiveSkip::Unreadable, ::GetLastError());
      return Added::Skipped;
    }
  }

  // The first block is read before the member's header is written: its bytes choose how
  // the member is kept. A read that fails here only leaves this file out.
  DWORD got = 0;
  if (!::ReadFile(h.get(), buffer_.data(), static_cast<DWORD>(buffer_.size()), &got, nullptr)) {
    Skip(reportAs, ArchiveSkip::Unreadable, ::GetLastError());
    return Added::Skipped;
  }
  // Bytes that are already packed (pictures, videos, archives) come out of the packer no
  // smaller, at the packer's full cost: they are stored as they are.
  const bool pack = method_ == Z_DEFLATED &&
                    !LooksIncompressible(reinterpret_cast<const unsigned char*>(buffer_.data()),
                                         std::min<size_t>(got, kEntropySample));

  zip_fileinfo zfi{};
  zfi.dosDate = dosDate;
  zfi.external_fa = attrs & kArchivedAttributes;
  // A packed member is packed here, by one packer kept for the whole archive, and handed to
  // the archive as it comes out: a packer made and freed per member (hundreds of kilobytes
  // each) cost more than the packing of small files. Either way the member is written raw
  // and closed with the CRC and size counted below.
  if ((pack && !StartPacking()) ||
      zipOpenNewFileInZip4_64(zip_, name.c_str(), &zfi, nullptr, 0, nullptr, 0, nullptr, pack ? Z_DEFLATED : 0,
                              level_, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                              encrypt ? password_.c_str() : nullptr, crcFirst, kMadeByNtfs20,
                              kUtf8NameFlag, size >= kZip64Threshold ? 1 : 0) != ZIP_OK) {
    Fail(L"writing the archive failed");
    return Added::Abandoned;
  }
  uLong crc = crc32(0, nullptr, 0);
  uint64_t read = 0;
  while (got > 0) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer_.data()), got);
    read += got;
    if (pack ? !Pack(buffer_.data(), got, Z_NO_FLUSH) : zipWriteInFileInZip(zip_, buffer_.data(), got) != ZIP_OK) {
      Fail(L"writing the archive failed");
      return Added::Abandoned;
    }
    Advance(got);
    if (Cancelled()) return Added::Abandoned;
    if (!::ReadFile(h.get(), buffer_.data(), static_cast<DWORD>(buffer_.size()), &got, nullptr)) {
      // Half a member is already in the archive and cannot be taken back.
      Fail(L"a file could not be read to its end: " + reportAs);
      return Added::Abandoned;
    }
  }
  if ((pack && !Pack(nullptr, 0, Z_FINISH)) || zipCloseFileInZipRaw64(zip_, read, crc) != ZIP_OK) {
    Fail(L"writing the archive failed");
    return Added::Abandoned;
  }
  if (encrypt && crc != crcFirst) {
    // Its check byte no longer fits: every tool would reject the password for it.
    Fail(L"a file changed while it was packed: " + reportAs);
    return Added::Abandoned;
  }
  return Added::Stored;
}

bool Writer::AddList(const std::wstring& workFolder, const std::vector<std::wstring>& lines) {
  std::wstring folder = workFolder;
  if (folder.empty()) return Fail(L"no work folder");
  if (!IsSep(folder.back())) folder += L'\\';
  ::CreateDirectoryW(folder.c_str(), nullptr);  // the program makes it at start; it may be gone
  listFile_ = folder + kBackupListName;
  std::string text = BackupListText(lines);
  {
    win::FileHandle h(::CreateFileW(listFile_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD put = 0;
    if (!h || !::WriteFile(h.get(), text.data(), static_cast<DWORD>(text.size()), &put, nullptr) ||
        put != text.size())
      return Fail(L"the list file could not be written");
  }
  // Never encrypted: the restore reads it before it knows any password.
  const Added r = AddFile(listFile_, WideToUtf8(kBackupListName), false, DosNow(), 0, listFile_);
  if (r == Added::Skipped) return Fail(L"the list file could not be read back");
  return r == Added::Stored;
}

bool Writer::Run(const std::wstring& workFolder, std::wstring& archivePath, bool withList,
                 const std::vector<std::wstring>& files, const std::wstring& password, int level) {
  if (level < 0 || level > 9) return Fail(L"compression level out of range");
  if (password.find(L'\0') != std::wstring::npos) return Fail(L"unusable password");
  password_ = ZipPasswordBytes(password);
  if (!password.empty() && password_.empty()) return Fail(L"unusable password");
  method_ = level == 0 ? 0 : Z_DEFLATED;  // level 0 is "Stored", not deflate without packing
  level_ = level;

  std::wstring dest = LooksFull(archivePath) ? FullPathOf(archivePath) : std::wstring();
  if (dest.empty() || IsSep(dest.back())) return Fail(L"no usable archive path");
  // The archive is put in place through the door, which acts on drive-letter paths only.
  if (std::wstring ordinary; !door::FullPath(dest, ordinary)) return Fail(L"the archive path is not on a drive letter");
  archivePath = dest;
  DWORD destAttrs = ::GetFileAttributesW(dest.c_str());
  bool existing = destAttrs != INVALID_FILE_ATTRIBUTES;
  if (existing && (destAttrs & FILE_ATTRIBUTE_DIRECTORY)) return Fail(L"the archive path is a folder");
  if (hooks_.replace) existing = false;

  if (existing) {
    // Find out now, before any packing, whether the file there is an archive we can extend.
    unzFile probe = unzOpen2_64(dest.c_str(), &io_);
    if (!probe) return Fail(L"the existing file is not a ZIP archive");
    unzClose(probe);
  }
  if (withList) written_.insert(NameKey(kBackupListName));  // always a new list

  Plan(files, withList);
  if (entries_.empty()) return Fail(L"nothing in the list can be stored");

  std::wstring dir = dest.substr(0, dest.find_last_of(L"\\/") + 1);
  RemoveAbandonedTemps(dir);
  wchar_t temp[MAX_PATH + 1] = {};
  if (dir.size() >= MAX_PATH - 14 || !::GetTempFileNameW(dir.c_str(), L"vtz", 0, temp))
    return Fail(L"the archive folder cannot be written");
  temp_ = temp;
  zip_ = zipOpen2_64(temp_.c_str(), APPEND_STATUS_CREATE, nullptr, writeBack_.functions());
  if (!zip_) return Fail(L"the archive folder cannot be written");

  for (const Entry& e : entries_) total_ += e.size;
  if (!password_.empty()) total_ *= 2;  // the CRC pass reads every file once more
  if (hooks_.progress) {
    hooks_.progress->SetMax(static_cast<long long>(total_));
    hooks_.progress->SetPosition(0);
  }

  std::vector<std::wstring> stored;
  for (const Entry& e : entries_) {
    if (Cancelled()) return false;
    if (hooks_.onFile) hooks_.onFile(e.path);
    WIN32_FILE_ATTRIBUTE_DATA fad;
    if (!::GetFileAttributesExW(e.path.c_str(), GetFileExInfoStandard, &fad)) {
      DWORD err = ::GetLastError();
      bool gone = err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
      Skip(e.path, gone ? ArchiveSkip::Missing : ArchiveSkip::Unreadable, err);
      continue;
    }
    if (e.folder) {
      if (!AddFolder(e, fad.ftLastWriteTime, fad.dwFileAttributes)) return false;
      stored.push_back(e.path);
      written_.insert(NameKey(e.member));
      continue;
    }
    const Added r = AddFile(e.path, WideToUtf8(e.member), !password_.empty(), DosDateOf(fad.ftLastWriteTime),
                            fad.dwFileAttributes, e.path);
    if (r == Added::Abandoned) return false;
    if (r == Added::Stored) {
      stored.push_back(e.path);
      written_.insert(NameKey(e.member));
    }
  }
  out_.stored = stored.size();
  if (stored.empty()) return Fail(L"none of the files could be read");
  // The earlier archive's members follow the new ones. Only names that were really written
  // now push out their old member: a file that could not be read this time keeps its copy.
  if (existing && !CarryOver(dest)) return false;
  if (withList && !AddList(workFolder, stored)) return false;

  int closed = zipClose(zip_, comment_.empty() ? nullptr : comment_.c_str());
  zip_ = nullptr;
  if (closed != ZIP_OK) return Fail(L"writing the archive failed");
  if (Cancelled()) return false;
  if (hooks_.verify && !hooks_.verify(temp_)) {
    if (Cancelled()) return false;
    return Fail(L"the finished archive did not read back");
  }
  const std::wstring finished = std::move(temp_);
  temp_.clear();
  if (door::Outcome placed = PutArchiveInPlace(finished, dest); !placed)
    return Fail(L"the archive could not be put in place: " + door::Describe(placed));
  return true;
}

}  // namespace

std::wstring ArchiveMemberName(const std::wstring& fullPath, bool withDirs) {
  std::wstring p = fullPath;
  if (StartsWith(p, L"\\\\?\\UNC\\")) p = L"\\\\" + p.substr(8);
  else if (StartsWith(p, L"\\\\?\\")) p = p.substr(4);
  std::wstring rest;
  if (p.size() >= 3 && iswalpha(p[0]) && p[1] == L':' && IsSep(p[2])) {
    rest = p.substr(3);
  } else if (p.size() > 2 && IsSep(p[0]) && IsSep(p[1])) {
    // \\server\share\rest: the server and the share are the "drive" of a network path.
    size_t server = 2;
    size_t share = p.find_first_of(L"\\/", server);
    if (share == std::wstring::npos || share == server) return {};
    size_t restAt = p.find_first_of(L"\\/", share + 1);
    if (restAt == std::wstring::npos || restAt == share + 1) return {};
    if (p[server] == L'.' || p[server] == L'?') return {};  // device paths are no files
    rest = p.substr(restAt + 1);
  } else {
    return {};
  }
  std::vector<std::wstring> parts;
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = rest.find_first_of(L"\\/", i);
    if (j == std::wstring::npos) j = rest.size();
    parts.push_back(rest.substr(i, j - i));
    i = j + 1;
  }
  while (!parts.empty() && parts.back().empty()) parts.pop_back();  // a folder's last "\"
  if (parts.empty()) return {};
  for (const std::wstring& part : parts) {
    // Empty, "." and ".." parts would let an extraction climb out of its folder; ":" names a
    // stream, not a file.
    if (part.empty() || part == L"." || part == L"..") return {};
    if (part.find_first_of(L":*?\"<>|") != std::wstring::npos) return {};
    if (std::any_of(part.begin(), part.end(), [](wchar_t c) { return c < 0x20; })) return {};
  }
  if (!withDirs) return parts.back();
  std::wstring out;
  for (const std::wstring& part : parts) {
    if (!out.empty()) out += L'/';
    out += part;
  }
  return out;
}

std::string BackupListText(const std::vector<std::wstring>& paths) {
  std::string text = "\xEF\xBB\xBF";
  for (const std::wstring& p : paths) {
    text += WideToUtf8(p);
    text += "\r\n";
  }
  return text;
}

ArchiveOutcome CreateArchive(const std::wstring& workFolder, std::wstring& archivePath, bool withList,
                             const std::vector<std::wstring>& files, const std::wstring& password,
                             int level, const ArchiveHooks& hooks) {
  ArchiveOutcome out;
  try {
    Writer writer(hooks, out);
    if (writer.Run(workFolder, archivePath, withList, files, password, level))
      out.result = out.skipped.empty() ? ArchiveResult::Made : ArchiveResult::Incomplete;
  } catch (...) {
    // Out of memory or a caller's hook that threw: the writer has cleaned up behind itself.
    TraceCaught(L"archive", archivePath);
    if (out.failure.empty()) out.failure = L"unexpected error";
  }
  if (out.result == ArchiveResult::NotMade && out.failure.empty()) out.failure = L"failed";
  return out;
}

}  // namespace vtl
