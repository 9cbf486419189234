/*
 * Maps the program's fixed lists onto two SQLite databases: the first ten table definitions go to
 * the data file and the last to the recycle file. TableStore owns both Database objects and one
 * Table per definition. Open opens both files, then each Table checks that an existing table has
 * all its fields or creates the table. Every statement is built from the definitions, and every
 * value is bound. Secret fields are protected on write and revealed on read. Each failure is
 * reported to the store, which keeps one problem per file and closes a database found damaged.
 */
#include "frame/tables.h"

#include <sqlite3.h>

#include <cstdio>

#include "frame/appfolder.h"
#include "frame/dpapi.h"
#include "frame/junkpatterns.h"
#include "frame/sqlitedb.h"
#include "frame/strings.h"
#include "frame/trace.h"

namespace vtl {

namespace {

constexpr FieldType kDate = FieldType::DateTime;
constexpr FieldType kText = FieldType::Text;

constexpr FieldDef kJunkFilesFields[] = {{L"Extension"}, {L"ExtensionDescription"}};
constexpr FieldDef kFolderFields[] = {{L"Folder"}};
constexpr FieldDef kDuplicatesFields[] = {{L"FileName"}};
constexpr FieldDef kSplitFields[] = {{L"Date", kDate}, {L"OriginalFileName"}, {L"NewFileName"}};
constexpr FieldDef kLocalBackupFields[] = {{L"Date", kDate}, {L"FileName"}};
constexpr FieldDef kFTPBackupFields[] = {
    {L"Date", kDate}, {L"FileName"}, {L"Host"},  {L"Port"},
    {L"User"},        {L"Password", kText, true}, {L"Dir"}, {L"Session"}};
constexpr FieldDef kFTPConnectionsFields[] = {{L"Session"}, {L"Host"},
                                              {L"Port"},    {L"User"},
                                              {L"Password", kText, true}, {L"Dir"}};
// The program's own registry backups: which file, when, made by which feature, and
// whether it was put back already. Undo replays only files listed here.
constexpr FieldDef kRegistryBackupsFields[] = {
    {L"Date", kDate}, {L"FileName"}, {L"Source"}, {L"State"}, {L"Check"}};
// The change journal (frame/journal.h): one record per change made to the system, with
// everything needed to put it back in Data.
constexpr FieldDef kJournalFields[] = {{L"Date", kDate}, {L"Part"},  {L"Session"}, {L"Line"},    {L"Kind"},
                                       {L"State"},       {L"Owner"}, {L"Recycled"}, {L"Data"}};
constexpr FieldDef kRecoveryFilesFields[] = {
    {L"Date", kDate}, {L"OriginalFileName"}, {L"NewLocation"}, {L"NewFileName"}};

// In the order of the store's accessors; the last one lives in the recycle database.
constexpr TableDef kTables[] = {
    {L"JunkFiles", kJunkFilesFields},         {L"FolderCleaner", kFolderFields},
    {L"Duplicates", kDuplicatesFields},       {L"OraganizeToFolders", kFolderFields},
    {L"Split", kSplitFields},                 {L"LocalBackup", kLocalBackupFields},
    {L"FTPBackup", kFTPBackupFields},         {L"FTPConnections", kFTPConnectionsFields},
    {L"RegistryBackups", kRegistryBackupsFields}, {L"Journal", kJournalFields},
    {L"RecoveryFiles", kRecoveryFilesFields},
};
// kTables has eleven entries: indexes 0 to 9 use the data database and index 10 (RecoveryFiles)
// uses the recycle one. A table added before the last entry needs this count raised.
constexpr size_t kDataTableCount = 10;

// Table and field names are our own constants, never a caller's text.
std::string Quoted(std::wstring_view name) {
  // Double quotes make the name an identifier, so a field such as Check, which is an SQL keyword,
  // is still read as a column name.
  std::string out(1, '"');
  out += WideToUtf8(name);
  out += '"';
  return out;
}

bool Matches(std::wstring_view a, std::wstring_view b, Match match) {
  return match == Match::Exact ? a == b : EqualsNoCase(a, b);
}

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 2000 is a leap year and 1900 is not. month must already be 1 to 12, as
  // TextToDateTime checks it before calling.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

void MakeFolders(const std::wstring& folder) {
  // The search starts at index 3 so the root "D:\" is skipped. "D:\A\B" creates D:\A, then D:\A\B.
  // Failures, such as a folder that already exists, are ignored, and a folder that truly cannot be
  // made shows up when the database opens.
  for (size_t pos = folder.find(L'\\', 3); pos != std::wstring::npos;
       pos = folder.find(L'\\', pos + 1))
    ::CreateDirectoryW(folder.substr(0, pos).c_str(), nullptr);
  ::CreateDirectoryW(folder.c_str(), nullptr);
}

// The clear text of a stored secret. A value without the protection marker was stored in
// clear and is taken as it is; one that cannot be unprotected reads as empty.
std::wstring Reveal(const std::wstring& stored) {
  // An empty value is returned as it is, without looking for the marker.
  if (stored.empty() || !IsProtectedText(stored)) return stored;
  return UnprotectText(stored).value_or(std::wstring());
}

}  // namespace

std::wstring DateTimeToText(const SYSTEMTIME& t) {
  wchar_t buf[32];
  // Each part is cut to its width, so the text always has the 23-character shape that
  // TextToDateTime accepts. A year with five digits keeps only its last four.
  std::swprintf(buf, std::size(buf), L"%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear % 10000u,
                t.wMonth % 100u, t.wDay % 100u, t.wHour % 100u, t.wMinute % 100u,
                t.wSecond % 100u, t.wMilliseconds % 1000u);
  return buf;
}

std::optional<SYSTEMTIME> TextToDateTime(std::wstring_view text) {
  // Positions of the separators in "YYYY-MM-DD hh:mm:ss.zzz"; all others are digits.
  static constexpr std::wstring_view kShape = L"0000-00-00 00:00:00.000";
  // The length test comes first, so the digit loop below never reads past the text.
  if (text.size() != kShape.size()) return std::nullopt;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= L'0' && text[i] <= L'9';
    if (kShape[i] == L'0' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  auto num = [&](size_t pos, size_t len) {
    int v = 0;
    for (size_t i = pos; i < pos + len; ++i) v = v * 10 + (text[i] - L'0');
    return v;
  };
  const int year = num(0, 4), month = num(5, 2), day = num(8, 2);
  const int hour = num(11, 2), minute = num(14, 2), second = num(17, 2), ms = num(20, 3);
  // Years before 1601 are refused because a FILETIME cannot express them. Milliseconds need no
  // check, since three digits cannot exceed 999.
  if (year < 1601 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour > 23 || minute > 59 || second > 59)
    return std::nullopt;
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(year);
  t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day);
  t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute);
  t.wSecond = static_cast<WORD>(second);
  t.wMilliseconds = static_cast<WORD>(ms);
  // Fills in the day of the week.
  FILETIME ft;
  SYSTEMTIME full;
  // If either conversion fails, wDayOfWeek stays 0.
  if (::SystemTimeToFileTime(&t, &ft) && ::FileTimeToSystemTime(&ft, &full))
    t.wDayOfWeek = full.wDayOfWeek;
  return t;
}

