// The restore page's work: the list by day, restoring a stored file and forgetting one,
// on real files in the recycle store of the test prefix's D: and F: drives.
#include <gtest/gtest.h>

#include <memory>

#include "cleanup/disposal.h"
#include "cleanup/recovery.h"
#include "frame/fsutil.h"
#include "frame/sqlitedb.h"
#include "frame/strings.h"
#include "recycle_fixtures.h"

using namespace vtl;
using namespace vtl::test;

namespace {

long long AddRecord(Table& t, const SYSTEMTIME& date, const std::wstring& original,
                    const std::wstring& location = L"D:\\Vantrel Recycled\\",
                    const std::wstring& name = L"1") {
  Record r;
  r.SetDateTime(L"Date", date)
      .Set(L"OriginalFileName", original)
      .Set(L"NewLocation", location)
      .Set(L"NewFileName", name);
  return t.Append(r).value_or(0);
}

// Securely deletes a new file with the given content at the given moment; the file's
// entry as the restore list shows it.
TRecoveryFile Deleted(const std::wstring& path, const std::string& content, Table& t,
                      SYSTEMTIME when = At(2004, 3, 5, 7, 8, 9, 45)) {
  WriteFile(path, content);
  DisposalEnv env;
  env.clock = [when] { return when; };
  EXPECT_TRUE(DisposeFile(path, true, false, t, env).Done());
  for (const TRecoveryDay& day : ReadRecoveryList(t))
    for (const TRecoveryFile& f : day.Files)
      if (f.OriginalFileName == path) return f;
  ADD_FAILURE() << "no record";
  return {};
}

std::vector<std::wstring> Originals(const TRecoveryDay& day) {
  std::vector<std::wstring> out;
  for (const TRecoveryFile& f : day.Files) out.push_back(f.OriginalFileName);
  return out;
}

TEST(ReadRecoveryList, DaysInTheOrderOfTheirFirstRecordNewestFileOnTop) {
  TestTables tables;
  Table& t = tables.Recovery();
  AddRecord(t, At(2004, 3, 5, 10), L"D:\\r1");
  AddRecord(t, At(2004, 3, 4, 23, 59), L"D:\\r2");  // an earlier day, recorded later
  AddRecord(t, At(2004, 3, 5, 11), L"D:\\r3");
  AddRecord(t, At(2005, 3, 5, 11), L"D:\\r4");      // same month and day, other year
  AddRecord(t, At(2004, 3, 5, 0, 0, 0, 1), L"D:\\r5");

  const auto days = ReadRecoveryList(t);

  ASSERT_EQ(days.size(), 3u);
  EXPECT_EQ(DateTimeToText(days[0].Date), L"2004-03-05 00:00:00.000");
  EXPECT_EQ(DateTimeToText(days[1].Date), L"2004-03-04 00:00:00.000");
  EXPECT_EQ(DateTimeToText(days[2].Date), L"2005-03-05 00:00:00.000");
  EXPECT_EQ(Originals(days[0]), (std::vector<std::wstring>{L"D:\\r5", L"D:\\r3", L"D:\\r1"}));
  EXPECT_EQ(Originals(days[1]), (std::vector<std::wstring>{L"D:\\r2"}));
  EXPECT_EQ(Originals(days[2]), (std::vector<std::wstring>{L"D:\\r4"}));
  // File entries carry the whole record, its moment included.
  EXPECT_EQ(DateTimeToText(days[0].Files[1].Date), L"2004-03-05 11:00:00.000");
  EXPECT_NE(days[0].Files[1].RowId, 0);
  EXPECT_EQ(days[0].Files[1].NewLocation, L"D:\\Vantrel Recycled\\");
  EXPECT_EQ(days[0].Files[1].NewFileName, L"1");
}

TEST(ReadRecoveryList, EmptyOrUnreadableTablesListNothingAndUndatedRecordsStayListed) {
  TestTables empty;
  EXPECT_TRUE(ReadRecoveryList(empty.Recovery()).empty());
  TestTables damaged(true);
  EXPECT_TRUE(ReadRecoveryList(damaged.Recovery()).empty());

  // A record without a date still names a stored file the user may want back.
  TestTables tables;
  Record undated;
  undated.Set(L"OriginalFileName", L"D:\\undated.txt").Set(L"NewFileName", L"7");
  ASSERT_TRUE(tables.Recovery().Append(undated).has_value());
  const auto days = ReadRecoveryList(tables.Recovery());
  ASSERT_EQ(days.size(), 1u);
  EXPECT_EQ(days[0].Date.wYear, 0);
  EXPECT_EQ(Originals(days[0]), (std::vector<std::wstring>{L"D:\\undated.txt"}));
}

TEST(RestoreFile, AFormerNameTakenAgainFailsAndTouchesNeitherFile) {
  StoreGuard guard(L'D');
  DriveDir dir(L'D');
  TestTables tables;
  const TRecoveryFile f = Deleted(dir / L"a.txt", "the deleted one", tables.Recovery());
  WriteFile(dir / L"a.txt", "a new file of that name");

  EXPECT_EQ(RestoreFile(f, tables.Recovery()), RestoreResult::TargetExists);

  EXPECT_EQ(ReadFile(dir / L"a.txt"), "a new file of that name");
  EXPECT_EQ(ReadFile(f.NewLocation + f.NewFileName), "the deleted one");
  EXPECT_EQ(tables.Recovery().ReadAll().size(), 1u);
}

TEST(RestoreFile, FailuresLeaveStoreRecordAndFormerPlaceAsTheyWere) {
  struct Case {
    const char* what;
    RestoreResult expected;
  } cases[] = {
      {"former folder removed", RestoreResult::FolderMissing},
      {"former name is now a folder", RestoreResult::TargetExists},
      {"stored file removed", RestoreResult::StoredFileMissing},
      {"stored file in use", RestoreResult::MoveFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreGuard guard(L'D');
    DriveDir dir(L'D');
    TestTables tables;
    const std::wstring original = dir / L"folder\\a.txt";
    const TRecoveryFile f = Deleted(original, "content", tables.Recovery());
    const std::wstring stored = f.NewLocation + f.NewFileName;
    std::unique_ptr<LockedFile> lock;
    switch (c.expected) {
      case RestoreResult::FolderMissing: RemoveTree(dir / L"folder"); break;
      case RestoreResult::TargetExists: MakeDirs(original); break;
      case RestoreResult::StoredFileMissing: ::DeleteFileW(stored.c_str()); break;
      default: lock = std::make_unique<LockedFile>(stored); ASSERT_TRUE(lock->ok());
    }

    EXPECT_EQ(RestoreFile(f, tables.Recovery()), c.expected);

    lock.reset();
    EXPECT_EQ(tables.Recovery().ReadAll().size(), 1u);
    if (c.expected == RestoreResult::FolderMissing) {
      EXPECT_FALSE(Exists(dir / L"folder"));
    }
    if (c.expected == RestoreResult::TargetExists) {
      EXPECT_TRUE(IsFolderEmpty(original));
    } else {
      EXPECT_FALSE(Exists(original));
    }
    if (c.expected != RestoreResult::StoredFileMissing) {
      EXPECT_EQ(ReadFile(stored), "content");
    }
  }
}

// Records are only taken as naming a file of a recycle store and a full path to bring it
// back to; anything else is refused before a file is touched.
TEST(RestoreFile, RecordsThatDoNotNameAStoredFileAreRefused) {
  TempDir dir;
  WriteFile(dir / L"victim.txt", "not a stored file");
  TestTables tables;
  const std::wstring folder = WithTrailingBackslash(dir.path());
  struct Case {
    const char* what;
    std::wstring original, location, name;
  } cases[] = {
      {"location is no store", dir / L"moved.txt", folder, L"victim.txt"},
      {"name climbs out", dir / L"moved.txt", L"C:\\Vantrel Recycled\\",
       L"..\\" + dir.path().substr(3) + L"\\victim.txt"},
      {"location without backslash", dir / L"moved.txt", L"D:\\Vantrel Recycled", L"1"},
      {"relative original", L"moved.txt", L"D:\\Vantrel Recycled\\", L"1"},
      {"original is a folder", folder, L"D:\\Vantrel Recycled\\", L"1"},
      {"empty name", dir / L"moved.txt", L"D:\\Vantrel Recycled\\", L""},
      {"pattern name", dir / L"moved.txt", L"D:\\Vantrel Recycled\\", L"*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRecoveryFile f;
    f.RowId = AddRecord(tables.Recovery(), At(2004, 1, 1), c.original, c.location, c.name);
    f.OriginalFileName = c.original;
    f.NewLocation = c.location;
    f.NewFileName = c.name;
    EXPECT_EQ(RestoreFile(f, tables.Recovery()), RestoreResult::BadRecord);
  }
  EXPECT_EQ(ReadFile(dir / L"victim.txt"), "not a stored file");
  EXPECT_FALSE(Exists(dir / L"moved.txt"));
  EXPECT_EQ(tables.Recovery().ReadAll().size(), std::size(cases));
}

// The same digit name in the stores of two drives: each entry restores its own file and
// removes its own record, whichever comes first in the table.
TEST(RestoreFile, SameNameOnTwoDrivesEachEntryActsOnItsOwnRecord) {
  StoreGuard guardD(L'D'), guardF(L'F');
  DriveDir onD(L'D'), onF(L'F');
  TestTables tables;
  const TRecoveryFile first = Deleted(onD / L"d.txt", "from D", tables.Recovery());
  const TRecoveryFile second = Deleted(onF / L"f.txt", "from F", tables.Recovery());
  ASSERT_EQ(first.NewFileName, second.NewFileName);

  EXPECT_EQ(RestoreFile(second, tables.Recovery()), RestoreResult::Ok);

  EXPECT_EQ(ReadFile(onF / L"f.txt"), "from F");
  const auto left = tables.Recovery().ReadAll();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].Get(L"OriginalFileName"), onD / L"d.txt");
  EXPECT_EQ(ForgetFile(second, tables.Recovery()), ForgetResult::NotFound);
  EXPECT_EQ(RestoreFile(first, tables.Recovery()), RestoreResult::Ok);
  EXPECT_EQ(ReadFile(onD / L"d.txt"), "from D");
  EXPECT_TRUE(tables.Recovery().ReadAll().empty());
}

TEST(RestoreFile, AFileBackWithoutItsRecordIsReported) {
  StoreGuard guard(L'D');
  DriveDir dir(L'D');
  TestTables tables;
  TRecoveryFile f = Deleted(dir / L"a.txt", "content", tables.Recovery());
  ASSERT_EQ(ForgetFile(f, tables.Recovery()), ForgetResult::Ok);

  EXPECT_EQ(RestoreFile(f, tables.Recovery()), RestoreResult::RecordKept);

  EXPECT_EQ(ReadFile(dir / L"a.txt"), "content");
}

// A row id can be reused by SQLite once its record is gone: an old entry must not delete
// the new record that now carries it.
TEST(DeleteRecoveryRecord, AnEntryMatchesOnlyARecordThatStillHoldsItsNames) {
  TestTables tables;
  Table& t = tables.Recovery();
  AddRecord(t, At(2004, 1, 1), L"D:\\keep.txt", L"D:\\Vantrel Recycled\\", L"1");
  TRecoveryFile old;
  old.RowId = AddRecord(t, At(2004, 1, 2), L"D:\\old.txt", L"D:\\Vantrel Recycled\\", L"2");
  old.OriginalFileName = L"D:\\old.txt";
  old.NewLocation = L"D:\\Vantrel Recycled\\";
  old.NewFileName = L"2";
  ASSERT_TRUE(t.Delete(old.RowId));
  const long long reused =
      AddRecord(t, At(2004, 1, 3), L"D:\\new.txt", L"D:\\Vantrel Recycled\\", L"3");
  ASSERT_EQ(reused, old.RowId);

  EXPECT_FALSE(DeleteRecoveryRecord(old, t));
  EXPECT_EQ(ForgetFile(old, t), ForgetResult::NotFound);
  EXPECT_EQ(t.ReadAll().size(), 2u);

  // Without a row id the first record that holds the names is the one.
  TRecoveryFile byName = old;
  byName.RowId = 0;
  byName.OriginalFileName = L"D:\\new.txt";
  byName.NewFileName = L"3";
  byName.NewLocation = L"d:\\vantrel recycled\\";  // a path in another case is the same path
  EXPECT_TRUE(DeleteRecoveryRecord(byName, t));
  const auto left = t.ReadAll();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].Get(L"OriginalFileName"), L"D:\\keep.txt");
}

