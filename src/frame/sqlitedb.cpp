/*
 * Opens one SQLite file per Database and wraps its prepared statements. Open first looks at the
 * file with plain Win32 reads and sorts it as missing, empty, carrying the SQLite header, foreign
 * or unreadable. Foreign and unreadable files are refused. A header file with a non-empty journal
 * beside it is first tried on temporary copies. Only then does Connect hand the file to SQLite: a
 * new database gets UTF-16 encoding, and an existing one must pass the quick check. reason_
 * carries the text of the last refusal, and Statement owns one sqlite3_stmt, finalizing it when it
 * is destroyed or replaced.
 */
#include "frame/sqlitedb.h"

#include <windows.h>
#include <sqlite3.h>

#include <string>
#include <utility>

#include "frame/door.h"
#include "frame/strings.h"
#include "frame/win/handles.h"

namespace vtl::db {

namespace {

// FormatMessageW allocates the text and LocalMem frees it. Trim removes the trailing line end
// along with any blanks. When the system has no text for the code, the reply is "system error "
// plus the number.
std::wstring SystemErrorText(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  win::LocalMem owner(text);
  std::wstring out = n ? Trim(std::wstring_view(text, n)) : std::wstring();
  if (out.empty()) out = L"system error " + std::to_wstring(code);
  return out;
}

// Missing and Empty lead to a new database and SqliteHeader to the checks; Foreign and Unreadable
// make Open refuse the file.
enum class FileKind { Missing, Empty, SqliteHeader, Foreign, Unreadable };

// Looks at the file without SQLite: SQLite would otherwise be the first to touch it, and
// a stale journal beside a file that is no database would be played back into it.
FileKind Inspect(const std::wstring& path, std::wstring& reason) {
  const DWORD attrs = ::GetFileAttributesW(path.c_str());
  // Only "file not found" and "path not found" count as missing; any other failure, such as access
  // denied, makes the file unreadable and keeps the system's text.
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return FileKind::Missing;
    reason = SystemErrorText(err);
    return FileKind::Unreadable;
  }
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) {
    reason = L"a folder has the name of the database file";
    return FileKind::Unreadable;
  }
  // Full sharing lets the look succeed while another process already holds the file open with its
  // own connection.
  win::FileHandle f(::CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) {
    reason = SystemErrorText(::GetLastError());
    return FileKind::Unreadable;
  }
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(f.get(), &size)) {
    reason = SystemErrorText(::GetLastError());
    return FileKind::Unreadable;
  }
  // Zero bytes is settled here, before any read, so an empty file is never called foreign.
  if (size.QuadPart == 0) return FileKind::Empty;
  char head[16] = {};
  DWORD read = 0;
  if (!::ReadFile(f.get(), head, sizeof head, &read, nullptr)) {
    reason = SystemErrorText(::GetLastError());
    return FileKind::Unreadable;
  }
  // A file shorter than 16 bytes is foreign too: a 10-byte text file reads 10, not 16, and is
  // refused without being written.
  if (read != sizeof head || std::string_view(head, sizeof head) != kSqliteMagic) {
    reason = L"the file is not a database";
    return FileKind::Foreign;
  }
  return FileKind::SqliteHeader;
}

// Only a regular file of at least one byte counts. Both halves of the size are tested, so a
// journal whose low 32 bits are zero still counts.
bool HasJournal(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return ::GetFileAttributesExW((path + L"-journal").c_str(), GetFileExInfoStandard, &data) &&
         !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0);
}