const std::wstring& Record::Get(std::wstring_view field) const {
  // A missing field yields a reference to one static empty string that lives for the whole
  // program, never a temporary.
  static const std::wstring empty;
  auto it = values_.find(field);
  return it == values_.end() ? empty : it->second;
}

bool Record::Has(std::wstring_view field) const { return values_.find(field) != values_.end(); }

Record& Record::Set(std::wstring_view field, std::wstring value) {
  auto it = values_.find(field);
  // An existing field is overwritten, never duplicated. The returned reference allows chained Set
  // calls.
  if (it == values_.end()) values_.emplace(std::wstring(field), std::move(value));
  else it->second = std::move(value);
  return *this;
}

std::optional<SYSTEMTIME> Record::GetDateTime(std::wstring_view field) const {
  return TextToDateTime(Get(field));
}

Record& Record::SetDateTime(std::wstring_view field, const SYSTEMTIME& t) {
  return Set(field, DateTimeToText(t));
}

// A table whose database was closed after damage turns unusable here without any flag being
// touched.
bool Table::IsUsable() const { return db_.IsOpen() && fieldsOk_; }

const FieldDef* Table::Field(std::wstring_view name) const {
  for (const FieldDef& f : def_.Fields)
    if (f.Name == name) return &f;
  return nullptr;
}