TEST(ForgetFile, RemovesTheRecordAndKeepsTheStoredFile) {
  StoreGuard guard(L'D');
  DriveDir dir(L'D');
  TestTables tables;
  const TRecoveryFile f = Deleted(dir / L"a.txt", "kept in the store", tables.Recovery());

  EXPECT_EQ(ForgetFile(f, tables.Recovery()), ForgetResult::Ok);

  EXPECT_TRUE(tables.Recovery().ReadAll().empty());
  EXPECT_EQ(ReadFile(f.NewLocation + f.NewFileName), "kept in the store");
  EXPECT_FALSE(Exists(dir / L"a.txt"));
  EXPECT_EQ(ForgetFile(f, tables.Recovery()), ForgetResult::NotFound);

  TestTables damaged(true);
  EXPECT_EQ(ForgetFile(f, damaged.Recovery()), ForgetResult::Failed);
}

}  // namespace

// A run of many restores reads the table once; its results are those of single restores.
TEST(RecoveryBatch, RestoresAndForgetsFromOneRead) {
  StoreGuard guard(L'D');
  DriveDir dir(L'D');
  TestTables tables;
  Table& t = tables.Recovery();
  std::vector<TRecoveryFile> files;
  for (int i = 0; i < 4; ++i)
    files.push_back(Deleted(dir / (L"f" + std::to_wstring(i) + L".txt"), "content " + std::to_string(i), t,
                            At(2004, 3, 5, 7, 8, 9, i)));
  WriteFile(dir / L"f2.txt", "a newer f2");  // its former name is taken again

  RecoveryBatch batch(t);
  EXPECT_EQ(batch.Restore(files[0]), RestoreResult::Ok);
  EXPECT_EQ(batch.Restore(files[0]), RestoreResult::StoredFileMissing);
  EXPECT_EQ(batch.Restore(files[2]), RestoreResult::TargetExists);
  EXPECT_EQ(batch.Forget(files[3]), ForgetResult::Ok);
  EXPECT_EQ(batch.Forget(files[3]), ForgetResult::NotFound);
  EXPECT_EQ(batch.Restore(files[1]), RestoreResult::Ok);
  // The records go together, after the moves: a program killed before then keeps them all.
  EXPECT_EQ(t.ReadAll().size(), 4u);
  ASSERT_TRUE(batch.Commit());

  EXPECT_EQ(ReadFile(dir / L"f0.txt"), "content 0");
  EXPECT_EQ(ReadFile(dir / L"f1.txt"), "content 1");
  EXPECT_EQ(ReadFile(dir / L"f2.txt"), "a newer f2");
  const auto left = t.ReadAll();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].Get(L"OriginalFileName"), dir / L"f2.txt");
}

