// A database file that is not a sound database must survive the program untouched: it may
// hold the user's lists, and only the user decides to throw it away.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "frame/sqlitedb.h"
#include "frame/strings.h"
#include "frame/tables.h"
#include "support/fixtures.h"

using vtl::Match;
using vtl::Record;
using vtl::Scope;
using vtl::Table;
using vtl::TableStore;
using vtl::test::Exists;
using vtl::test::RandomBytes;
using vtl::test::ReadFile;
using vtl::test::TempDir;
using vtl::test::WriteFile;

namespace {

std::vector<Table*> DataTables(TableStore& s) {
  return {&s.JunkFiles(), &s.FolderCleaner(), &s.Duplicates(),   &s.OraganizeToFolders(),
          &s.Split(),     &s.LocalBackup(),   &s.FTPBackup(),    &s.FTPConnections()};
}

// Every kind of access to a table that cannot be used: nothing read, every change refused.
void ExpectRefusesEverything(Table& t) {
  SCOPED_TRACE(vtl::WideToUtf8(t.Name()));
  EXPECT_FALSE(t.IsUsable());
  EXPECT_TRUE(t.ReadAll().empty());
  const std::wstring field(t.Def().Fields[0].Name);
  Record r;
  r.Set(field, L"value");
  EXPECT_FALSE(t.Append(r).has_value());
  r.RowId = 1;
  EXPECT_FALSE(t.Edit(r));
  EXPECT_FALSE(t.Delete(1));
  EXPECT_EQ(t.DeleteByValue(field, L"value", Match::IgnoreCase, Scope::All), -1);
  EXPECT_FALSE(t.FindFirst(field, L"value", Match::Exact).has_value());
  EXPECT_FALSE(t.SaveByKey(field, r).has_value());
}

// A real data database with some content: a page for each table at the least.
std::string MakeRealDatabase() {
  TempDir dir;
  {
    TableStore store;
    store.Open({dir / L"Data", dir / L"Recycled"});
    for (int i = 0; i < 5; ++i) {
      Record r;
      r.Set(L"Folder", L"C:\\folder " + std::to_wstring(i));
      store.FolderCleaner().Append(r);
    }
  }
  return ReadFile(dir / L"Data\\Vantrel.db");
}

const std::string& RealDatabase() {
  static const std::string bytes = MakeRealDatabase();
  return bytes;
}

std::string TruncatedDatabase(size_t size) { return RealDatabase().substr(0, size); }

// Same size, sound header and schema page, but the pages after the first overwritten:
// only a check of the whole file finds it before a table is used.
std::string OverwrittenDatabase() {
  const std::string& bytes = RealDatabase();
  return bytes.substr(0, 4096) + RandomBytes(bytes.size() - 4096, 8);
}

void PutBigEndian(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

// A rollback journal that SQLite takes as hot: one saved page 1 of 4096 bytes for a
// database that had one page. Played back, it overwrites the start of the database file
// and cuts the file to one page.
std::string HotJournal() {
  const uint32_t pageSize = 4096;
  const std::string page(pageSize, 'J');
  std::string j("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
  PutBigEndian(j, 1);    // records
  PutBigEndian(j, 0);    // checksum start
  PutBigEndian(j, 1);    // pages of the database before the change
  PutBigEndian(j, 512);  // sector size
  PutBigEndian(j, pageSize);
  j.resize(512, '\0');
  PutBigEndian(j, 1);  // page number
  j += page;
  uint32_t sum = 0;
  for (int i = pageSize - 200; i > 0; i -= 200) sum += static_cast<unsigned char>(page[i]);
  PutBigEndian(j, sum);
  return j;
}

// The files of a real database caught in the middle of a change, as a crash leaves them:
// part of the change is in the file and the journal holds what it overwrote. The
// database held the five folders "kept 0" to "kept 4" before the change.
struct Interrupted {
  std::string before;  // the file before the change
  std::string db;
  std::string journal;
};
Interrupted InterruptedChange() {
  TempDir dir;
  {
    TableStore store;
    store.Open({dir / L"Data", dir / L"Recycled"});
    for (int i = 0; i < 5; ++i) {
      Record r;
      r.Set(L"Folder", L"kept " + std::to_wstring(i));
      store.FolderCleaner().Append(r);
    }
  }
  const std::wstring file = dir / L"Data\\Vantrel.db";
  Interrupted out;
  out.before = ReadFile(file);
  sqlite3* db = nullptr;
  if (sqlite3_open16(file.c_str(), &db) != SQLITE_OK) return out;
  // A small page cache makes SQLite write changed pages into the file before the end.
  sqlite3_exec(db, "PRAGMA cache_size = 10; BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO FolderCleaner (Folder) VALUES (?1)", -1, &s, nullptr);
  const std::string big(3000, 'n');
  for (int i = 0; i < 40; ++i) {
    sqlite3_bind_text(s, 1, big.c_str(), -1, SQLITE_STATIC);
    sqlite3_step(s);
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  out.db = ReadFile(file);
  out.journal = ReadFile(file + L"-journal");
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return out;
}

}  // namespace

TEST(DamagedStore, SqliteQueryOnAForeignFileWritesNothing) {
  TempDir dir;
  const std::wstring path = dir / L"foreign.db";
  const std::string bytes = RandomBytes(8192, 11);
  WriteFile(path, bytes);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(vtl::WideToUtf8(path).c_str(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
            SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  const int rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master", -1, &s, nullptr);
  EXPECT_EQ(rc, SQLITE_NOTADB);
  sqlite3_finalize(s);
  sqlite3_close(db);
  EXPECT_EQ(ReadFile(path), bytes);
  EXPECT_FALSE(Exists(path + L"-journal"));
}

TEST(DamagedStore, UnusableDataFileIsReportedOnceAndLeftAsItIs) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"random bytes", RandomBytes(16384, 9)},
      {"zero-filled", std::string(8192, '\0')},
      {"text", "My own notes, not a database.\r\n"},
      {"header then garbage", std::string(vtl::db::kSqliteMagic) + RandomBytes(8176, 3)},
      {"truncated to two pages", TruncatedDatabase(8192)},
      {"truncated inside the first page", TruncatedDatabase(2000)},
      {"pages overwritten", OverwrittenDatabase()},
  };
  ASSERT_GT(RealDatabase().size(), 3 * 4096u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::wstring file = dir / L"Data\\Vantrel.db";
    WriteFile(file, c.bytes);
    {
      TableStore store;
      store.Open({dir / L"Data", dir / L"Recycled"});
      ASSERT_EQ(store.Problems().size(), 1u);
      EXPECT_EQ(store.Problems()[0].File, file);
      EXPECT_FALSE(store.Problems()[0].Reason.empty());
      for (Table* t : DataTables(store)) ExpectRefusesEverything(*t);
      EXPECT_EQ(store.Problems().size(), 1u);  // refusals add no further reports

      // The other database goes on working.
      Record r;
      r.Set(L"OriginalFileName", L"C:\\a.txt");
      EXPECT_TRUE(store.RecoveryFiles().Append(r).has_value());
    }
    EXPECT_EQ(ReadFile(file), c.bytes);
    EXPECT_FALSE(Exists(file + L"-journal"));
  }
}

TEST(DamagedStore, UnusableRecycleFileLeavesTheDataTablesWorking) {
  TempDir dir;
  const std::wstring file = dir / L"Recycled\\RecoveryFiles.db";
  const std::string bytes = RandomBytes(4096, 21);
  WriteFile(file, bytes);
  {
    TableStore store;
    store.Open({dir / L"Data", dir / L"Recycled"});
    ASSERT_EQ(store.Problems().size(), 1u);
    EXPECT_EQ(store.Problems()[0].File, file);
    ExpectRefusesEverything(store.RecoveryFiles());
    EXPECT_EQ(store.JunkFiles().ReadAll().size(), 36u);
    EXPECT_EQ(store.Problems().size(), 1u);
  }
  EXPECT_EQ(ReadFile(file), bytes);
}

TEST(DamagedStore, JournalBesideAForeignFileIsNeverPlayedBack) {
  const std::string bytes = RandomBytes(8192, 4);
  const std::string journal = HotJournal();

  // Shows the danger: SQLite itself would play the journal into the file.
  TempDir raw;
  WriteFile(raw / L"Vantrel.db", bytes);
  WriteFile(raw / L"Vantrel.db-journal", journal);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(vtl::WideToUtf8(raw / L"Vantrel.db").c_str(), &db,
                            SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master", -1, &s, nullptr);
  sqlite3_finalize(s);
  sqlite3_close(db);
  ASSERT_TRUE(ReadFile(raw / L"Vantrel.db") != bytes || !Exists(raw / L"Vantrel.db-journal"))
      << "the journal fixture is not taken as hot";

  TempDir dir;
  const std::wstring file = dir / L"Data\\Vantrel.db";
  WriteFile(file, bytes);
  WriteFile(file + L"-journal", journal);
  {
    TableStore store;
    store.Open({dir / L"Data", dir / L"Recycled"});
    ASSERT_EQ(store.Problems().size(), 1u);
    EXPECT_EQ(store.Problems()[0].File, file);
    ExpectRefusesEverything(store.JunkFiles());
  }
  EXPECT_EQ(ReadFile(file), bytes);
  EXPECT_EQ(ReadFile(file + L"-journal"), journal);
}

TEST(DamagedStore, FileOfNoBytesStartsAsANewDatabase) {
  TempDir dir;
  WriteFile(dir / L"Data\\Vantrel.db", "");
  TableStore store;
  store.Open({dir / L"Data", dir / L"Recycled"});
  EXPECT_TRUE(store.Problems().empty());
  EXPECT_EQ(store.JunkFiles().ReadAll().size(), 36u);
  for (Table* t : DataTables(store)) EXPECT_TRUE(t->IsUsable());
}

TEST(DamagedStore, ForeignTableOfTheSameNameIsLeftAlone) {
  TempDir dir;
  const std::wstring file = dir / L"Data\\Vantrel.db";
  vtl::test::MakeDirs(dir / L"Data");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open16(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE JunkFiles (Pattern TEXT); "
                             "INSERT INTO JunkFiles VALUES ('*.keep');", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  {
    TableStore store;
    store.Open({dir / L"Data", dir / L"Recycled"});
    ASSERT_EQ(store.Problems().size(), 1u);
    EXPECT_NE(store.Problems()[0].Reason.find(L"JunkFiles"), std::wstring::npos);
    ExpectRefusesEverything(store.JunkFiles());
    EXPECT_TRUE(store.FolderCleaner().IsUsable());
  }
  ASSERT_EQ(sqlite3_open16(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT Pattern FROM JunkFiles", -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "*.keep");
  EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST(DamagedStore, FolderThatCannotBeMadeIsReportedAndNothingElseSuffers) {
  TempDir dir;
  // The recycle folder's parent is a file, so neither folder nor database can be made.
  WriteFile(dir / L"blocker", "a file, not a folder");
  TableStore store;
  store.Open({dir / L"Data", dir / L"blocker\\Recycled"});
  ASSERT_EQ(store.Problems().size(), 1u);
  EXPECT_EQ(store.Problems()[0].File, dir / L"blocker\\Recycled\\RecoveryFiles.db");
  ExpectRefusesEverything(store.RecoveryFiles());
  EXPECT_EQ(store.JunkFiles().ReadAll().size(), 36u);
  EXPECT_EQ(ReadFile(dir / L"blocker"), "a file, not a folder");
}

TEST(DamagedStore, JournalBesideADamagedDatabaseIsNotPlayedIntoIt) {
  const std::string bytes = TruncatedDatabase(8192);
  const std::string journal = HotJournal();
  TempDir dir;
  const std::wstring file = dir / L"Data\\Vantrel.db";
  WriteFile(file, bytes);
  WriteFile(file + L"-journal", journal);
  {
    TableStore store;
    store.Open({dir / L"Data", dir / L"Recycled"});
    ASSERT_EQ(store.Problems().size(), 1u);
    EXPECT_EQ(store.Problems()[0].File, file);
    ExpectRefusesEverything(store.FolderCleaner());
  }
  EXPECT_EQ(ReadFile(file), bytes);
  EXPECT_EQ(ReadFile(file + L"-journal"), journal);
}

TEST(DamagedStore, InterruptedChangeIsUndoneAndTheListsAreBack) {
  const Interrupted state = InterruptedChange();
  ASSERT_FALSE(state.journal.empty());
  ASSERT_NE(state.db, state.before) << "the change never reached the file";
  TempDir dir;
  const std::wstring file = dir / L"Data\\Vantrel.db";
  WriteFile(file, state.db);
  WriteFile(file + L"-journal", state.journal);
  TableStore store;
  store.Open({dir / L"Data", dir / L"Recycled"});
  EXPECT_TRUE(store.Problems().empty());
  std::vector<std::wstring> folders;
  for (const Record& r : store.FolderCleaner().ReadAll()) folders.push_back(r.Get(L"Folder"));
  EXPECT_EQ(folders, (std::vector<std::wstring>{L"kept 0", L"kept 1", L"kept 2", L"kept 3",
                                                L"kept 4"}));
  EXPECT_EQ(store.JunkFiles().ReadAll().size(), 36u);
}
