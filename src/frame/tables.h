#pragma once
// The program's lists, kept in two SQLite databases: the data database ("Vantrel.db" in
// the installation's Data folder) with ten tables, and the recycle database in the
// "Vantrel Recycled" folder of the Windows drive with the list of securely deleted files.
//
// Records come back in the order they were added. Every change is stored at once. A
// database file that cannot be used is never replaced or written: its tables read as
// empty, refuse changes, and the store names the file and the reason once in Problems().
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vtl {

namespace db {
class Database;
}

enum class FieldType {
  Text,      // any length: a path is never cut short
  DateTime,  // "YYYY-MM-DD hh:mm:ss.zzz", see DateTimeToText
};

struct FieldDef {
  std::wstring_view Name;
  FieldType Type = FieldType::Text;
  // Kept protected for the current Windows user; callers see clear text.
  bool Secret = false;
};

struct TableDef {
  std::wstring_view Name;
  std::span<const FieldDef> Fields;
};

// Date-time values as stored: sortable text with milliseconds. A date without a time of
// day has "00:00:00.000".
std::wstring DateTimeToText(const SYSTEMTIME& t);
// Nothing unless the text is exactly of that form and names a real moment.
std::optional<SYSTEMTIME> TextToDateTime(std::wstring_view text);

// One record: its values by field name, plus where it is stored.
class Record {
public:
  long long RowId = 0;  // 0 for a record that is not stored yet

  // The value of a field; empty when it is not set.
  const std::wstring& Get(std::wstring_view field) const;
  bool Has(std::wstring_view field) const;
  Record& Set(std::wstring_view field, std::wstring value);
  std::optional<SYSTEMTIME> GetDateTime(std::wstring_view field) const;
  Record& SetDateTime(std::wstring_view field, const SYSTEMTIME& t);

  const std::map<std::wstring, std::wstring, std::less<>>& Values() const { return values_; }

private:
  std::map<std::wstring, std::wstring, std::less<>> values_;
};

enum class Match { Exact, IgnoreCase };
enum class Scope { FirstOnly, All };

class TableStore;

class Table {
public:
  Table(const TableDef& def, db::Database& db, TableStore& store) noexcept
      : def_(def), db_(db), store_(store) {}
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  std::wstring_view Name() const { return def_.Name; }
  const TableDef& Def() const { return def_; }
  // False when its database could not be opened or the table does not have its fields.
  bool IsUsable() const;

  // Every record, in the order of adding; empty when the table is not usable.
  std::vector<Record> ReadAll() const;
  // Stores a new record; fields it does not set are stored empty. Returns the new row id,
  // nothing when refused: unusable table, unknown field, a date-time field whose text is
  // not a date-time, a secret the system would not protect, or a failed write.
  std::optional<long long> Append(const Record& r);
  // Changes the fields that `r` sets in the stored record r.RowId; the others stay.
  bool Edit(const Record& r);
  bool Delete(long long rowId);
  // Deletes the first or every record whose field equals the value. Returns how many were
  // deleted, or -1 when the table is not usable or a deletion failed.
  long long DeleteByValue(std::wstring_view field, std::wstring_view value, Match match,
                          Scope scope);
  std::optional<Record> FindFirst(std::wstring_view field, std::wstring_view value,
                                  Match match) const;
  // The records whose field holds exactly one of the values, in the order of adding; read
  // without the others (a table of many large records asked for a few). Not for secret
  // fields, whose stored form differs on every write.
  std::vector<Record> ReadWhere(std::wstring_view field, const std::vector<std::wstring>& values) const;
  // Overwrites the first record whose key field equals r's exactly (case counts), or adds
  // r when there is none. Returns the row id of the stored record.
  std::optional<long long> SaveByKey(std::wstring_view keyField, const Record& r);

  // Many changes stored as one: after Begin, the changes of this table (and of any other
  // table of its database) reach the file together at Commit, or none of them when Commit
  // fails or Rollback is called. Thousands of changes then cost one write to disk instead
  // of one each. Begin fails while a batch is open.
  bool Begin();
  bool Commit();
  void Rollback();
  // Runs work between Begin and Commit: what it changed is kept when it returns true and
  // the commit succeeds, and nothing of it otherwise (it returned false or threw). False
  // also when no batch could be begun, without running work.
  bool InOneChange(const std::function<bool()>& work);

private:
  friend class TableStore;
  // Creates the table when missing (seeding the junk patterns if asked), checks its
  // fields otherwise.
  bool Prepare(bool seedJunkPatterns);
  const FieldDef* Field(std::wstring_view name) const;
  std::vector<Record> Read(const FieldDef* where, const std::vector<std::wstring>& values) const;
  bool Validate(const Record& r) const;
  std::optional<std::wstring> StoredForm(const FieldDef& f, const std::wstring& value) const;
  void Failed(int resultCode) const;

  const TableDef& def_;
  db::Database& db_;
  TableStore& store_;
  bool fieldsOk_ = false;
};

// A database file that could not be used, for the program to show once.
struct StoreProblem {
  std::wstring File;    // full path of the database file
  std::wstring Reason;  // what is wrong with it
};

struct StoreFolders {
  std::wstring Data;     // holds "Vantrel.db"
  std::wstring Recycle;  // holds "RecoveryFiles.db"
};

// The folders of an installation: the application folder's "Data", and "Vantrel Recycled"
// at the root of the drive that holds the Windows folder.
StoreFolders DefaultStoreFolders();

class TableStore {
public:
  static constexpr std::wstring_view kDataFileName = L"Vantrel.db";
  static constexpr std::wstring_view kRecycleFileName = L"RecoveryFiles.db";

  TableStore();
  ~TableStore();
  TableStore(const TableStore&) = delete;
  TableStore& operator=(const TableStore&) = delete;

  // Opens both databases, making the folders, the files and any missing table; a file of
  // no bytes counts as missing. A new pattern table starts with the built-in junk
  // patterns; one that exists, even empty, is left as the user made it. Never throws:
  // what could not be used is in Problems(), which each Open starts afresh. An empty
  // Recycle folder leaves the recycle database closed (a program that needs only the data
  // database). Another program may use the same files at once: a change waits a few
  // seconds for the other's change to end.
  void Open(const StoreFolders& folders);
  void Close();

  Table& JunkFiles() { return *tables_[0]; }
  Table& FolderCleaner() { return *tables_[1]; }
  Table& Duplicates() { return *tables_[2]; }
  Table& OraganizeToFolders() { return *tables_[3]; }
  Table& Split() { return *tables_[4]; }
  Table& LocalBackup() { return *tables_[5]; }
  Table& FTPBackup() { return *tables_[6]; }
  Table& FTPConnections() { return *tables_[7]; }
  Table& RegistryBackups() { return *tables_[8]; }
  Table& Journal() { return *tables_[9]; }
  Table& RecoveryFiles() { return *tables_[10]; }
  Table* Find(std::wstring_view name);

  const std::wstring& DataFile() const { return dataFile_; }
  const std::wstring& RecycleFile() const { return recycleFile_; }
  // One entry per database file that could not be used, wholly or in part, in the order
  // found; later failures of a file already named add nothing.
  const std::vector<StoreProblem>& Problems() const { return problems_; }

private:
  friend class Table;
  void OpenDatabase(db::Database& db, const std::wstring& folder, std::wstring_view name,
                    std::wstring& file);
  // Records a problem of the file unless one is already recorded for it.
  void Report(const std::wstring& file, const std::wstring& reason);

  std::unique_ptr<db::Database> data_;
  std::unique_ptr<db::Database> recycle_;
  std::vector<std::unique_ptr<Table>> tables_;
  std::wstring dataFile_;
  std::wstring recycleFile_;
  std::vector<StoreProblem> problems_;
};

}  // namespace vtl