// Another program holding the table: the batch's records all stay, the files already moved
// back stay back, and the next look at the list finds those records stale.
TEST(RecoveryBatch, ATableThatRefusesTheCommitKeepsEveryRecord) {
  StoreGuard guard(L'D');
  DriveDir dir(L'D');
  TestTables tables;
  Table& t = tables.Recovery();
  const TRecoveryFile restored = Deleted(dir / L"a.txt", "a", t, At(2004, 3, 5, 7, 8, 9, 1));
  const TRecoveryFile forgotten = Deleted(dir / L"b.txt", "b", t, At(2004, 3, 5, 7, 8, 9, 2));

  RecoveryBatch batch(t);
  EXPECT_EQ(batch.Restore(restored), RestoreResult::Ok);
  EXPECT_EQ(batch.Forget(forgotten), ForgetResult::Ok);
  {
    db::Database other;
    ASSERT_TRUE(other.Open(tables.RecycleFile()));
    ASSERT_TRUE(other.Exec("BEGIN EXCLUSIVE"));
    EXPECT_FALSE(batch.Commit());
    other.Exec("ROLLBACK");
  }
  EXPECT_EQ(t.ReadAll().size(), 2u);
  EXPECT_EQ(ReadFile(dir / L"a.txt"), "a");
  EXPECT_TRUE(Exists(forgotten.NewLocation + forgotten.NewFileName));

  // The kept records can still be acted on.
  EXPECT_EQ(batch.Forget(forgotten), ForgetResult::Ok);
  EXPECT_TRUE(batch.Commit());
  EXPECT_EQ(ReconcileRecycleStores(t).staleRecords, std::vector<std::wstring>{dir / L"a.txt"});
  EXPECT_TRUE(t.ReadAll().empty());
}