bool Table::Validate(const Record& r) const {
  // Every field of the record must be in the definition, and a date field must be empty or parse.
  // Fields left out of the record are allowed.
  for (const auto& [name, value] : r.Values()) {
    const FieldDef* f = Field(name);
    if (!f) return false;
    if (f->Type == FieldType::DateTime && !value.empty() && !TextToDateTime(value)) return false;
  }
  return true;
}

std::optional<std::wstring> Table::StoredForm(const FieldDef& f, const std::wstring& value) const {
  // Plain fields and empty secrets pass unchanged. When this yields an empty optional, Append and
  // Edit stop before the statement runs.
  if (!f.Secret || value.empty()) return value;
  return ProtectText(value);
}

void Table::Failed(int resultCode) const {
  // A damaged file is closed and its stored reason reported; otherwise SQLite's current message is
  // reported. Report keeps only the first problem of each file.
  if (db_.CloseIfDamaged(resultCode)) store_.Report(db_.Path(), db_.FailureReason());
  else store_.Report(db_.Path(), db_.ErrorText());
}

std::vector<Record> Table::ReadAll() const { return Read(nullptr, {}); }

std::vector<Record> Table::ReadWhere(std::wstring_view field, const std::vector<std::wstring>& values) const {
  const FieldDef* f = Field(field);
  // Secret fields cannot be matched in SQL because their stored text is protected. An empty list
  // returns no rows without touching the database.
  if (!f || f->Secret || values.empty()) return {};
  return Read(f, values);
}

std::vector<Record> Table::Read(const FieldDef* where, const std::vector<std::wstring>& values) const {
  std::vector<Record> rows;
  if (!IsUsable()) return rows;
  // Column 0 is the rowid, and field i of the definition is column i + 1. For Duplicates with two
  // values this builds SELECT rowid, "FileName" FROM "Duplicates" WHERE "FileName" IN (?, ?) ORDER
  // BY rowid.
  std::string sql = "SELECT rowid";
  for (const FieldDef& f : def_.Fields) sql += ", " + Quoted(f.Name);
  sql += " FROM " + Quoted(def_.Name);
  if (where) {
    sql += " WHERE " + Quoted(where->Name) + " IN (";
    for (size_t i = 0; i < values.size(); ++i) sql += i ? ", ?" : "?";
    sql += ")";
  }
  sql += " ORDER BY rowid";
  db::Statement s = db_.Prepare(sql);
  if (!s) {
    Failed(db_.ErrorCode());
    return rows;
  }
  for (size_t i = 0; where && i < values.size(); ++i)
    if (!s.BindText(static_cast<int>(i + 1), values[i])) return rows;
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) {
    Record r;
    r.RowId = s.ColumnInt64(0);
    int col = 1;
    for (const FieldDef& f : def_.Fields) {
      std::wstring v = s.ColumnText(col++);
      r.Set(f.Name, f.Secret ? Reveal(v) : std::move(v));
    }
    rows.push_back(std::move(r));
  }
  if (rc != SQLITE_DONE) {
    // A list that stops half way would look complete; show none rather than part.
    Failed(rc);
    rows.clear();
  }
  return rows;
}

