/*
 * Exercises the table store end to end on a fresh pair of folders: StoreTest opens a TableStore in
 * SetUp, the tests add, edit, delete and search records through Table, and Reopen closes and
 * reopens the same folders to show what reached disk. Tests take Table references before a Reopen
 * and keep using them afterwards, so they rely on the store's tables staying valid across Close
 * and Open. FileColumns and ContainsText bypass the store and read the database files directly, to
 * check the schema and that passwords are not stored in clear.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <new>

#include "frame/dpapi.h"
#include "frame/junkpatterns.h"
#include "frame/strings.h"
#include "frame/tables.h"
#include "support/fixtures.h"

using vtl::Match;
using vtl::Record;
using vtl::Scope;
using vtl::Table;
using vtl::TableStore;
using vtl::test::ReadFile;
using vtl::test::TempDir;

namespace {

// A store on two fresh folders of a temp folder, as an installation has them.
class StoreTest : public ::testing::Test {
protected:
  // The first test shows that DataFile lands in the first folder and RecycleFile in the second.
  vtl::StoreFolders Folders() const { return {dir_ / L"Data", dir_ / L"Recycled"}; }
  // Close comes first so the files are released and read again by Open; whatever a test sees
  // afterwards is what the store had written out.
  void Reopen() {
    store_.Close();
    store_.Open(Folders());
  }
  // Each TEST_F builds a new fixture, so every test starts on its own new folders with a freshly
  // opened store.
  void SetUp() override { store_.Open(Folders()); }

  // Returns one value per record in ReadAll order, so comparisons check order as well as content.
  static std::vector<std::wstring> Column(const Table& t, std::wstring_view field) {
    std::vector<std::wstring> out;
    for (const Record& r : t.ReadAll()) out.push_back(r.Get(field));
    return out;
  }
  // A failed Append yields -1, which the callers' ASSERT_GT(id, 0) rejects just like a missing id.
  static long long Add(Table& t, std::wstring_view field, std::wstring value) {
    Record r;
    r.Set(field, std::move(value));
    return t.Append(r).value_or(-1);
  }

  // dir_ is declared before store_, so it is constructed first and destroyed last; the store is
  // therefore torn down before its folder goes away.
  TempDir dir_;
  TableStore store_;
};

// Column names of a table as SQLite has them in the file, in order.
std::vector<std::wstring> FileColumns(const std::wstring& file, const char* table) {
  sqlite3* db = nullptr;
  std::vector<std::wstring> out;
  if (sqlite3_open_v2(vtl::WideToUtf8(file).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    // The table name is wrapped in double quotes, so SQLite reads it as an identifier.
    const std::string sql = std::string("PRAGMA table_info(\"") + table + "\")";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK)
      while (sqlite3_step(s) == SQLITE_ROW)
        out.push_back(static_cast<const wchar_t*>(sqlite3_column_text16(s, 1)));
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}

// Looks for the text in both encodings, because the page bytes may hold either. The UTF-16 form is
// the raw bytes of the wide string, two per unit; for example, "ab" becomes the bytes 'a',0,'b',0.
// That matches UTF-16LE only where wchar_t is 16 bits.
bool ContainsText(const std::string& bytes, std::wstring_view text) {
  const std::string utf8 = vtl::WideToUtf8(text);
  const std::string utf16(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  return bytes.find(utf8) != std::string::npos || bytes.find(utf16) != std::string::npos;
}

}  // namespace

// Checks that every table exists, is usable, lives in the right file with its columns in this
// exact order, and starts empty.
TEST_F(StoreTest, FreshFoldersGetEveryTableWithItsFieldsInOrder) {
  EXPECT_TRUE(store_.Problems().empty());
  EXPECT_EQ(store_.DataFile(), dir_ / L"Data\\Vantrel.db");
  EXPECT_EQ(store_.RecycleFile(), dir_ / L"Recycled\\RecoveryFiles.db");

  struct Expected {
    const char* table;
    bool inRecycle;
    std::vector<std::wstring> fields;
  };
  const Expected expected[] = {
      {"JunkFiles", false, {L"Extension", L"ExtensionDescription"}},
      {"FolderCleaner", false, {L"Folder"}},
      {"Duplicates", false, {L"FileName"}},
      {"OraganizeToFolders", false, {L"Folder"}},
      {"Split", false, {L"Date", L"OriginalFileName", L"NewFileName"}},
      {"LocalBackup", false, {L"Date", L"FileName"}},
      {"FTPBackup", false,
       {L"Date", L"FileName", L"Host", L"Port", L"User", L"Password", L"Dir", L"Session"}},
      {"FTPConnections", false, {L"Session", L"Host", L"Port", L"User", L"Password", L"Dir"}},
      {"RegistryBackups", false, {L"Date", L"FileName", L"Source", L"State", L"Check"}},
      {"Journal", false,
       {L"Date", L"Part", L"Session", L"Line", L"Kind", L"State", L"Owner", L"Recycled", L"Data"}},
      {"RecoveryFiles", true, {L"Date", L"OriginalFileName", L"NewLocation", L"NewFileName"}},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.table);
    Table* t = store_.Find(vtl::Utf8ToWide(e.table));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->IsUsable());
    EXPECT_EQ(FileColumns(e.inRecycle ? store_.RecycleFile() : store_.DataFile(), e.table),
              e.fields);
    // JunkFiles is skipped here because a new store fills it with built-in patterns, as the next
    // test shows.
    if (std::string_view(e.table) != "JunkFiles") {
      EXPECT_TRUE(t->ReadAll().empty());
    }
  }
  // Each table lives in its own database only.
  EXPECT_TRUE(FileColumns(store_.DataFile(), "RecoveryFiles").empty());
  EXPECT_TRUE(FileColumns(store_.RecycleFile(), "JunkFiles").empty());
}

TEST_F(StoreTest, NewPatternTableStartsWithTheBuiltInPatternsOnce) {
  const wchar_t* patterns[] = {
      L"*.---", L"*.??~",   L"*._mp",      L"*.bak",       L"*.bsc",       L"*.chk",
      L"*.dmp", L"*.ftg",   L"*.fts",      L"*.gid",       L"*.ilc",       L"*.ild",
      L"*.ilf", L"*.ilk",   L"*.ils",      L"*.old",       L"*.pch",       L"*.pdb",
      L"*.tds", L"*.tmp",   L"~*.*",       L"*.err",       L"*.cpy",       L"*.$$$",
      L"*.MS",  L"*.wbk",   L"*.dd_",      L"*._detmp",    L"0*.nch",      L"*.~*",
      L"bootlog.prv", L"modemet.txt", L"mscreate.dir", L"suhdlog.dat", L"system.1st",
      L"ws_ftp.log"};
  // The expected order is the order in which the built-ins are inserted, because ReadAll returns
  // rows in insertion order.
  const std::vector<std::wstring> expected(std::begin(patterns), std::end(patterns));
  Table& junk = store_.JunkFiles();
  EXPECT_EQ(Column(junk, L"Extension"), expected);
  for (const Record& r : junk.ReadAll()) EXPECT_FALSE(r.Get(L"ExtensionDescription").empty());
  EXPECT_EQ(Column(junk, L"ExtensionDescription")[19], L"Temporary file");  // "*.tmp"

  // Opening again adds nothing; a user who removed every pattern keeps an empty list.
  Reopen();
  EXPECT_EQ(Column(junk, L"Extension"), expected);
  // "*" is matched literally and not as a wildcard, so no pattern equals it and nothing is
  // deleted.
  EXPECT_EQ(junk.DeleteByValue(L"Extension", L"*", Match::Exact, Scope::All), 0);
  // Deleting each row by RowId empties the table. After the Reopen below it stays empty, which
  // shows the built-ins are seeded only when the table is created, not whenever it is empty.
  for (const Record& r : junk.ReadAll()) ASSERT_TRUE(junk.Delete(r.RowId));
  Reopen();
  EXPECT_TRUE(junk.IsUsable());
  EXPECT_TRUE(junk.ReadAll().empty());
  EXPECT_TRUE(store_.Problems().empty());
}

// Edited rows keep their place, deleted rows leave no gap, and new rows go last.
TEST_F(StoreTest, RecordsKeepTheirInsertionOrderThroughEditsDeletesAndReopen) {
  Table& folders = store_.FolderCleaner();
  const long long c = Add(folders, L"Folder", L"C:\\c");
  const long long a = Add(folders, L"Folder", L"C:\\a");
  const long long b = Add(folders, L"Folder", L"C:\\b");
  ASSERT_GT(c, 0);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  Record edit;
  edit.RowId = a;
  edit.Set(L"Folder", L"C:\\A2");
  // Order after the edit is c, A2, b. Sorted by value it would be A2, b, c, so this shows ReadAll
  // follows insertion order, not value order.
  ASSERT_TRUE(folders.Edit(edit));
  EXPECT_EQ(Column(folders, L"Folder"), (std::vector<std::wstring>{L"C:\\c", L"C:\\A2", L"C:\\b"}));

  ASSERT_TRUE(folders.Delete(c));
  EXPECT_FALSE(folders.Delete(c));  // gone already
  // Appended after the delete, so after Reopen it comes last: A2, b, d.
  Add(folders, L"Folder", L"C:\\d");
  Reopen();
  EXPECT_EQ(Column(folders, L"Folder"), (std::vector<std::wstring>{L"C:\\A2", L"C:\\b", L"C:\\d"}));

  // Edit changes only the fields it names.
  Table& split = store_.Split();
  Record r;
  r.Set(L"Date", L"2024-02-29 00:00:00.000").Set(L"OriginalFileName", L"C:\\big.iso");
  r.Set(L"NewFileName", L"C:\\big.001");
  // value_or(0) makes a failed Append leave RowId 0, which the next assertion rejects.
  r.RowId = split.Append(r).value_or(0);
  ASSERT_NE(r.RowId, 0);
  Record onlyName;
  onlyName.RowId = r.RowId;
  onlyName.Set(L"NewFileName", L"D:\\big.001");
  ASSERT_TRUE(split.Edit(onlyName));
  // Split starts empty, so row 0 is the record just added.
  const Record stored = split.ReadAll().at(0);
  EXPECT_EQ(stored.Get(L"OriginalFileName"), L"C:\\big.iso");
  EXPECT_EQ(stored.Get(L"NewFileName"), L"D:\\big.001");
  EXPECT_EQ(stored.Get(L"Date"), L"2024-02-29 00:00:00.000");

  // Editing a RowId that does not exist returns false rather than inserting a new row.
  Record missing;
  missing.RowId = 999999;
  missing.Set(L"Folder", L"x");
  EXPECT_FALSE(folders.Edit(missing));
}

// A change made of many: all of it stays, or none of it.
TEST_F(StoreTest, OneChangeKeepsAllOrNothing) {
  Table& folders = store_.FolderCleaner();
  // InOneChange passes on the lambda's result; true keeps the work.
  EXPECT_TRUE(folders.InOneChange([&] { return Add(folders, L"Folder", L"C:\\kept") > 0; }));
  // Returning false rolls back the Add made inside.
  EXPECT_FALSE(folders.InOneChange([&] {
    Add(folders, L"Folder", L"C:\\refused");
    return false;
  }));
  // An exception inside the batch is caught by InOneChange, reported as false, and rolls back the
  // Add; the test would abort if it escaped.
  EXPECT_FALSE(folders.InOneChange([&]() -> bool {
    Add(folders, L"Folder", L"C:\\thrown");
    throw std::bad_alloc();
  }));
  // Nested: a batch is already open, so the inner work never runs.
  bool innerRan = false;
  EXPECT_FALSE(folders.InOneChange([&] { return folders.InOneChange([&] { return innerRan = true; }); }));
  EXPECT_FALSE(innerRan);
  // After the Reopen, only the row from the first successful batch is on disk.
  Reopen();
  EXPECT_EQ(Column(folders, L"Folder"), (std::vector<std::wstring>{L"C:\\kept"}));
}

// Deletion and search by field value, across exact or case-insensitive matching and first-only or
// all scope.
TEST_F(StoreTest, DeleteAndFindByValueHonourCaseAndScope) {
  struct Case {
    Match match;
    Scope scope;
    long long deleted;
    std::vector<std::wstring> left;
  };
  const std::vector<std::wstring> start = {L"a.tmp", L"A.TMP", L"b.tmp", L"a.tmp",
                                           L"\x00C4.tmp", L"\x00E4.TMP"};
  // Traced on the six start rows with key "a.tmp": Exact/FirstOnly removes row 0 only; Exact/All
  // removes rows 0 and 3; IgnoreCase/FirstOnly removes row 0, the first match; IgnoreCase/All
  // removes a.tmp, A.TMP and a.tmp, three rows.
  const Case cases[] = {
      {Match::Exact, Scope::FirstOnly, 1, {L"A.TMP", L"b.tmp", L"a.tmp", L"\x00C4.tmp", L"\x00E4.TMP"}},
      {Match::Exact, Scope::All, 2, {L"A.TMP", L"b.tmp", L"\x00C4.tmp", L"\x00E4.TMP"}},
      {Match::IgnoreCase, Scope::FirstOnly, 1, {L"A.TMP", L"b.tmp", L"a.tmp", L"\x00C4.tmp", L"\x00E4.TMP"}},
      {Match::IgnoreCase, Scope::All, 3, {L"b.tmp", L"\x00C4.tmp", L"\x00E4.TMP"}},
  };
  Table& dup = store_.Duplicates();
  for (const Case& c : cases) {
    // Combines the two enum values into one number so a failure message names the case.
    SCOPED_TRACE(static_cast<int>(c.match) * 10 + static_cast<int>(c.scope));
    // Empties the table before each case, so every case starts from the same six rows.
    for (const Record& r : dup.ReadAll()) ASSERT_TRUE(dup.Delete(r.RowId));
    for (const std::wstring& name : start) Add(dup, L"FileName", name);
    EXPECT_EQ(dup.DeleteByValue(L"FileName", L"a.tmp", c.match, c.scope), c.deleted);
    EXPECT_EQ(Column(dup, L"FileName"), c.left);
  }
  // Letters beyond ASCII fold too.
  EXPECT_EQ(dup.DeleteByValue(L"FileName", L"\x00E4.tmp", Match::IgnoreCase, Scope::All), 2);
  EXPECT_EQ(dup.DeleteByValue(L"FileName", L"B.TMP", Match::Exact, Scope::All), 0);
  // An unknown field gives -1, which is kept apart from 0 for "no match".
  EXPECT_EQ(dup.DeleteByValue(L"NoSuchField", L"b.tmp", Match::Exact, Scope::All), -1);

  Add(dup, L"FileName", L"Thumbs.db");
  EXPECT_FALSE(dup.FindFirst(L"FileName", L"thumbs.db", Match::Exact).has_value());
  std::optional<Record> found = dup.FindFirst(L"FileName", L"thumbs.db", Match::IgnoreCase);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->Get(L"FileName"), L"Thumbs.db");
  // Thumbs.db was the last row appended, so the match found is the last row.
  EXPECT_EQ(found->RowId, dup.ReadAll().back().RowId);
}

// SaveByKey updates the row whose key field matches exactly, or appends a new one.
TEST_F(StoreTest, SavingAConnectionOverwritesOnlyTheExactSessionName) {
  Table& conns = store_.FTPConnections();
  auto save = [&](const wchar_t* session, const wchar_t* host, const wchar_t* password) {
    Record r;
    r.Set(L"Session", session).Set(L"Host", host).Set(L"Port", L"21");
    r.Set(L"User", L"me").Set(L"Password", password).Set(L"Dir", L"/backup");
    return conns.SaveByKey(L"Session", r);
  };
  const std::optional<long long> first = save(L"Home", L"ftp.one.example", L"pw1");
  ASSERT_TRUE(first.has_value());
  // Saving with the same session again returns the same row id and replaces the other fields.
  EXPECT_EQ(save(L"Home", L"ftp.two.example", L"pw2"), first);
  ASSERT_EQ(conns.ReadAll().size(), 1u);
  EXPECT_EQ(conns.ReadAll()[0].Get(L"Host"), L"ftp.two.example");
  EXPECT_EQ(conns.ReadAll()[0].Get(L"Password"), L"pw2");

  // "home" differs from "Home" only in case, so it is saved as a new row: key matching is
  // case-sensitive.
  const std::optional<long long> other = save(L"home", L"ftp.three.example", L"pw3");
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(other, first);
  EXPECT_EQ(Column(conns, L"Session"), (std::vector<std::wstring>{L"Home", L"home"}));
  EXPECT_EQ(Column(conns, L"Host"),
            (std::vector<std::wstring>{L"ftp.two.example", L"ftp.three.example"}));
}

// Passwords come back in clear through the API but must not appear in clear in the data file.
TEST_F(StoreTest, PasswordsNeverReachTheFileInClear) {
  const std::wstring secret1 = L"S3cr3t-Conn\x00E9";
  const std::wstring secret2 = L"Upl0ad-Pa55";
  Record conn;
  conn.Set(L"Session", L"Work").Set(L"Host", L"10.0.0.1").Set(L"Password", secret1);
  ASSERT_TRUE(store_.FTPConnections().Append(conn));
  Record upload;
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  upload.SetDateTime(L"Date", now).Set(L"FileName", L"backup.zip").Set(L"Password", secret2);
  upload.Set(L"Session", L"Work");
  ASSERT_TRUE(store_.FTPBackup().Append(upload));
  // An empty password stays empty: there is nothing to hide.
  Record anonymous;
  anonymous.Set(L"Session", L"Anon");
  ASSERT_TRUE(store_.FTPConnections().Append(anonymous));

  // ReadAll returns the clear password, so the store reverses its protection on read.
  EXPECT_EQ(store_.FTPConnections().ReadAll().at(0).Get(L"Password"), secret1);
  EXPECT_EQ(store_.FTPConnections().ReadAll().at(1).Get(L"Password"), L"");
  EXPECT_EQ(store_.FTPBackup().ReadAll().at(0).Get(L"Password"), secret2);
  // Found by its clear value, although every write protects it differently.
  EXPECT_TRUE(store_.FTPConnections().FindFirst(L"Password", secret1, Match::Exact).has_value());

  // The file is read only after Close, so the check covers what the store wrote out.
  store_.Close();
  const std::string bytes = ReadFile(dir_ / L"Data\\Vantrel.db");
  ASSERT_TRUE(ContainsText(bytes, L"10.0.0.1"));  // the check itself finds plain values
  // Fragments are checked as well as whole secrets, in UTF-8 and UTF-16, so even partial clear
  // text would fail the test.
  EXPECT_FALSE(ContainsText(bytes, L"S3cr3t"));
  EXPECT_FALSE(ContainsText(bytes, L"Upl0ad"));
  EXPECT_FALSE(ContainsText(bytes, L"Pa55"));
}

// Text that looks like SQL or wildcards, non-Latin scripts, a lone surrogate, an empty string and
// a very long path must all round-trip unchanged.
TEST_F(StoreTest, ValuesAreStoredLiterallyWhateverTheyContain) {
  const std::wstring values[] = {
      L"'; DROP TABLE JunkFiles; --",
      L"\"quoted\" and 'single'",
      L"x' OR '1'='1",
      L"%_*?[]",
      L"C:\\Program Files\\a;b\\c,d",
      L"\x041F\x0430\x043F\x043A\x0430\\\x6587\x4EF6",
      std::wstring(L"\xD800 lone surrogate"),
      L"",
      L"C:\\" + std::wstring(1000, L'p') + L"\\file.txt",  // longer than any field width
  };
  Table& junk = store_.JunkFiles();
  // JunkFiles starts with its seeded rows, so the new rows are counted from this size.
  const size_t before = junk.ReadAll().size();
  for (const std::wstring& v : values) {
    Record r;
    r.Set(L"Extension", v).Set(L"ExtensionDescription", v);
    ASSERT_TRUE(junk.Append(r));
  }
  Reopen();
  const std::vector<Record> rows = junk.ReadAll();
  ASSERT_EQ(rows.size(), before + std::size(values));
  for (size_t i = 0; i < std::size(values); ++i) {
    // New rows follow the seeded ones in insertion order, so value i sits at before + i.
    EXPECT_EQ(rows[before + i].Get(L"Extension"), values[i]);
    EXPECT_EQ(rows[before + i].Get(L"ExtensionDescription"), values[i]);
  }
  // An exact delete of the SQL-looking text removes just its one row; the row count falls by
  // exactly one, so the table itself is intact.
  EXPECT_EQ(junk.DeleteByValue(L"Extension", values[0], Match::Exact, Scope::All), 1);
  EXPECT_EQ(junk.ReadAll().size(), before + std::size(values) - 1);
  EXPECT_TRUE(store_.Problems().empty());
}

// Date fields take only valid "YYYY-MM-DD hh:mm:ss.mmm" moments.
TEST_F(StoreTest, DateTimeFieldsTakeOnlyRealMoments) {
  Table& recovery = store_.RecoveryFiles();
  SYSTEMTIME t{};
  t.wYear = 2026;
  t.wMonth = 12;
  t.wDay = 13;
  t.wHour = 9;
  t.wMinute = 5;
  t.wSecond = 7;
  t.wMilliseconds = 42;
  Record r;
  r.SetDateTime(L"Date", t).Set(L"OriginalFileName", L"C:\\docs\\a.txt");
  r.Set(L"NewLocation", L"C:\\Vantrel Recycled\\").Set(L"NewFileName", L"20261213090507042");
  ASSERT_TRUE(recovery.Append(r));
  const Record back = recovery.ReadAll().at(0);
  // Stored with zero padding: 9:05:07 and 42 ms become "09:05:07.042".
  EXPECT_EQ(back.Get(L"Date"), L"2026-12-13 09:05:07.042");
  std::optional<SYSTEMTIME> date = back.GetDateTime(L"Date");
  ASSERT_TRUE(date.has_value());
  EXPECT_EQ(date->wDay, 13);
  EXPECT_EQ(date->wMilliseconds, 42);
  EXPECT_EQ(date->wDayOfWeek, 0);  // a Sunday

  // Each of these is refused: month 13, Feb 29 in the non-leap year 2023, date only, another
  // format, hour 24, a 'T' separator, and plain junk.
  for (const wchar_t* bad : {L"2026-13-01 00:00:00.000", L"2023-02-29 00:00:00.000",
                             L"2026-12-13", L"13.12.2026 09:05", L"2026-12-13 24:00:00.000",
                             L"2026-12-13T09:05:07.042", L"x"}) {
    Record b = r;
    b.Set(L"Date", bad);
    EXPECT_FALSE(recovery.Append(b)) << vtl::WideToUtf8(bad);
  }
  // 2024 is a leap year, so Feb 29 at the last millisecond of the day is accepted.
  EXPECT_TRUE(vtl::TextToDateTime(L"2024-02-29 23:59:59.999").has_value());
  // None of the refused rows were stored.
  EXPECT_EQ(recovery.ReadAll().size(), 1u);

  // A field the table does not have makes Append fail.
  Record unknown;
  unknown.Set(L"Colour", L"red");
  EXPECT_FALSE(recovery.Append(unknown));
}
