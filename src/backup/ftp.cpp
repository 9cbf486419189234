#include "backup/ftp.h"

#include <wininet.h>

#include <algorithm>
#include <vector>

#include "backup/archive.h"
#include "backup/backup_job.h"
#include "frame/door.h"
#include "frame/strings.h"
#include "frame/tables.h"

namespace vtl {
namespace {

constexpr DWORD kChunk = 1u << 20;  // the most one step moves: few calls per megabyte

// How much one step of a transfer moves. A blocking read or write returns only once its
// whole buffer has gone through, and Cancel is heard between steps: on a slow line a full
// chunk takes seconds. The step follows the line: doubled while steps are quick, halved
// when one was slow, so that each takes a fraction of a second however fast the line is.
class LinePace {
public:
  DWORD Size() const { return size_; }
  void Start() { started_ = ::GetTickCount64(); }
  void Done() {
    const ULONGLONG took = ::GetTickCount64() - started_;
    if (took < 50 && size_ < kChunk) size_ *= 2;
    else if (took > 200 && size_ > kSmallest) size_ /= 2;
  }

private:
  static constexpr DWORD kSmallest = 4u << 10;
  DWORD size_ = 16u << 10;
  ULONGLONG started_ = 0;
};
// A backup is nobody's web page: transfers never leave a copy in the Internet cache, and
// what the server lists is asked for afresh every time.
constexpr DWORD kNoCache = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD;

class Inet {
public:
  explicit Inet(HINTERNET h = nullptr) : h_(h) {}
  ~Inet() { Close(); }
  Inet(const Inet&) = delete;
  Inet& operator=(const Inet&) = delete;
  void Reset(HINTERNET h) {
    Close();
    h_ = h;
  }
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  bool Close() {
    if (!h_) return true;
    BOOL ok = ::InternetCloseHandle(h_);
    h_ = nullptr;
    return ok != FALSE;
  }

private:
  HINTERNET h_;
};

// Wine's WinINet keeps every FTP download in the Internet cache whatever the open flags
// say: a full copy of each restored archive, a part of each cancelled one. What a transfer
// handle wrote there is the program's own leftover, dropped once the handle is closed.
struct CacheCopy {
  std::wstring url, file;
};

CacheCopy CacheCopyOf(HINTERNET h) {
  const auto option = [h](DWORD which) {
    std::vector<wchar_t> buf(4096);
    DWORD size = static_cast<DWORD>((buf.size() - 1) * sizeof(wchar_t));
    return ::InternetQueryOptionW(h, which, buf.data(), &size) ? std::wstring(buf.data()) : std::wstring();
  };
  return {option(INTERNET_OPTION_URL), option(INTERNET_OPTION_DATAFILE_NAME)};
}

void ForgetCacheCopy(const CacheCopy& copy) {
  if (!copy.url.empty()) ::DeleteUrlCacheEntryW(copy.url.c_str());
  if (!copy.file.empty()) door::RemoveOwnFile(copy.file);
}

class Handle {
public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  void Close() {
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

private:
  HANDLE h_;
};

std::wstring LastReply() {
  // One generous buffer: not every implementation reports the length it needs.
  std::wstring text(8192, L'\0');
  DWORD err = 0, len = static_cast<DWORD>(text.size() - 1);
  if (!::InternetGetLastResponseInfoW(&err, text.data(), &len)) return {};
  text.resize(std::min<size_t>(len, text.size() - 1));
  return Trim(text);
}

// The three-digit code of the server's final answer line, 0 when there is none.
int ReplyCode(const std::wstring& reply) {
  size_t at = reply.find_last_of(L'\n', reply.size() > 1 ? reply.size() - 2 : 0);
  at = (at == std::wstring::npos) ? 0 : at + 1;
  if (reply.size() < at + 3) return 0;
  int code = 0;
  for (size_t i = at; i < at + 3; ++i) {
    if (!iswdigit(reply[i])) return 0;
    code = code * 10 + (reply[i] - L'0');
  }
  return code;
}

void Fail(FtpOutcome& out, FtpStage stage, FtpFailure f) {
  out.stage = stage;
  out.failure = f;
  out.error = ::GetLastError();
  if (out.error == ERROR_INTERNET_EXTENDED_ERROR) out.serverReply = LastReply();
  if (ReplyCode(out.serverReply) == 550 && f != FtpFailure::NoFolder) out.failure = FtpFailure::AccessDenied;
}

FtpFailure ConnectFailure(DWORD err, const std::wstring& reply) {
  switch (err) {
    case ERROR_INTERNET_NAME_NOT_RESOLVED: return FtpFailure::UnknownHost;
    case ERROR_INTERNET_CANNOT_CONNECT:
    case ERROR_INTERNET_TIMEOUT: return FtpFailure::CannotConnect;
    case ERROR_INTERNET_LOGIN_FAILURE:
    case ERROR_INTERNET_INCORRECT_PASSWORD:
    case ERROR_INTERNET_INCORRECT_USER_NAME: return FtpFailure::LoginRefused;
    case ERROR_INTERNET_CONNECTION_ABORTED:
    case ERROR_INTERNET_CONNECTION_RESET: return FtpFailure::Dropped;
    default: break;
  }
  int code = ReplyCode(reply);
  if (code == 530 || code == 331 || code == 332) return FtpFailure::LoginRefused;
  return FtpFailure::CannotConnect;
}

// An open session: connected, logged in and in the remote folder.
struct Session {
  Inet net, conn;
  std::wstring dir;
};

bool Open(const FtpSettings& s, Session& ses, FtpOutcome& out) {
  unsigned port = PortNumber(s.port);
  if (port == 0) {
    out.stage = FtpStage::Connect;
    out.failure = FtpFailure::BadPort;
    return false;
  }
  ses.net.Reset(::InternetOpenW(L"Vantrel", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  if (!ses.net) {
    Fail(out, FtpStage::Connect, FtpFailure::Other);
    return false;
  }
  DWORD t = s.timeoutMs;
  for (DWORD opt : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                    INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT})
    ::InternetSetOptionW(ses.net.get(), opt, &t, sizeof t);
  ses.conn.Reset(::InternetConnectW(ses.net.get(), Trim(s.host).c_str(), static_cast<INTERNET_PORT>(port),
                                    s.user.c_str(), s.password.c_str(), INTERNET_SERVICE_FTP,
                                    INTERNET_FLAG_PASSIVE, 0));
  if (!ses.conn) {
    out.stage = FtpStage::Connect;
    out.error = ::GetLastError();
    out.serverReply = LastReply();
    out.failure = ConnectFailure(out.error, out.serverReply);
    return false;
  }
  ses.dir = Trim(s.dir);
  if (ses.dir.empty()) ses.dir = L"/";
  if (!::FtpSetCurrentDirectoryW(ses.conn.get(), ses.dir.c_str())) {
    Fail(out, FtpStage::Connect, FtpFailure::NoFolder);
    out.serverReply = LastReply();
    return false;
  }
  return true;
}

constexpr long long kNotThere = -1;  // the server lists no such file
constexpr long long kNoAnswer = -2;  // the connection did not answer at all

// The size the server lists for a file. A listing, not SIZE: every server has one, and
// a raw command's answer cannot be read back through every WinINet.
long long RemoteSize(HINTERNET conn, const std::wstring& name) {
  WIN32_FIND_DATAW fd{};
  HINTERNET find = ::FtpFindFirstFileW(conn, name.c_str(), &fd, kNoCache, 0);
  if (!find) {
    DWORD err = ::GetLastError();
    if (err == ERROR_NO_MORE_FILES || (err == ERROR_INTERNET_EXTENDED_ERROR && ReplyCode(LastReply()) / 100 == 5))
      return kNotThere;
    return kNoAnswer;
  }
  ::InternetCloseHandle(find);
  return (static_cast<long long>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
}

}  // namespace

unsigned PortNumber(const std::wstring& text) {
  std::wstring t = Trim(text);
  if (t.empty()) return 21;
  long long v = 0;
  if (!TryParseInt64(t, v) || v < 1 || v > 65535) return 0;
  return static_cast<unsigned>(v);
}

FtpOutcome FtpUpload(const FtpSettings& s, const std::wstring& localPath, Table* ftpBackup, const FtpHooks& hooks) {
  FtpOutcome out;
  Session ses;
  if (!Open(s, ses, out)) return out;
  const std::wstring name = FileNamePart(localPath);
  Handle file(::CreateFileW(localPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  LARGE_INTEGER size{};
  if (!file.ok() || !::GetFileSizeEx(file.get(), &size)) {
    Fail(out, FtpStage::Transfer, FtpFailure::LocalFile);
    return out;
  }
  if (hooks.progress) {
    hooks.progress->SetMax(size.QuadPart);
    hooks.progress->SetPosition(0);
  }
  if (hooks.onTransferStart) hooks.onTransferStart();
  Inet remote(::FtpOpenFileW(ses.conn.get(), name.c_str(), GENERIC_WRITE, FTP_TRANSFER_TYPE_BINARY | kNoCache, 0));
  if (!remote) {
    Fail(out, FtpStage::Transfer, FtpFailure::Dropped);
    if (out.serverReply.empty()) out.serverReply = LastReply();
    if (ReplyCode(out.serverReply) == 550) out.failure = FtpFailure::AccessDenied;
    return out;
  }
  std::string buf(kChunk, '\0');
  bool broken = false, stopped = false;
  LinePace pace;
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), buf.data(), pace.Size(), &got, nullptr)) {
      Fail(out, FtpStage::Transfer, FtpFailure::LocalFile);
      broken = true;
      break;
    }
    if (got == 0) break;
    DWORD sent = 0;
    pace.Start();
    while (sent < got) {
      DWORD n = 0;
      if (!::InternetWriteFile(remote.get(), buf.data() + sent, got - sent, &n) || n == 0) {
        Fail(out, FtpStage::Transfer, FtpFailure::Dropped);
        broken = true;
        break;
      }
      sent += n;
    }
    pace.Done();
    if (broken) break;
    out.bytes += got;
    if (hooks.progress) hooks.progress->SetPosition(static_cast<long long>(out.bytes));
    hooks.work.Pump();
    if (hooks.work.Stopped()) {
      stopped = true;
      break;
    }
  }
  bool closed = remote.Close();
  if (stopped || broken) {
    if (stopped) {
      out.stage = FtpStage::Transfer;
      out.failure = FtpFailure::Cancelled;
    }
    // What reached the server is no backup; remove it if the connection still serves.
    ::FtpDeleteFileW(ses.conn.get(), name.c_str());
    return out;
  }
  long long there = RemoteSize(ses.conn.get(), name);
  // Only the listed size proves that the upload arrived whole.
  if (!closed || there != size.QuadPart) {
    Fail(out, FtpStage::Transfer, FtpFailure::Dropped);
    return out;
  }
  if (ftpBackup) {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    Record r;
    r.SetDateTime(L"Date", now)
        .Set(L"Session", s.session)
        .Set(L"Host", s.host)
        .Set(L"Port", Trim(s.port).empty() ? L"21" : s.port)
        .Set(L"Dir", ses.dir)
        .Set(L"User", s.user)
        .Set(L"Password", s.password)
        .Set(L"FileName", name);
    if (!ftpBackup->Append(r)) {
      out.stage = FtpStage::Register;
      out.failure = FtpFailure::Other;
      return out;
    }
  }
  if (!ses.conn.Close()) {
    out.stage = FtpStage::Disconnect;
    out.failure = FtpFailure::Other;
    return out;
  }
  out.stage = FtpStage::Done;
  return out;
}

FtpOutcome FtpDownload(const FtpSettings& s, const std::wstring& localPath, const FtpHooks& hooks) {
  FtpOutcome out;
  Session ses;
  if (!Open(s, ses, out)) return out;
  const std::wstring name = FileNamePart(localPath);
  long long size = RemoteSize(ses.conn.get(), name);
  if (size == kNoAnswer) {
    Fail(out, FtpStage::Transfer, FtpFailure::Dropped);
    return out;
  }
  if (hooks.progress) {
    hooks.progress->SetMax(size > 0 ? size : 0);
    hooks.progress->SetPosition(0);
  }
  if (hooks.onTransferStart) hooks.onTransferStart();
  Inet remote(::FtpOpenFileW(ses.conn.get(), name.c_str(), GENERIC_READ, FTP_TRANSFER_TYPE_BINARY | kNoCache, 0));
  if (!remote) {
    Fail(out, FtpStage::Transfer, FtpFailure::Dropped);
    if (out.serverReply.empty()) out.serverReply = LastReply();
    if (ReplyCode(out.serverReply) == 550) out.failure = FtpFailure::AccessDenied;
    return out;
  }
  struct CacheGuard {
    Inet& handle;
    CacheCopy copy;
    ~CacheGuard() {
      handle.Close();
      ForgetCacheCopy(copy);
    }
  } forget{remote, CacheCopyOf(remote.get())};
  std::wstring folder = localPath.substr(0, localPath.find_last_of(L"\\/") + 1);
  wchar_t temp[MAX_PATH + 1] = {};
  if (folder.empty() || folder.size() >= MAX_PATH - 14 || !::GetTempFileNameW(folder.c_str(), L"vtd", 0, temp)) {
    Fail(out, FtpStage::Transfer, FtpFailure::LocalFile);
    return out;
  }
  // The empty file GetTempFileNameW made is opened as it is: a file truncated on opening is
  // written out to the disk when it is closed on ext4 (where Wine runs), which made the close
  // of a 300 MiB download cost a tenth of a second.
  Handle file(::CreateFileW(temp, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  bool ok = file.ok();
  if (!ok) Fail(out, FtpStage::Transfer, FtpFailure::LocalFile);
  std::string buf(kChunk, '\0');
  LinePace pace;
  while (ok) {
    DWORD got = 0;
    pace.Start();
    const BOOL read = ::InternetReadFile(remote.get(), buf.data(), pace.Size(), &got);
    pace.Done();
    if (!read) {
      Fail(out, FtpStage::Transfer, FtpFailure::Dropped);
      ok = false;
      break;
    }
    if (got == 0) break;
    DWORD written = 0;
    if (!::WriteFile(file.get(), buf.data(), got, &written, nullptr) || written != got) {
      Fail(out, FtpStage::Transfer, FtpFailure::LocalFile);
      ok = false;
      break;
    }
    out.bytes += got;
    if (hooks.progress) hooks.progress->SetPosition(static_cast<long long>(out.bytes));
    hooks.work.Pump();
    if (hooks.work.Stopped()) {
      out.stage = FtpStage::Transfer;
      out.failure = FtpFailure::Cancelled;
      ok = false;
    }
  }
  file.Close();
  bool closed = remote.Close();
  // A connection that breaks mid-way can look like the end of the file: the size tells.
  if (ok && (!closed || (size >= 0 && static_cast<long long>(out.bytes) != size))) {
    out.stage = FtpStage::Transfer;
    out.failure = FtpFailure::Dropped;
    ok = false;
  }
  if (!ok) {
    door::RemoveOwnFile(temp);
    return out;
  }
  if (door::Outcome placed = PutArchiveInPlace(temp, localPath); !placed) {
    out.stage = FtpStage::Transfer;
    out.failure = FtpFailure::LocalFile;
    out.error = placed.Code();
    return out;
  }
  out.stage = ses.conn.Close() ? FtpStage::Done : FtpStage::Disconnect;
  return out;
}

std::vector<FtpSettings> ReadFtpConnections(Table& connections) {
  std::vector<FtpSettings> list;
  for (const Record& r : connections.ReadAll()) {
    FtpSettings s;
    s.session = r.Get(L"Session");
    s.host = r.Get(L"Host");
    s.port = r.Get(L"Port");
    s.dir = r.Get(L"Dir");
    s.user = r.Get(L"User");
    s.password = r.Get(L"Password");
    list.push_back(std::move(s));
  }
  return list;
}

bool SaveFtpConnection(Table& connections, const FtpSettings& s) {
  Record r;
  r.Set(L"Session", s.session)
      .Set(L"Host", s.host)
      .Set(L"Port", s.port)
      .Set(L"Dir", s.dir)
      .Set(L"User", s.user)
      .Set(L"Password", s.password);
  return connections.SaveByKey(L"Session", r).has_value();
}

bool RemoveFtpConnection(Table& connections, const std::wstring& session) {
  return connections.DeleteByValue(L"Session", session, Match::IgnoreCase, Scope::All) >= 0;
}

}  // namespace vtl