std::optional<long long> Table::Append(const Record& r) {
  if (!IsUsable() || !Validate(r)) return std::nullopt;
  // Every field of the definition is bound, so a field the record lacks is stored as empty text.
  std::string sql = "INSERT INTO " + Quoted(def_.Name) + " (";
  std::string marks;
  for (size_t i = 0; i < def_.Fields.size(); ++i) {
    sql += (i ? ", " : "") + Quoted(def_.Fields[i].Name);
    marks += i ? ", ?" : "?";
  }
  sql += ") VALUES (" + marks + ")";
  db::Statement s = db_.Prepare(sql);
  if (!s) {
    Failed(db_.ErrorCode());
    return std::nullopt;
  }
  int index = 1;
  for (const FieldDef& f : def_.Fields) {
    std::optional<std::wstring> stored = StoredForm(f, r.Get(f.Name));
    if (!stored || !s.BindText(index++, *stored)) return std::nullopt;
  }
  const int rc = s.Step();
  if (rc != SQLITE_DONE) {
    Failed(rc);
    return std::nullopt;
  }
  return db_.LastInsertRowId();
}

bool Table::Edit(const Record& r) {
  // Only the fields present in the record are set. Field(name) below cannot be null because
  // Validate has already passed.
  if (!IsUsable() || r.RowId == 0 || r.Values().empty() || !Validate(r)) return false;
  std::string sql = "UPDATE " + Quoted(def_.Name) + " SET ";
  bool first = true;
  for (const auto& [name, value] : r.Values()) {
    sql += (first ? "" : ", ") + Quoted(Field(name)->Name) + " = ?";
    first = false;
  }
  sql += " WHERE rowid = ?";
  db::Statement s = db_.Prepare(sql);
  if (!s) {
    Failed(db_.ErrorCode());
    return false;
  }
  int index = 1;
  for (const auto& [name, value] : r.Values()) {
    std::optional<std::wstring> stored = StoredForm(*Field(name), value);
    if (!stored || !s.BindText(index++, *stored)) return false;
  }
  if (!s.BindInt64(index, r.RowId)) return false;
  const int rc = s.Step();
  if (rc != SQLITE_DONE) {
    Failed(rc);
    return false;
  }
  // An unknown rowid changes nothing, so the call returns false without reporting.
  return db_.Changes() == 1;
}

bool Table::Delete(long long rowId) {
  if (!IsUsable()) return false;
  db::Statement s = db_.Prepare("DELETE FROM " + Quoted(def_.Name) + " WHERE rowid = ?");
  if (!s) {
    Failed(db_.ErrorCode());
    return false;
  }
  if (!s.BindInt64(1, rowId)) return false;
  const int rc = s.Step();
  if (rc != SQLITE_DONE) {
    Failed(rc);
    return false;
  }
  return db_.Changes() == 1;
}

bool Table::Begin() {
  if (!IsUsable()) return false;
  // IMMEDIATE takes the write lock when the batch starts, so a second writer waits through the
  // busy timeout there rather than failing halfway through the batch.
  if (db_.Exec("BEGIN IMMEDIATE")) return true;
  Failed(db_.ErrorCode());
  return false;
}

bool Table::Commit() {
  if (!db_.IsOpen()) return false;
  if (db_.Exec("COMMIT")) return true;
  // The code is read before ROLLBACK replaces it with the result of the rollback.
  const int code = db_.ErrorCode();
  // A commit that failed may leave the batch open: nothing of it is kept.
  db_.Exec("ROLLBACK");
  Failed(code);
  return false;
}

void Table::Rollback() {
  if (db_.IsOpen()) db_.Exec("ROLLBACK");
}

bool Table::InOneChange(const std::function<bool()>& work) {
  // A false from work, or an exception, rolls the whole batch back.
  if (!Begin()) return false;
  try {
    if (work()) return Commit();
  } catch (...) {
    // Out of memory part way: nothing half-made is kept, and the caller hears false.
    TraceCaught(L"table change");
  }
  Rollback();
  return false;
}