bool IsDamageCode(int rc) {
  // Connect turns on extended result codes, whose low byte is the primary code. For example 267 &
  // 0xFF = 11, which is SQLITE_CORRUPT.
  const int primary = rc & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace

// The source is left empty, so only one of the two objects finalizes the statement.
Statement::Statement(Statement&& o) noexcept : s_(std::exchange(o.s_, nullptr)) {}

Statement& Statement::operator=(Statement&& o) noexcept {
  // The self-check keeps a self-move from finalizing the statement it would then keep; finalizing
  // a null statement does nothing.
  if (this != &o) {
    sqlite3_finalize(s_);
    s_ = std::exchange(o.s_, nullptr);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(s_); }

bool Statement::BindText(int index, std::wstring_view value) {
  static_assert(sizeof(wchar_t) == 2, "text is bound as UTF-16");
  // A zero-length value still needs a non-null pointer, or it would bind as NULL.
  static const wchar_t empty[1] = {L'\0'};
  const wchar_t* data = value.empty() ? empty : value.data();
  // The length is counted in bytes, two per character, so "abc" binds 6. SQLITE_TRANSIENT makes
  // SQLite take its own copy, so the view may end after the call.
  return s_ && sqlite3_bind_text16(s_, index, data, static_cast<int>(value.size() * 2),
                                   SQLITE_TRANSIENT) == SQLITE_OK;
}

bool Statement::BindInt64(int index, long long value) {
  return s_ && sqlite3_bind_int64(s_, index, value) == SQLITE_OK;
}

// A closed statement answers SQLITE_MISUSE, which every caller's "not SQLITE_DONE" branch treats
// as a failure.
int Statement::Step() { return s_ ? sqlite3_step(s_) : SQLITE_MISUSE; }

std::wstring Statement::ColumnText(int column) const {
  if (!s_) return {};
  // The text is fetched before its byte count, so the count describes the UTF-16 form just
  // produced.
  const void* text = sqlite3_column_text16(s_, column);
  const int bytes = sqlite3_column_bytes16(s_, column);
  if (!text || bytes <= 0) return {};
  return std::wstring(static_cast<const wchar_t*>(text), static_cast<size_t>(bytes) / 2);
}

long long Statement::ColumnInt64(int column) const {
  return s_ ? sqlite3_column_int64(s_, column) : 0;
}

bool Database::Open(const std::wstring& path) {
  // Any earlier connection and its state are dropped first, so a failed Open always leaves the
  // object closed.
  Close();
  path_ = path;
  reason_.clear();
  created_ = false;

  const FileKind kind = Inspect(path, reason_);
  if (kind == FileKind::Foreign || kind == FileKind::Unreadable) return false;
  // A file of no bytes holds nothing to lose; SQLite takes it as a new database.
  created_ = kind == FileKind::Missing || kind == FileKind::Empty;

  // SQLite plays a journal left by an interrupted change back into the file on first
  // read. That is how a sound database repairs itself, but a damaged file would be
  // written before anyone looked at it; so the playback is tried on copies first.
  if (kind == FileKind::SqliteHeader && HasJournal(path) && !TrialPlayback(path, reason_))
    return false;

  // Only a missing file needs the create flag; an empty file already exists.
  if (!Connect(path, kind == FileKind::Missing)) return false;

  if (created_) {
    // Stored as UTF-16 so that every path the system can name comes back unchanged.
    if (!Exec("PRAGMA encoding = 'UTF-16le'")) {
      reason_ = ErrorText();
      Close();
      return false;
    }
    return true;
  }
  // A failed check closes the connection, so IsOpen is false and nothing is written to the file.
  if (!CheckConsistency()) {
    Close();
    return false;
  }
  return true;
}

bool Database::Connect(const std::wstring& path, bool create) {
  int flags = SQLITE_OPEN_READWRITE;
  if (create) flags |= SQLITE_OPEN_CREATE;
  sqlite3* raw = nullptr;
  // SQLite takes the file name as UTF-8.
  const int rc = sqlite3_open_v2(WideToUtf8(path).c_str(), &raw, flags, nullptr);
  db_ = raw;
  if (rc != SQLITE_OK) {
    // SQLite may hand back a connection even when the open fails, so its message is read before
    // Close. No connection at all is reported as out of memory.
    reason_ = db_ ? Utf8ToWide(sqlite3_errmsg(db_)) : L"out of memory";
    Close();
    return false;
  }
  sqlite3_extended_result_codes(db_, 1);
  // The main program and the tray scheduler may write the same file at once (a scheduled
  // run records its registry backup): the later one waits rather than failing at once.
  sqlite3_busy_timeout(db_, 10000);
  return true;
}

// The original and its journal are never given to SQLite here. The trial connection opens the
// copy, and the quick check makes SQLite play the copied journal back into the copy.
bool Database::TrialPlayback(const std::wstring& path, std::wstring& reason) {
  wchar_t tempFolder[MAX_PATH + 1] = {};
  wchar_t name[MAX_PATH + 1] = {};
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, tempFolder);
  // A return above MAX_PATH means the buffer was too small. GetTempFileNameW creates an empty file
  // under the unique name, and the copy overwrites it.
  if (n == 0 || n > MAX_PATH || !::GetTempFileNameW(tempFolder, L"vtl", 0, name)) {
    reason = L"the journal beside the file could not be checked (" +
             SystemErrorText(::GetLastError()) + L")";
    return false;
  }
  const std::wstring copy = name;
  const std::wstring journal = path + L"-journal";
  bool ok = ::CopyFileW(path.c_str(), copy.c_str(), FALSE) &&
            ::CopyFileW(journal.c_str(), (copy + L"-journal").c_str(), FALSE);
  if (!ok) {
    reason = L"the journal beside the file could not be checked (" +
             SystemErrorText(::GetLastError()) + L")";
  } else {
    // trial goes out of scope before the removals below, so its connection is already closed when
    // the copies are deleted.
    Database trial;
    trial.path_ = copy;
    ok = trial.Connect(copy, false) && trial.CheckConsistency();
    if (!ok) reason = trial.reason_ + L"; the journal beside it does not repair it";
  }
  // Both copies are removed whether the trial passed or failed.
  door::RemoveOwnFile(copy);
  door::RemoveOwnFile(copy + L"-journal");
  return ok;
}

bool Database::CheckConsistency() {
  // quick_check answers a single row "ok" for a sound file; otherwise its first row describes the
  // first problem found.
  Statement check = Prepare("PRAGMA quick_check");
  if (!check) {
    reason_ = L"the file is damaged (" + ErrorText() + L")";
    return false;
  }
  int rc = check.Step();
  if (rc != SQLITE_ROW) {
    reason_ = L"the file is damaged (" + ErrorText() + L")";
    return false;
  }
  const std::wstring first = check.ColumnText(0);
  if (first != L"ok") {
    reason_ = L"the file is damaged (" + first + L")";
    return false;
  }
  return true;
}

void Database::Close() noexcept {
  if (db_) {
    // sqlite3_close_v2 waits until statements still alive are finalized before freeing the
    // connection.
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

Statement Database::Prepare(std::string_view sql) {
  if (!db_) return Statement();
  sqlite3_stmt* s = nullptr;
  // Only the first statement of the text is compiled, since the tail is ignored. The length is
  // passed explicitly, so the view needs no terminating null.
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &s, nullptr) != SQLITE_OK) {
    sqlite3_finalize(s);
    return Statement();
  }
  return Statement(s);
}

bool Database::Exec(std::string_view sql) {
  Statement s = Prepare(sql);
  if (!s) return false;
  int rc;
  // Any rows are stepped over and discarded; only a clean SQLITE_DONE counts as success.
  while ((rc = s.Step()) == SQLITE_ROW) {
  }
  return rc == SQLITE_DONE;
}

long long Database::Changes() const { return db_ ? sqlite3_changes(db_) : 0; }

// A closed database reports SQLITE_CANTOPEN, so callers still get a failure code.
int Database::ErrorCode() const { return db_ ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN; }

long long Database::LastInsertRowId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

std::wstring Database::ErrorText() const {
  // Once closed, the stored reason stands in for SQLite's message, so a failure after
  // CloseIfDamaged still has text.
  if (!db_) return reason_;
  const void* text = sqlite3_errmsg16(db_);
  return text ? std::wstring(static_cast<const wchar_t*>(text)) : std::wstring();
}

bool Database::CloseIfDamaged(int resultCode) {
  // A damaged file is closed at once, and the reason is set before Close while SQLite's message
  // can still be read.
  if (!db_ || !IsDamageCode(resultCode)) return false;
  reason_ = L"the file is damaged (" + ErrorText() + L")";
  Close();
  return true;
}

}  // namespace vtl::db
