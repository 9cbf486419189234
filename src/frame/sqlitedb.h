#pragma once
// One SQLite database file with one connection, opened so that a file which is not
// already a sound database is never written: such a file may hold the user's lists, and
// only the user decides to replace it.
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace vtl::db {

// One prepared statement. Values are always bound, never spliced into the SQL text.
class Statement {
public:
  Statement() noexcept = default;
  explicit Statement(sqlite3_stmt* s) noexcept : s_(s) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& o) noexcept;
  Statement& operator=(Statement&& o) noexcept;
  ~Statement();

  explicit operator bool() const noexcept { return s_ != nullptr; }
  // Parameters count from 1, as in SQLite.
  bool BindText(int index, std::wstring_view value);
  bool BindInt64(int index, long long value);
  int Step();  // SQLITE_ROW, SQLITE_DONE or an error code
  std::wstring ColumnText(int column) const;  // NULL reads as empty
  long long ColumnInt64(int column) const;

private:
  sqlite3_stmt* s_ = nullptr;
};

class Database {
public:
  Database() noexcept = default;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database() { Close(); }

  // Opens the file, starting a new database when it does not exist or holds no bytes.
  // An existing file is used only when it carries the SQLite header and passes SQLite's
  // own consistency check (after playing back a journal of an interrupted change, when
  // that playback, tried on copies, gives a sound database); otherwise it is left
  // untouched, false is returned and FailureReason() says why.
  bool Open(const std::wstring& path);
  void Close() noexcept;

  bool IsOpen() const noexcept { return db_ != nullptr; }
  bool WasCreated() const noexcept { return created_; }
  const std::wstring& Path() const noexcept { return path_; }
  const std::wstring& FailureReason() const noexcept { return reason_; }

  // An empty statement when the database is closed or the SQL is refused.
  Statement Prepare(std::string_view sql);
  // Runs a fixed statement that takes no values and returns no rows.
  bool Exec(std::string_view sql);
  long long Changes() const;
  int ErrorCode() const;
  long long LastInsertRowId() const;
  std::wstring ErrorText() const;

  // Looks at the result of a failed step: when it shows that the file is damaged the
  // connection is closed, so nothing more is read from or written to it. Returns true
  // when that happened.
  bool CloseIfDamaged(int resultCode);

private:
  bool Connect(const std::wstring& path, bool create);
  bool CheckConsistency();
  static bool TrialPlayback(const std::wstring& path, std::wstring& reason);

  sqlite3* db_ = nullptr;
  std::wstring path_;
  std::wstring reason_;
  bool created_ = false;
};

// The header every SQLite database file starts with.
inline constexpr std::string_view kSqliteMagic{"SQLite format 3\0", 16};

}  // namespace vtl::db