long long Table::DeleteByValue(std::wstring_view field, std::wstring_view value, Match match,
                               Scope scope) {
  // Returns -1 for an unknown field. Otherwise it reads every row, deletes the matching ones one
  // by one and counts them.
  if (!IsUsable() || !Field(field)) return -1;
  // Compared here rather than in SQL: protected values differ on every write, and case is
  // folded for every script, not only for ASCII letters.
  long long deleted = 0;
  for (const Record& r : ReadAll()) {
    if (!Matches(r.Get(field), value, match)) continue;
    if (!Delete(r.RowId)) return -1;
    ++deleted;
    if (scope == Scope::FirstOnly) break;
  }
  // A read or delete that found the file damaged has closed it, so that run returns -1 rather than
  // a count.
  return IsUsable() ? deleted : -1;
}

std::optional<Record> Table::FindFirst(std::wstring_view field, std::wstring_view value,
                                       Match match) const {
  if (!Field(field)) return std::nullopt;
  // Rows are scanned in rowid order, so the oldest match wins.
  for (Record& r : ReadAll())
    if (Matches(r.Get(field), value, match)) return std::move(r);
  return std::nullopt;
}

std::optional<long long> Table::SaveByKey(std::wstring_view keyField, const Record& r) {
  if (!IsUsable() || !Field(keyField) || !Validate(r)) return std::nullopt;
  // The key is compared exactly. An existing row is updated with only the record's fields;
  // otherwise a new row is appended. Either way the row's id is returned.
  std::optional<Record> existing = FindFirst(keyField, r.Get(keyField), Match::Exact);
  if (!IsUsable()) return std::nullopt;  // the search found the file damaged
  if (!existing) return Append(r);
  Record changed = r;
  changed.RowId = existing->RowId;
  if (!Edit(changed)) return std::nullopt;
  return existing->RowId;
}

bool Table::Prepare(bool seedJunkPatterns) {
  // A table stays unusable until one of the paths below succeeds, including when Open is run
  // again.
  fieldsOk_ = false;
  if (!db_.IsOpen()) return false;

  db::Statement exists =
      db_.Prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?1 "
                  "COLLATE NOCASE");
  if (!exists || !exists.BindText(1, def_.Name)) {
    Failed(db_.ErrorCode());
    return false;
  }
  int rc = exists.Step();
  if (rc != SQLITE_ROW) {
    Failed(rc);
    return false;
  }
  const bool present = exists.ColumnInt64(0) > 0;
  // The counting statement is finalized so it does not stay active on the connection while the
  // table is checked or created.
  exists = db::Statement();

  if (present) {
    db::Statement info = db_.Prepare("SELECT name FROM pragma_table_info(?1)");
    if (!info || !info.BindText(1, def_.Name)) {
      Failed(db_.ErrorCode());
      return false;
    }
    std::vector<std::wstring> columns;
    while ((rc = info.Step()) == SQLITE_ROW) columns.push_back(info.ColumnText(0));
    if (rc != SQLITE_DONE) {
      Failed(rc);
      return false;
    }
    for (const FieldDef& f : def_.Fields) {
      bool found = false;
      // Field names are matched regardless of case, and extra columns in the table are allowed.
      for (const std::wstring& c : columns) found = found || EqualsNoCase(c, f.Name);
      if (!found) {
        // Someone else's table of that name: leave it, and its database, as they are.
        store_.Report(db_.Path(), L"table " + std::wstring(def_.Name) + L" has no field " +
                                      std::wstring(f.Name));
        return false;
      }
    }
    fieldsOk_ = true;
    return true;
  }

  // A new table and its first content appear together or not at all.
  std::string sql = "CREATE TABLE " + Quoted(def_.Name) + " (";
  for (size_t i = 0; i < def_.Fields.size(); ++i)
    sql += (i ? ", " : "") + Quoted(def_.Fields[i].Name) + " TEXT NOT NULL DEFAULT ''";
  sql += ")";
  if (!db_.Exec("BEGIN IMMEDIATE")) {
    Failed(db_.ErrorCode());
    return false;
  }
  bool ok = db_.Exec(sql);
  // The flag is set before seeding, because Append refuses to run on a table that is not usable.
  fieldsOk_ = ok;
  if (ok && seedJunkPatterns) {
    for (const JunkPattern& p : DefaultJunkPatterns()) {
      Record r;
      r.Set(L"Extension", std::wstring(p.Extension));
      r.Set(L"ExtensionDescription", std::wstring(p.Description));
      if (!Append(r)) {
        ok = false;
        break;
      }
    }
  }
  if (ok) ok = db_.Exec("COMMIT");
  if (!ok) {
    fieldsOk_ = false;
    if (db_.IsOpen()) {
      // The code and text are read before ROLLBACK replaces them.
      const int code = db_.ErrorCode();
      const std::wstring text = db_.ErrorText();
      db_.Exec("ROLLBACK");
      if (!db_.CloseIfDamaged(code)) store_.Report(db_.Path(), text);
    }
    // This also covers an Append whose failure already closed the damaged file. Report keeps only
    // the first problem of that file.
    if (!db_.IsOpen()) store_.Report(db_.Path(), db_.FailureReason());
    return false;
  }
  return true;
}