// A program killed between moving a file and changing its record leaves the two out of
// step; the next look at the list puts them right and says so.
TEST(ReconcileRecycleStores, StaleRecordsGoAndUnrecordedFilesAreReported) {
  StoreGuard guard(L'D');
  DriveDir dir(L'D');
  TestTables tables;
  Table& t = tables.Recovery();
  const TRecoveryFile restored = Deleted(dir / L"a.txt", "a", t, At(2004, 3, 5, 7, 8, 9, 1));
  const TRecoveryFile kept = Deleted(dir / L"b.txt", "b", t, At(2004, 3, 5, 7, 8, 9, 2));
  const TRecoveryFile orphan = Deleted(dir / L"c.txt", "c", t, At(2004, 3, 5, 7, 8, 9, 3));
  // Killed after the move back, before the record went.
  ASSERT_TRUE(::MoveFileW((restored.NewLocation + restored.NewFileName).c_str(), (dir / L"a.txt").c_str()));
  // A record lost while its file stayed stored.
  ASSERT_TRUE(t.Delete(orphan.RowId));
  // A record on a drive whose store is not there: it is not touched.
  AddRecord(t, At(2004, 3, 5), L"Q:\\x.txt", L"Q:\\Vantrel Recycled\\", L"123");
  // A name reserved for a secure deletion whose record was never written: empty, it goes.
  const std::wstring reserved = orphan.NewLocation + L"20040305070809999";
  test::WriteFile(reserved, "");

  const RecoveryReconcile found = ReconcileRecycleStores(t);
  EXPECT_EQ(found.staleRecords, std::vector<std::wstring>{dir / L"a.txt"});
  EXPECT_EQ(found.unrecordedFiles, std::vector<std::wstring>{orphan.NewLocation + orphan.NewFileName});
  std::vector<std::wstring> originals;
  for (const Record& r : t.ReadAll()) originals.push_back(r.Get(L"OriginalFileName"));
  EXPECT_EQ(originals, (std::vector<std::wstring>{dir / L"b.txt", L"Q:\\x.txt"}));
  EXPECT_TRUE(Exists(orphan.NewLocation + orphan.NewFileName));
  EXPECT_FALSE(Exists(reserved));
  EXPECT_EQ(RestoreFile(kept, t), RestoreResult::Ok);
}