StoreFolders DefaultStoreFolders() {
  StoreFolders f;
  f.Data = AppFolder() + L"Data";
  wchar_t windows[MAX_PATH + 1] = {};
  const UINT n = ::GetWindowsDirectoryW(windows, MAX_PATH + 1);
  // When the Windows folder cannot be read, or does not fit the buffer, the recycle folder falls
  // back to drive C.
  const wchar_t drive = n > 0 && n <= MAX_PATH ? windows[0] : L'C';
  f.Recycle = RecycleFolder(drive);
  return f;
}

TableStore::TableStore()
    : data_(std::make_unique<db::Database>()), recycle_(std::make_unique<db::Database>()) {
  // The tables hold references to the two Database objects, which the unique_ptrs keep at fixed
  // addresses for the store's lifetime.
  for (size_t i = 0; i < std::size(kTables); ++i)
    tables_.push_back(
        std::make_unique<Table>(kTables[i], i < kDataTableCount ? *data_ : *recycle_, *this));
}

TableStore::~TableStore() { Close(); }

void TableStore::Close() {
  // Tables turn unusable before the databases close, so none of them reads as usable afterwards.
  for (auto& t : tables_) t->fieldsOk_ = false;
  data_->Close();
  recycle_->Close();
}

void TableStore::Report(const std::wstring& file, const std::wstring& reason) {
  // One problem per file, with names compared regardless of case. The first reason given is the
  // one kept.
  for (const StoreProblem& p : problems_)
    if (EqualsNoCase(p.File, file)) return;
  problems_.push_back({file, reason});
}

void TableStore::OpenDatabase(db::Database& db, const std::wstring& folder,
                              std::wstring_view name, std::wstring& file) {
  std::wstring dir = folder;
  while (dir.size() > 3 && dir.back() == L'\\') dir.pop_back();
  MakeFolders(dir);
  // file is set even when the open fails, so the reported problem names the file.
  file = dir + (dir.empty() || dir.back() == L'\\' ? L"" : L"\\") + std::wstring(name);
  if (!db.Open(file)) Report(file, db.FailureReason());
}

void TableStore::Open(const StoreFolders& folders) {
  Close();
  // Problems from a previous Open are dropped so only this run's failures are listed.
  problems_.clear();
  OpenDatabase(*data_, folders.Data, kDataFileName, dataFile_);
  // The tray scheduler opens the data database alone, for the record of a run's backups.
  if (!folders.Recycle.empty()) OpenDatabase(*recycle_, folders.Recycle, kRecycleFileName, recycleFile_);
  // When the recycle folder is empty, that database stays closed, and its table's Prepare returns
  // false without a report. Only the first definition, JunkFiles, is seeded with the default
  // patterns when it is created.
  for (auto& t : tables_) t->Prepare(&t->Def() == &kTables[0]);
}

Table* TableStore::Find(std::wstring_view name) {
  // Names are compared exactly, including case.
  for (auto& t : tables_)
    if (t->Name() == name) return t.get();
  return nullptr;
}

}  // namespace vtl
