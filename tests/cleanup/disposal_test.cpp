// Disposal of found items on real files of the test prefix: what goes, what stays, where a
// securely deleted file lands and what its record says.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "cleanup/disposal.h"
#include "cleanup/recovery.h"
#include "frame/fsutil.h"
#include "frame/journal.h"
#include "frame/strings.h"
#include "support/fixtures.h"
#include "recycle_fixtures.h"

using namespace vtl;
using namespace vtl::test;

namespace {

// The three ways a found item can be disposed of; Dispose turns each into the pair of flags
// DisposeFile takes, and Delete sets neither flag.
enum class Way { Delete, Secure, Shred };

// Gives SCOPED_TRACE a readable label, so a failing loop iteration names its way; "?" covers a
// value outside the enum.
const char* WayName(Way w) {
  switch (w) {
    case Way::Delete: return "delete";
    case Way::Secure: return "secure delete";
    case Way::Shred: return "shred";
  }
  return "?";
}

// Secure sets only the secure flag and Shred only the shred flag. A default DisposalEnv leaves the
// clock, statistics and journal to DisposeFile's own defaults.
DisposeResult Dispose(const std::wstring& path, Way way, Table& table, const DisposalEnv& env = {}) {
  return DisposeFile(path, way == Way::Secure, way == Way::Shred, table, env);
}

// Collects what the disposal adds to the statistics.
struct Stats {
  // One tuple per addCleaned call, in call order: category, files freed, bytes freed. An empty
  // vector means no statistics were reported.
  std::vector<std::tuple<int, long long, long long>> calls;
  // The default moment gives a fixed store name. 2004, 3, 5, 7, 8, 9, 45 joined without padding
  // reads "20043578945", which several tests below expect.
  DisposalEnv Env(int category, SYSTEMTIME now = At(2004, 3, 5, 7, 8, 9, 45)) {
    DisposalEnv env;
    env.category = category;
    // The lambda captures this, so the Stats object must outlive every disposal that uses the
    // returned env.
    env.addCleaned = [this](int c, long long f, long long b) { calls.emplace_back(c, f, b); };
    // A fixed clock makes the store name and the Date field predictable. Two envs from the same
    // Stats can still carry different moments.
    env.clock = [now] { return now; };
    return env;
  }
};

// A root is a drive letter with its colon, or a server and share, with any long-path prefix kept.
// The store is the root plus the store folder and a trailing backslash. Any path that is relative,
// drive-relative, a device or a volume GUID yields empty strings for both.
TEST(PathRoot, NamesTheDriveOrShareOfAFullPathOnly) {
  struct Case {
    const wchar_t* path;
    const wchar_t* root;
    const wchar_t* store;
  } cases[] = {
      {L"D:\\Data\\a.txt", L"D:", L"D:\\Vantrel Recycled\\"},
      {L"c:\\a.txt", L"c:", L"c:\\Vantrel Recycled\\"},
      {L"D:\\", L"D:", L"D:\\Vantrel Recycled\\"},
      {L"\\\\server\\share\\dir\\a.txt", L"\\\\server\\share",
       L"\\\\server\\share\\Vantrel Recycled\\"},
      {L"\\\\server\\share", L"\\\\server\\share", L"\\\\server\\share\\Vantrel Recycled\\"},
      {L"\\\\?\\D:\\long\\a.txt", L"\\\\?\\D:", L"\\\\?\\D:\\Vantrel Recycled\\"},
      {L"\\\\?\\UNC\\srv\\sh\\a.txt", L"\\\\?\\UNC\\srv\\sh",
       L"\\\\?\\UNC\\srv\\sh\\Vantrel Recycled\\"},
      // Nothing that would be taken relative to the current folder or drive.
      {L"", L"", L""},
      {L"a.txt", L"", L""},
      {L"Data\\a.txt", L"", L""},
      {L"D:a.txt", L"", L""},
      {L"D:", L"", L""},
      {L"\\a.txt", L"", L""},
      {L"\\\\server", L"", L""},
      {L"\\\\server\\", L"", L""},
      {L"\\\\\\share\\a", L"", L""},
      {L"\\\\.\\PhysicalDrive0", L"", L""},
      {L"\\\\?\\Volume{x}\\a", L"", L""},
      {L"1:\\a.txt", L"", L""},
  };
  // The trace carries the path in UTF-8, so a failing case names its input.
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.path));
    EXPECT_EQ(PathRoot(c.path), c.root);
    EXPECT_EQ(RecycleStoreFor(c.path), c.store);
  }
}

// A file row joins Path, which ends in a backslash, with Name. A folder row has an empty Name, so
// its Path comes back unchanged.
TEST(RowFullPath, IsFolderAndNameOrTheFolderOfAnEmptyFolderRow) {
  TFile file;
  file.Path = L"D:\\Data\\";
  file.Name = L"a.txt";
  EXPECT_EQ(RowFullPath(file), L"D:\\Data\\a.txt");
  TFile folder;
  folder.Path = L"D:\\Data\\empty";
  EXPECT_EQ(RowFullPath(folder), L"D:\\Data\\empty");
}

// The store of every drive kind the prefix has: fixed, removable and network.
TEST(SecureDelete, MovesTheFileIntoTheStoreOfItsOwnDriveUnderTheDigitsOfTheMoment) {
  // Each drive gets its own guard, folder and tables, so no record or stored file carries over
  // between iterations.
  for (wchar_t drive : {L'D', L'F', L'G'}) {
    SCOPED_TRACE(std::string(1, static_cast<char>(drive)));
    StoreGuard guard(drive);
    DriveDir dir(drive);
    TestTables tables;
    const std::string content = RandomBytes(70000, 1);
    WriteFile(dir / L"a.txt", content);
    Stats stats;

    // With no clock given, Env uses its fixed moment. The expected store name below is derived
    // from that moment.
    EXPECT_TRUE(Dispose(dir / L"a.txt", Way::Secure, tables.Recovery(), stats.Env(1)).Done());

    EXPECT_FALSE(Exists(dir / L"a.txt"));
    const std::wstring store = std::wstring(1, drive) + L":\\Vantrel Recycled\\";
    // The stored copy holds the same bytes as the original, proving the file was moved whole and
    // not rewritten.
    EXPECT_EQ(ReadFile(store + L"20043578945"), content);
    const auto records = tables.Recovery().ReadAll();
    ASSERT_EQ(records.size(), 1u);
    // Unlike the file name, the Date field keeps zero padding and milliseconds.
    EXPECT_EQ(records[0].Get(L"Date"), L"2004-03-05 07:08:09.045");
    EXPECT_EQ(records[0].Get(L"OriginalFileName"), dir / L"a.txt");
    // NewLocation ends in a backslash, so NewLocation plus NewFileName is the stored file's full
    // path; the restore test relies on this.
    EXPECT_EQ(records[0].Get(L"NewLocation"), store);
    EXPECT_EQ(records[0].Get(L"NewFileName"), L"20043578945");
    // The file is kept, not freed: nothing for the statistics.
    EXPECT_TRUE(stats.calls.empty());
  }
}

TEST(SecureDelete, ThenRestoreGivesTheFileBackByteForByteAndForgetsTheRecord) {
  StoreGuard guard(L'D');
  DriveDir dir(L'D');
  TestTables tables;
  const std::string content = RandomBytes(300000, 2);
  const std::wstring path = dir / L"sub folder\\report 2004.doc";
  WriteFile(path, content);

  // No env means the system clock, so the name cannot be predicted. The test reads it back from
  // the recovery list instead.
  ASSERT_TRUE(Dispose(path, Way::Secure, tables.Recovery()).Done());  // the system clock
  ASSERT_FALSE(Exists(path));
  // ReadRecoveryList groups records by day, so one deletion gives one day holding one file.
  const auto days = ReadRecoveryList(tables.Recovery());
  ASSERT_EQ(days.size(), 1u);
  ASSERT_EQ(days[0].Files.size(), 1u);
  const TRecoveryFile& f = days[0].Files[0];
  EXPECT_EQ(f.OriginalFileName, path);
  EXPECT_EQ(ReadFile(f.NewLocation + f.NewFileName), content);

  // RestoreFile works from the record's three fields. It moves the file back and deletes the
  // record, as the next checks show.
  EXPECT_EQ(RestoreFile(f, tables.Recovery()), RestoreResult::Ok);

  EXPECT_EQ(ReadFile(path), content);
  EXPECT_FALSE(Exists(f.NewLocation + f.NewFileName));
  EXPECT_TRUE(tables.Recovery().ReadAll().empty());
  // The store gains nothing permanent: the stored copy left again on restore.
  EXPECT_TRUE(guard.NewEntries().empty());
}

// A secure deletion recorded in the change journal: the record points at the stored file
// and outlives any age while the file is there; Undo brings the file back byte for byte and
// forgets its restore record, Redo stores it again.
TEST(SecureDelete, UndoesAndRedoesThroughTheJournal) {
  StoreGuard guard(L'D');
  DriveDir dir(L'D');
  TestTables tables;
  const std::string content = RandomBytes(5000, 4);
  const std::wstring path = dir / L"kept.txt";
  WriteFile(path, content);
  DisposalEnv env;
  // The journal shares the test tables' store, so its entries sit beside the recovery records.
  env.journal = std::make_shared<journal::ChangeJournal>(tables.Store());
  ASSERT_TRUE(Dispose(path, Way::Secure, tables.Recovery(), env).Done());
  ASSERT_FALSE(Exists(path));
  const std::vector<journal::Entry> records = env.journal->Entries();
  ASSERT_EQ(records.size(), 1u);
  const journal::Entry& e = records[0];
  // One journal entry describes the secure deletion. Its recycled field is the stored file's path,
  // read directly below.
  EXPECT_EQ(e.part, journal::Part::SecureDelete);
  EXPECT_EQ(e.kind, journal::ChangeKind::SecureDeleted);
  EXPECT_EQ(ReadFile(e.recycled), content);
  // A far-future moment makes every entry old enough for Prune by age.
  SYSTEMTIME later = *TextToDateTime(L"2999-01-01 00:00:00.000");
  // Prune keeps the entry even at that age, because the stored file it points at still exists.
  EXPECT_EQ(env.journal->Prune({1, 1}, &later), 0u);

  // Undo restores the file and also removes its recovery record and store entry.
  EXPECT_EQ(env.journal->Undo(e.id).result, journal::UndoResult::Done);
  EXPECT_EQ(ReadFile(path), content);
  EXPECT_TRUE(tables.Recovery().ReadAll().empty());
  EXPECT_TRUE(guard.NewEntries().empty());

  // Redo stores the file again under the same recycled path and writes a new recovery record.
  EXPECT_EQ(env.journal->Redo(e.id).result, journal::UndoResult::Done);
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(ReadFile(e.recycled), content);
  EXPECT_EQ(tables.Recovery().ReadAll().size(), 1u);
  EXPECT_EQ(env.journal->Undo(e.id).result, journal::UndoResult::Done);
  EXPECT_EQ(ReadFile(path), content);
  // After the second Undo nothing is left in the store, so the same Prune call now drops the
  // entry.
  EXPECT_EQ(env.journal->Prune({1, 1}, &later), 1u);  // nothing in the store holds it now
}

// Two deletions that get the same digits, from one millisecond or from two moments whose
// digits read the same, both succeed; each file can be brought back to its own place.
TEST(SecureDelete, EqualDigitNamesTakeTheFirstFreeNameAndEveryFileRestores) {
  // Each case pairs two clock moments with the store names the test expects for the first and
  // second file.
  struct Case {
    const char* what;
    SYSTEMTIME first, second;
    const wchar_t *firstName, *secondName;
  } cases[] = {
      {"same millisecond", At(2004, 3, 5, 7, 8, 9, 45), At(2004, 3, 5, 7, 8, 9, 45),
       L"20043578945", L"20043578945_1"},
      {"1 Nov and 11 Jan", At(2004, 11, 1), At(2004, 1, 11), L"20041110000",
       L"20041110000_1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreGuard guard(L'D');
    DriveDir dir(L'D');
    TestTables tables;
    WriteFile(dir / L"one.txt", "first file");
    WriteFile(dir / L"two.txt", "second file");
    Stats stats;

    // Each disposal builds its own env, so the two calls can carry different clock moments.
    EXPECT_TRUE(Dispose(dir / L"one.txt", Way::Secure, tables.Recovery(), stats.Env(1, c.first)).Done());
    EXPECT_TRUE(Dispose(dir / L"two.txt", Way::Secure, tables.Recovery(), stats.Env(1, c.second)).Done());

    const auto records = tables.Recovery().ReadAll();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Get(L"NewFileName"), c.firstName);
    EXPECT_EQ(records[1].Get(L"NewFileName"), c.secondName);
    EXPECT_EQ(ReadFile(guard.folder() + c.firstName), "first file");
    EXPECT_EQ(ReadFile(guard.folder() + c.secondName), "second file");

    // Every record restores to its own OriginalFileName, even though the two stored names differ
    // only by the "_1" suffix.
    for (const TRecoveryDay& day : ReadRecoveryList(tables.Recovery()))
      for (const TRecoveryFile& f : day.Files)
        EXPECT_EQ(RestoreFile(f, tables.Recovery()), RestoreResult::Ok);
    EXPECT_EQ(ReadFile(dir / L"one.txt"), "first file");
    EXPECT_EQ(ReadFile(dir / L"two.txt"), "second file");
    EXPECT_TRUE(tables.Recovery().ReadAll().empty());
  }
}

// Store files that were not made by this test keep their names and contents. The new file takes
// the next free suffix after "_1", which is "_2".
TEST(SecureDelete, NamesAlreadyTakenInTheStoreAreSkippedAndLeftAlone) {
  StoreGuard guard(L'D');
  DriveDir dir(L'D');
  TestTables tables;
  // The store folder is created first so the two foreign files can be placed in it before the
  // disposal.
  ASSERT_TRUE(CreateFolderPath(guard.folder()));
  WriteFile(guard.folder() + L"20043578945", "someone's");
  WriteFile(guard.folder() + L"20043578945_1", "someone else's");
  WriteFile(dir / L"a.txt", "mine");
  Stats stats;

  EXPECT_TRUE(Dispose(dir / L"a.txt", Way::Secure, tables.Recovery(), stats.Env(1)).Done());

  EXPECT_EQ(ReadFile(guard.folder() + L"20043578945"), "someone's");
  EXPECT_EQ(ReadFile(guard.folder() + L"20043578945_1"), "someone else's");
  EXPECT_EQ(ReadFile(guard.folder() + L"20043578945_2"), "mine");
  const auto records = tables.Recovery().ReadAll();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Get(L"NewFileName"), L"20043578945_2");
}

// A file whose record cannot be written must not vanish into the store, where no list
// would ever show it again.
TEST(SecureDelete, ARecordTheTableRefusesLeavesTheFileWhereItWas) {
  StoreGuard guard(L'D');
  DriveDir dir(L'D');
  // TestTables(true) gives a recovery table that is not usable. The assertion confirms that before
  // the test relies on it.
  TestTables damaged(true);
  ASSERT_FALSE(damaged.Recovery().IsUsable());
  const std::string content = RandomBytes(5000, 4);
  WriteFile(dir / L"keep.bin", content);

  // The secure deletion must fail here; the checks below show the file stays put and the store
  // stays empty.
  EXPECT_TRUE(Dispose(dir / L"keep.bin", Way::Secure, damaged.Recovery()).Failed());

  EXPECT_EQ(ReadFile(dir / L"keep.bin"), content);
  // No entry is left in the store, so the file was either never moved or was moved back.
  EXPECT_TRUE(guard.NewEntries().empty());
}

TEST(SecureDelete, AStoreThatCannotBeMadeFailsWithoutTouchingTheFile) {
  // A file where the store folder should be: the folder cannot be created.
  StoreGuard guard(L'F');
  // If F: already has a store folder, no blocking file can take its place. Skipping also keeps
  // that store undisturbed.
  if (Exists(guard.folder())) GTEST_SKIP() << "F: already has a recycle store";
  DriveDir dir(L'F');
  TestTables tables;
  // The store path without its trailing backslash is the folder's own name. A file written there
  // stops the folder from being created.
  const std::wstring blocker = guard.folder().substr(0, guard.folder().size() - 1);
  WriteFile(blocker, "not a folder");
  WriteFile(dir / L"a.txt", "content");

  // The failure must come before any record is written or any byte of the file is moved.
  EXPECT_TRUE(Dispose(dir / L"a.txt", Way::Secure, tables.Recovery()).Failed());

  EXPECT_EQ(ReadFile(dir / L"a.txt"), "content");
  EXPECT_EQ(ReadFile(blocker), "not a folder");
  EXPECT_TRUE(tables.Recovery().ReadAll().empty());
  ::DeleteFileW(blocker.c_str());
}

// Many files at once, all in one millisecond and more than one group of records: each
// good file is stored under its own name with its record; the others stay and say why.
TEST(SecureDeleteFiles, StoresEachFileWithItsRecordAndTellsWhyOthersStayed) {
  StoreGuard guard(L'D');
  DriveDir dir(L'D');
  TestTables tables;
  std::vector<std::wstring> paths;
  // 300 files all get the same fixed moment, so every store name after the first needs a suffix.
  for (int i = 0; i < 300; ++i) {
    paths.push_back(dir / (L"f" + std::to_wstring(i) + L".tmp"));
    WriteFile(paths.back(), "file " + std::to_string(i));
  }
  // Three indexes are spoiled in three ways: deleted, held open, and replaced by a wildcard
  // pattern.
  const size_t missing = 5, locked = 150, pattern = 200;
  ASSERT_TRUE(::DeleteFileW(paths[missing].c_str()));
  // The lock is on the heap so it can be released before the locked file's contents are read back.
  auto lock = std::make_unique<LockedFile>(paths[locked]);
  ASSERT_TRUE(lock->ok());
  // Only the path text is replaced; f200.tmp itself stays on disk and must still exist afterwards.
  paths[pattern] = dir / L"*.tmp";
  Stats stats;

  // The result holds one error code per input path, in input order, with 0 for a stored file.
  const std::vector<DWORD> out = SecureDeleteFiles(paths, tables.Recovery(), stats.Env(1));

  ASSERT_EQ(out.size(), paths.size());
  EXPECT_EQ(out[missing], static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(out[locked], static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(out[pattern], static_cast<DWORD>(ERROR_INVALID_NAME));
  // The file has to be unlocked before its contents can be read.
  lock.reset();
  EXPECT_EQ(ReadFile(paths[locked]), "file 150");
  EXPECT_TRUE(Exists(dir / L"f200.tmp"));
  const auto records = tables.Recovery().ReadAll();
  // 300 paths minus the three spoiled ones leaves 297 records.
  ASSERT_EQ(records.size(), 297u);
  EXPECT_EQ(guard.NewEntries().size(), 297u);  // no name left reserved for the locked file
  std::set<std::wstring> names;
  // r walks the records in the same order as the good paths, so the records keep input order
  // across groups.
  size_t r = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i == missing || i == locked || i == pattern) continue;
    EXPECT_EQ(out[i], 0u) << i;
    EXPECT_FALSE(Exists(paths[i])) << i;
    ASSERT_LT(r, records.size());
    EXPECT_EQ(records[r].Get(L"OriginalFileName"), paths[i]);
    EXPECT_EQ(ReadFile(guard.folder() + records[r].Get(L"NewFileName")), "file " + std::to_string(i));
    names.insert(records[r++].Get(L"NewFileName"));
  }
  // 297 distinct names prove that no two files shared a stored name.
  EXPECT_EQ(names.size(), 297u);
  // One stored file takes the bare digits of the moment; all the others carry suffixes.
  EXPECT_TRUE(names.count(L"20043578945"));
}

TEST(SecureDeleteFiles, ARefusingTableOrAStopLeavesTheFilesInPlace) {
  StoreGuard guard(L'D');
  DriveDir dir(L'D');
  std::vector<std::wstring> paths;
  for (int i = 0; i < 200; ++i) {
    paths.push_back(dir / (L"f" + std::to_wstring(i) + L".tmp"));
    WriteFile(paths.back(), "file " + std::to_string(i));
  }

  TestTables damaged(true);
  // With a refusing table every path reports ERROR_WRITE_FAULT, the missing one included.
  for (DWORD error : SecureDeleteFiles(paths, damaged.Recovery())) EXPECT_EQ(error, static_cast<DWORD>(ERROR_WRITE_FAULT));
  for (const std::wstring& p : paths) EXPECT_TRUE(Exists(p));
  EXPECT_TRUE(guard.NewEntries().empty());

  // Stopped once the first group is stored: the others are not touched.
  TestTables tables;
  bool stop = false;
  DisposalEnv env;
  // The work pair is a pump callback and a pointer to the stop flag. The pump sets stop on its
  // first call, and the loop checks the flag between groups.
  env.work = {[&] { stop = true; }, &stop};
  const std::vector<DWORD> out = SecureDeleteFiles(paths, tables.Recovery(), env);
  size_t stored = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (out[i] == 0) {
      ++stored;
      EXPECT_FALSE(Exists(paths[i]));
    } else {
      EXPECT_EQ(out[i], static_cast<DWORD>(ERROR_CANCELLED));
      EXPECT_EQ(ReadFile(paths[i]), "file " + std::to_string(i));
    }
  }
  // Bounds are used instead of an exact count, because the test does not fix the group size.
  EXPECT_GT(stored, 0u);
  EXPECT_LT(stored, paths.size());
  // Records and store entries both equal the stored count, so no record lacks a file and no file
  // lacks a record.
  EXPECT_EQ(tables.Recovery().ReadAll().size(), stored);
  EXPECT_EQ(guard.NewEntries().size(), stored);
}

// Plain delete respects the read-only attribute; shred clears it; a secure delete moves
// the file as it is.
TEST(DisposeFile, ReadOnlyFileFailsOnlyForAPlainDelete) {
  // Each way is paired with whether it should fail on a read-only file.
  struct Case {
    Way way;
    bool fails;
  } cases[] = {{Way::Delete, true}, {Way::Shred, false}, {Way::Secure, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(WayName(c.way));
    StoreGuard guard(L'D');
    DriveDir dir(L'D');
    TestTables tables;
    const std::wstring path = dir / L"readonly.txt";
    WriteFile(path, "12345");
    // The attribute is set after writing, so the content is in place before the file becomes
    // read-only.
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    Stats stats;

    // Category 2 comes from Env(2); the test only checks the result and what is left on disk.
    EXPECT_EQ(Dispose(path, c.way, tables.Recovery(), stats.Env(2)).Failed(), c.fails);

    EXPECT_EQ(Exists(path), c.fails);
    if (c.fails) {
      EXPECT_EQ(ReadFile(path), "12345");
    }
    // Only a secure deletion writes a recovery record.
    EXPECT_EQ(tables.Recovery().ReadAll().size(), c.way == Way::Secure ? 1u : 0u);
    if (c.way == Way::Secure) {
      // The read-only file is stored under the default moment's name with its bytes intact.
      EXPECT_EQ(ReadFile(guard.folder() + L"20043578945"), "12345");
    }
  }
}

TEST(DisposeFile, AFileInUseFailsEveryWayAndStaysWhole) {
  // Each way runs against a freshly written file that is held open.
  for (Way way : {Way::Delete, Way::Shred, Way::Secure}) {
    SCOPED_TRACE(WayName(way));
    StoreGuard guard(L'D');
    DriveDir dir(L'D');
    TestTables tables;
    const std::string content = RandomBytes(100000, 5);
    const std::wstring path = dir / L"busy.dat";
    WriteFile(path, content);
    Stats stats;
    {
      // The lock lives only inside this block, so it is released before the contents are read
      // back.
      LockedFile lock(path);
      ASSERT_TRUE(lock.ok());
      EXPECT_TRUE(Dispose(path, way, tables.Recovery(), stats.Env(1)).Failed());
    }
    EXPECT_EQ(ReadFile(path), content);
    // A failed disposal reports nothing to the statistics.
    EXPECT_TRUE(stats.calls.empty());
    // The record written ahead of the move is taken back.
    EXPECT_TRUE(tables.Recovery().ReadAll().empty());
    // No store entry survives, not even one reserved for the name.
    EXPECT_TRUE(guard.NewEntries().empty());
  }
}

TEST(DisposeFile, AFailureTellsWhy) {
  // Each setup is a different reason for failure, paired below with the Win32 code expected in
  // DisposeResult::error.
  enum class Setup { ReadOnly, Missing, InUse, FolderNotEmpty };
  const struct {
    Setup setup;
    Way way;
    DWORD error;
  } cases[] = {
      {Setup::ReadOnly, Way::Delete, ERROR_ACCESS_DENIED},
      {Setup::Missing, Way::Delete, ERROR_FILE_NOT_FOUND},
      {Setup::Missing, Way::Secure, ERROR_FILE_NOT_FOUND},
      {Setup::InUse, Way::Delete, ERROR_SHARING_VIOLATION},
      {Setup::FolderNotEmpty, Way::Delete, ERROR_DIR_NOT_EMPTY},
  };
  for (const auto& c : cases) {
    // The setup appears in the trace by its enum number.
    SCOPED_TRACE(std::string(WayName(c.way)) + " " + std::to_string(static_cast<int>(c.setup)));
    StoreGuard guard(L'D');
    DriveDir dir(L'D');
    TestTables tables;
    std::wstring path = dir / L"item.txt";
    if (c.setup == Setup::FolderNotEmpty) {
      path = dir / L"folder";
      // Writing a file inside creates the folder, so the folder is not empty when disposed.
      WriteFile(path + L"\\arrived.txt", "x");
    } else if (c.setup != Setup::Missing) {
      WriteFile(path, "12345");
    }
    // For a missing file this call fails quietly, which does not matter to the case.
    if (c.setup == Setup::ReadOnly) ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    DWORD error = 0;
    {
      // An optional holds the lock only in the InUse case. It is released when the block ends,
      // before the attributes are reset.
      std::optional<LockedFile> lock;
      if (c.setup == Setup::InUse) lock.emplace(path);
      const DisposeResult r = Dispose(path, c.way, tables.Recovery());
      EXPECT_TRUE(r.Failed());
      // The error is copied out before the block ends, so it is checked after the lock is gone.
      error = r.error;
    }
    EXPECT_EQ(error, c.error);
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// Category 3 comes from Env(3). A successful delete or shred of the 1234-byte file reports one
// call of (3, 1, 1234).
TEST(DisposeFile, FreedFilesAndBytesGoToTheModesCategoryOnlyWhenRemoved) {
  struct Case {
    Way way;
    bool exists;
    bool fails;
    std::vector<std::tuple<int, long long, long long>> stats;
  } cases[] = {
      {Way::Delete, true, false, {{3, 1, 1234}}},
      {Way::Shred, true, false, {{3, 1, 1234}}},
      {Way::Secure, true, false, {}},
      // A missing file: nothing to delete or move, while a shred has nothing to do.
      {Way::Delete, false, true, {}},
      {Way::Secure, false, true, {}},
      {Way::Shred, false, false, {{3, 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(WayName(c.way)) + (c.exists ? " existing" : " missing"));
    StoreGuard guard(L'D');
    DriveDir dir(L'D');
    TestTables tables;
    const std::wstring path = dir / L"f.tmp";
    // In the missing case nothing is written, so every way meets an absent path.
    if (c.exists) WriteFile(path, RandomBytes(1234, 6));
    Stats stats;

    // Delete and Secure fail on a missing file, while Shred succeeds because there is nothing left
    // to destroy.
    EXPECT_EQ(Dispose(path, c.way, tables.Recovery(), stats.Env(3)).Failed(), c.fails);

    // Whatever the way or the result, the path is absent afterwards.
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(stats.calls, c.stats);
    // A record is expected only when a secure deletion actually moved a file.
    EXPECT_EQ(tables.Recovery().ReadAll().size(), c.way == Way::Secure && c.exists ? 1u : 0u);
  }
}

TEST(DisposeFile, ShredTakesPrecedenceOverSecureDelete) {
  StoreGuard guard(L'D');
  DriveDir dir(L'D');
  TestTables tables;
  WriteFile(dir / L"secret.txt", "secret");

  // Both flags are set. The shred is done: no record and no store entry appear.
  EXPECT_TRUE(DisposeFile(dir / L"secret.txt", true, true, tables.Recovery()).Done());

  EXPECT_FALSE(Exists(dir / L"secret.txt"));
  EXPECT_TRUE(tables.Recovery().ReadAll().empty());
  EXPECT_TRUE(guard.NewEntries().empty());
}

// Empty-folder rows: an empty folder goes by any way; one that gained an entry since the
// scan stays with what it holds.
TEST(DisposeFile, EmptyFolderRowsRemoveOnlyFoldersThatAreStillEmpty) {
  // The same three folders are made afresh for each way.
  for (Way way : {Way::Delete, Way::Shred, Way::Secure}) {
    SCOPED_TRACE(WayName(way));
    StoreGuard guard(L'D');
    DriveDir dir(L'D');
    TestTables tables;
    MakeDirs(dir / L"empty");
    // This folder gained a file after the scan.
    WriteFile(dir / L"gained\\new.txt", "arrived after the scan");
    // This folder gained a subfolder and no files.
    MakeDirs(dir / L"gained sub\\inner");
    Stats stats;

    EXPECT_TRUE(Dispose(dir / L"empty", way, tables.Recovery(), stats.Env(1)).Done());
    EXPECT_TRUE(Dispose(dir / L"gained", way, tables.Recovery(), stats.Env(1)).Failed());
    EXPECT_TRUE(Dispose(dir / L"gained sub", way, tables.Recovery(), stats.Env(1)).Failed());

    EXPECT_FALSE(Exists(dir / L"empty"));
    EXPECT_EQ(ReadFile(dir / L"gained\\new.txt"), "arrived after the scan");
    EXPECT_TRUE(Exists(dir / L"gained sub\\inner"));
    using Calls = decltype(stats.calls);
    // Delete and Shred report one item and zero bytes in category 1 for the empty folder. Secure
    // removes it too, but with no statistics and, as the next line checks, no record.
    const Calls expected = way == Way::Secure ? Calls() : Calls{{1, 1, 0}};
    EXPECT_EQ(stats.calls, expected);
    EXPECT_TRUE(tables.Recovery().ReadAll().empty());
    EXPECT_TRUE(guard.NewEntries().empty());
  }
}

// Texts that are not one full path must never reach files the user did not choose.
TEST(DisposeFile, PatternsAndRelativePathsTouchNothing) {
  TempDir dir;
  WriteFile(dir / L"a.txt", "a");
  WriteFile(dir / L"b.txt", "b");
  // The current folder is saved so it can be put back after the relative-path cases.
  wchar_t previous[MAX_PATH + 1] = {};
  ::GetCurrentDirectoryW(MAX_PATH + 1, previous);
  // Making dir current means a relative name, if taken as given, would reach the real a.txt here.
  ASSERT_TRUE(::SetCurrentDirectoryW(dir.path().c_str()));
  TestTables tables;
  // Empty text, relative names and wildcard patterns must all fail, whatever files they could
  // match.
  const std::wstring inputs[] = {L"",           L"a.txt",       L".\\a.txt",
                                 dir / L"*.txt", dir / L"?.txt", dir / L"a.txt*"};
  for (Way way : {Way::Delete, Way::Shred, Way::Secure})
    for (const std::wstring& input : inputs) {
      SCOPED_TRACE(std::string(WayName(way)) + " " + WideToUtf8(input));
      EXPECT_TRUE(Dispose(input, way, tables.Recovery()).Failed());
    }
  ::SetCurrentDirectoryW(previous);
  // Both files survive every way and every input.
  EXPECT_EQ(ReadFile(dir / L"a.txt"), "a");
  EXPECT_EQ(ReadFile(dir / L"b.txt"), "b");
  EXPECT_TRUE(tables.Recovery().ReadAll().empty());
}

TEST(CreateFolderPath, MakesEveryMissingFolderAndFailsWhereAFileIsInTheWay) {
  TempDir dir;
  // Every missing level of a\b\c is created in one call.
  EXPECT_TRUE(CreateFolderPath(dir / L"a\\b\\c"));
  EXPECT_TRUE(Exists(dir / L"a\\b\\c"));
  // An existing folder counts as success, with or without a trailing backslash.
  EXPECT_TRUE(CreateFolderPath(dir / L"a\\b\\c\\"));  // there already
  WriteFile(dir / L"file", "x");
  EXPECT_FALSE(CreateFolderPath(dir / L"file"));
  // A file anywhere on the path makes creation fail, and the file stays as it was.
  EXPECT_FALSE(CreateFolderPath(dir / L"file\\sub"));
  // A relative path is refused.
  EXPECT_FALSE(CreateFolderPath(L"relative\\folder"));
  EXPECT_EQ(ReadFile(dir / L"file"), "x");
}

TEST(MoveFileToFolder, ASameNameFileInTheTargetLeavesBothFilesWhereTheyAre) {
  // The shell method, if it fails, falls back to a plain move. Neither method may overwrite a file
  // with the same name.
  for (MoveMethod method : {MoveMethod::Plain, MoveMethod::ShellThenPlain}) {
    SCOPED_TRACE(method == MoveMethod::Plain ? "plain" : "shell");
    TempDir dir;
    WriteFile(dir / L"from\\big.iso", "the found file");
    WriteFile(dir / L"to\\big.iso", "the file already there");

    // The move fails, and the check below shows neither file is overwritten.
    EXPECT_TRUE(MoveFileToFolder(dir / L"from\\big.iso", dir / L"to", method).Failed());

    EXPECT_EQ(ReadFile(dir / L"from\\big.iso"), "the found file");
    EXPECT_EQ(ReadFile(dir / L"to\\big.iso"), "the file already there");
  }
}

TEST(MoveFileToFolder, AFailureTellsWhy) {
  DriveDir dir(L'D');
  WriteFile(dir / L"a.txt", "mine");
  WriteFile(dir / L"to\\a.txt", "theirs");
  // A name clash in the target reports ERROR_FILE_EXISTS, and a missing source reports
  // ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(MoveFileToFolder(dir / L"a.txt", dir / L"to", MoveMethod::Plain).error, static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(MoveFileToFolder(dir / L"gone.txt", dir / L"to", MoveMethod::Plain).error,
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(MoveFileToFolder, MovesUnderItsOwnNameWithinAndAcrossDrives) {
  struct Case {
    const char* what;
    MoveMethod method;
    bool otherDrive;
  } cases[] = {
      {"plain, same drive", MoveMethod::Plain, false},
      {"plain, to D:", MoveMethod::Plain, true},
      {"shell, same drive", MoveMethod::ShellThenPlain, false},
      {"shell, to D:", MoveMethod::ShellThenPlain, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    DriveDir other(L'D');
    const std::string content = RandomBytes(20000, 7);
    WriteFile(dir / L"from\\old file.log", content);
    // The target is either a folder beside the source or the D: folder. The trailing backslash is
    // added later in the call.
    const std::wstring folder = c.otherDrive ? other.path() : dir / L"to";
    MakeDirs(folder);

    // A target folder with a trailing backslash is accepted.
    EXPECT_TRUE(MoveFileToFolder(dir / L"from\\old file.log", folder + L"\\", c.method).Done());

    EXPECT_FALSE(Exists(dir / L"from\\old file.log"));
    EXPECT_EQ(ReadFile(folder + L"\\old file.log"), content);
  }
}

TEST(MoveFileToFolder, NothingMovesIntoItsOwnFolderOrFromAMissingFile) {
  TempDir dir;
  WriteFile(dir / L"a.txt", "a");
  EXPECT_TRUE(MoveFileToFolder(dir / L"a.txt", dir.path(), MoveMethod::Plain).Failed());
  // Different letter case and a trailing backslash still count as the file's own folder, so the
  // move fails.
  EXPECT_TRUE(MoveFileToFolder(dir / L"A.TXT", dir.path() + L"\\", MoveMethod::ShellThenPlain).Failed());
  EXPECT_TRUE(MoveFileToFolder(dir / L"gone.txt", dir / L"to", MoveMethod::Plain).Failed());
  EXPECT_TRUE(MoveFileToFolder(dir / L"*.txt", dir / L"to", MoveMethod::Plain).Failed());
  EXPECT_TRUE(MoveFileToFolder(dir / L"a.txt", L"relative", MoveMethod::Plain).Failed());
  EXPECT_EQ(ReadFile(dir / L"a.txt"), "a");
  // A failed move never creates the target folder.
  EXPECT_FALSE(Exists(dir / L"to"));
}

// Every way of removing acts on the listed name only. Under Wine a Unix link shows as a
// plain file and every system call on it reaches its target; the ordinary path form drops a
// trailing dot or space and so names the neighbour without them.
TEST(DisposeExactly, ALinkIsLeftAloneAndItsTargetKept) {
  for (Way way : {Way::Delete, Way::Secure, Way::Shred}) {
    SCOPED_TRACE(WayName(way));
    StoreGuard guard(L'D');
    DriveDir dir(L'D');
    TestTables tables;
    WriteFile(dir / L"target.bak", "precious");
    // A link cannot be made on a host that has none; the test then skips.
    UnixLink link(dir / L"target.bak", dir / L"link.bak");
    if (!link.made()) GTEST_SKIP() << "no Unix host to make links";
    // Each note is recorded with the path it concerns, in order.
    std::vector<std::pair<std::wstring, DisposeNote>> notes;
    DisposalEnv env;
    env.note = [&](const std::wstring& p, DisposeNote n) { notes.emplace_back(p, n); };

    EXPECT_TRUE(Dispose(dir / L"link.bak", way, tables.Recovery(), env).Failed());
    EXPECT_EQ(ReadFile(dir / L"target.bak"), "precious");
    EXPECT_TRUE(Exists(dir / L"link.bak"));
    EXPECT_TRUE(tables.Recovery().ReadAll().empty());
    ASSERT_EQ(notes.size(), 1u);
    // The refusal comes with exactly one note, naming the link as left alone.
    EXPECT_EQ(notes[0].second, DisposeNote::LinkLeftAlone);
  }
}

TEST(DisposeExactly, NamesEndingInADotOrASpaceAreThemselves) {
  for (Way way : {Way::Delete, Way::Secure, Way::Shred}) {
    // Two names end in a dot or a space, and one has a folder ending in a dot.
    for (const wchar_t* name : {L"~keep.", L"~keep ", L"subA.\\x.tmp"}) {
      SCOPED_TRACE(std::string(WayName(way)) + " " + WideToUtf8(name));
      StoreGuard guard(L'D');
      DriveDir dir(L'D');
      TestTables tables;
      const std::wstring listed = dir / name;
      std::wstring neighbour = listed;
      // Trimming trailing dots and spaces gives the neighbour, e.g. "~keep." becomes "~keep".
      neighbour.erase(neighbour.find_last_not_of(L". ") + 1);
      // In the folder case the dot is mid-path and trimming the end changes nothing, so the
      // neighbour is named outright.
      if (neighbour.find(L"subA") != std::wstring::npos) neighbour = dir / L"subA\\x.tmp";
      // The listed file is written through LongPath so that its trailing dot or space is kept.
      WriteFile(LongPath(listed), "listed");
      WriteFile(neighbour, "not listed");

      EXPECT_TRUE(Dispose(listed, way, tables.Recovery()).Done());
      EXPECT_TRUE(IsGone(listed));
      EXPECT_EQ(ReadFile(neighbour), "not listed");
      if (way == Way::Secure) {
        const auto records = tables.Recovery().ReadAll();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].Get(L"OriginalFileName"), listed);
        // And it comes back to that very name.
        TRecoveryFile f;
        f.RowId = records[0].RowId;
        f.OriginalFileName = listed;
        f.NewLocation = records[0].Get(L"NewLocation");
        f.NewFileName = records[0].Get(L"NewFileName");
        EXPECT_EQ(RestoreFile(f, tables.Recovery()), RestoreResult::Ok);
        // The file comes back under its own name, beside the untouched neighbour.
        EXPECT_EQ(ReadFile(LongPath(listed)), "listed");
        EXPECT_EQ(ReadFile(neighbour), "not listed");
      }
    }
  }
}

TEST(DisposeExactly, ShredOfOneNameOfAHardLinkedFileKeepsTheOtherNamesBytes) {
  DriveDir dir(L'D');
  TestTables tables;
  const std::string content = RandomBytes(200000, 5);
  WriteFile(dir / L"kept\\a.dat", content);
  test::MakeDirs(dir / L"dup");
  // A second name is given to the same file, so both names share one set of bytes.
  ASSERT_TRUE(::CreateHardLinkW((dir / L"dup\\a.dat").c_str(), (dir / L"kept\\a.dat").c_str(), nullptr));
  Stats stats;
  DisposalEnv env = stats.Env(4);
  std::vector<DisposeNote> notes;
  env.note = [&](const std::wstring&, DisposeNote n) { notes.push_back(n); };

  // Shredding the dup name removes only that name, and the bytes reached through kept stay whole.
  EXPECT_TRUE(DisposeFile(dir / L"dup\\a.dat", false, true, tables.Recovery(), env).Done());
  EXPECT_TRUE(IsGone(dir / L"dup\\a.dat"));
  EXPECT_EQ(ReadFile(dir / L"kept\\a.dat"), content);
  // A single NameOnly note marks that only the name went.
  EXPECT_EQ(notes, std::vector<DisposeNote>{DisposeNote::NameOnly});
  // One name less frees no byte.
  ASSERT_EQ(stats.calls.size(), 1u);
  EXPECT_EQ(stats.calls[0], std::make_tuple(4, 1LL, 0LL));
}

TEST(DisposeExactly, LongPathsAreReachedAndAMissingOneIsNoSuccessUnlessAbsent) {
  DriveDir dir(L'D');
  TestTables tables;
  // Folder names are appended until the path passes 300 characters, beyond the usual MAX_PATH
  // limit of 260.
  std::wstring deep = dir.path();
  while (deep.size() < 300) deep += L"\\a_rather_long_folder_name_for_this";
  const std::wstring file = deep + L"\\old.log";
  // LongPath is needed to write the file; the disposal gets the plain path.
  WriteFile(LongPath(file), RandomBytes(1000, 3));
  // IsGone being false confirms the file is there before the shred.
  ASSERT_FALSE(IsGone(file));
  Stats stats;

  EXPECT_TRUE(DisposeFile(file, false, true, tables.Recovery(), stats.Env(1)).Done());
  EXPECT_TRUE(IsGone(file));
  ASSERT_EQ(stats.calls.size(), 1u);
  // All 1000 bytes are reported as freed.
  EXPECT_EQ(std::get<2>(stats.calls[0]), 1000);
}

TEST(DisposeExactly, ACancelledShredFailsAndKeepsTheRow) {
  DriveDir dir(L'D');
  TestTables tables;
  WriteFile(dir / L"big.iso", RandomBytes(300000, 9));
  bool stop = false;
  int pumps = 0;
  DisposalEnv env;
  // The pump sets stop on its third call. The shred must notice it and fail, leaving the file in
  // place.
  env.work = {[&] { stop = ++pumps == 3; }, &stop};
  EXPECT_TRUE(DisposeFile(dir / L"big.iso", false, true, tables.Recovery(), env).Failed());
  EXPECT_TRUE(Exists(dir / L"big.iso"));
  // Fewer than ten pumps shows the shred stops soon after the flag is set.
  EXPECT_LT(pumps, 10);
}

// The checked-files loop as the results page runs it, on real files.
struct Row {
  std::wstring path;
  bool checked;
};

// Each row is keyed by a hash of its path, so a row can be found again after others move.
std::uintptr_t KeyOf(const std::wstring& path) { return std::hash<std::wstring>{}(path); }

// CheckedRows is built from four callbacks: count, is-checked, remove-at and key-at. They capture
// rows by reference, so rows must outlive the returned value.
CheckedRows Over(std::vector<Row>& rows) {
  return {[&rows] { return rows.size(); }, [&rows](size_t i) { return rows[i].checked; },
          [&rows](size_t i) { rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i)); },
          [&rows](size_t i) { return KeyOf(rows[i].path); }};
}

TEST(ForEachCheckedRow, FailedRowsStayAndTheNextCheckedRowIsProcessed) {
  StoreGuard guard(L'D');
  DriveDir dir(L'D');
  TestTables tables;
  for (const wchar_t* name : {L"1.tmp", L"2.tmp", L"3.tmp", L"4.tmp", L"5.tmp"})
    WriteFile(dir / name, "junk");
  std::vector<Row> rows = {{dir / L"1.tmp", true},
                           {dir / L"2.tmp", false},
                           {dir / L"3.tmp", true},
                           {dir / L"4.tmp", true},
                           {dir / L"5.tmp", true}};
  // Holding 3.tmp open makes its shred fail, so its row must stay.
  LockedFile busy(dir / L"3.tmp");
  ASSERT_TRUE(busy.ok());
  std::vector<std::wstring> seen;
  std::vector<int> percents;

  // The callback gets the row index and a progress percent. It returns whether the item left, and
  // only then is the row removed.
  const size_t removed = ForEachCheckedRow(Over(rows), [&](size_t i, int percent) {
    seen.push_back(rows[i].path);
    percents.push_back(percent);
    return DisposeFile(rows[i].path, false, true, tables.Recovery()).Done();
  });

  EXPECT_EQ(removed, 3u);
  EXPECT_EQ(seen, (std::vector<std::wstring>{dir / L"1.tmp", dir / L"3.tmp", dir / L"4.tmp",
                                             dir / L"5.tmp"}));
  // Four checked rows give percents of 100 × k / 4 for k = 0..3, i.e. 0, 25, 50, 75.
  EXPECT_EQ(percents, (std::vector<int>{0, 25, 50, 75}));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].path, dir / L"2.tmp");  // unchecked
  // The failed row stays in its place, after the unchecked one.
  EXPECT_EQ(rows[1].path, dir / L"3.tmp");  // in use
  EXPECT_TRUE(Exists(dir / L"2.tmp"));
  EXPECT_TRUE(Exists(dir / L"3.tmp"));
  EXPECT_FALSE(Exists(dir / L"4.tmp"));
}

TEST(ForEachCheckedRow, TwoFilesSecurelyDeletedInOneMillisecondBothLeave) {
  StoreGuard guard(L'D');
  DriveDir dir(L'D');
  TestTables tables;
  WriteFile(dir / L"a.tmp", "a");
  WriteFile(dir / L"b.tmp", "b");
  std::vector<Row> rows = {{dir / L"a.tmp", true}, {dir / L"b.tmp", true}};
  Stats stats;
  const DisposalEnv env = stats.Env(1);

  EXPECT_EQ(ForEachCheckedRow(Over(rows),
                              [&](size_t i, int) {
                                // Both deletions share one env and so one fixed moment. Both still
                                // succeed, under different stored names.
                                return DisposeFile(rows[i].path, true, false, tables.Recovery(), env).Done();
                              }),
            2u);
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(tables.Recovery().ReadAll().size(), 2u);
}

TEST(ForEachCheckedRow, MovingIntoAFolderWithASameNameFileKeepsThatRow) {
  TempDir dir;
  WriteFile(dir / L"a\\x.iso", "found x");
  WriteFile(dir / L"a\\y.iso", "found y");
  WriteFile(dir / L"to\\x.iso", "x already there");
  std::vector<Row> rows = {{dir / L"a\\x.iso", true}, {dir / L"a\\y.iso", true}};

  ForEachCheckedRow(Over(rows), [&](size_t i, int) {
    return MoveFileToFolder(rows[i].path, dir / L"to", MoveMethod::Plain).Done();
  });

  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].path, dir / L"a\\x.iso");
  EXPECT_EQ(ReadFile(dir / L"a\\x.iso"), "found x");
  EXPECT_EQ(ReadFile(dir / L"to\\x.iso"), "x already there");
  EXPECT_EQ(ReadFile(dir / L"to\\y.iso"), "found y");
}

TEST(ForEachCheckedRow, AListThatDoesNotShrinkIsStillWalkedToTheEnd) {
  std::vector<Row> rows = {{L"a", true}, {L"b", true}};
  int calls = 0;
  // Remove-at does nothing, so the list never shrinks.
  CheckedRows stuck{[&] { return rows.size(); }, [&](size_t i) { return rows[i].checked; },
                    [](size_t) {}, [&](size_t i) { return KeyOf(rows[i].path); }};
  // Both rows are visited once and neither is counted as removed. The walk ends instead of
  // revisiting a row that failed to leave.
  EXPECT_EQ(ForEachCheckedRow(stuck, [&](size_t, int) { return ++calls > 0; }), 0u);
  EXPECT_EQ(calls, 2);
}

// What the user may do while a loop pumps the window must not change what it works on:
// rows ticked meanwhile are left alone, a row that left the list is skipped, and the row
// that leaves is the one acted on even when the rows before it moved.
TEST(ForEachCheckedRow, WorksOnTheRowsCheckedWhenItStarted) {
  std::vector<Row> rows = {{L"a", true}, {L"b", false}, {L"c", true}, {L"d", true}, {L"e", false}};
  std::vector<std::wstring> acted;
  const size_t removed = ForEachCheckedRow(Over(rows), [&](size_t i, int) {
    acted.push_back(rows[i].path);
    // While acting on "a", the callback ticks every row, drops "d" and puts a checked row at the
    // front.
    if (rows[i].path == L"a") {
      for (Row& r : rows) r.checked = true;  // Select All got through
      rows.erase(rows.begin() + 3);          // "d" left the list by another way
      rows.insert(rows.begin(), Row{L"new", true});
      return true;
    }
    return true;
  });
  // Only "c" follows "a". The rows ticked meanwhile and the new row are left alone, and "d" is
  // skipped because it is gone.
  EXPECT_EQ(acted, (std::vector<std::wstring>{L"a", L"c"}));
  EXPECT_EQ(removed, 2u);
  std::vector<std::wstring> left;
  for (const Row& r : rows) left.push_back(r.path);
  // "new" stayed, since it was not checked when the walk began.
  EXPECT_EQ(left, (std::vector<std::wstring>{L"new", L"b", L"e"}));
}

TEST(ForEachCheckedRow, StopEndsTheWalkBeforeTheNextRow) {
  std::vector<Row> rows = {{L"a", true}, {L"b", true}, {L"c", true}};
  bool stop = false;
  int calls = 0;
  // The third argument is the stop flag. It is set during the second call, so the walk ends before
  // "c" and returns 2.
  EXPECT_EQ(ForEachCheckedRow(Over(rows), [&](size_t, int) { stop = ++calls == 2; return true; }, &stop), 2u);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].path, L"c");
}

}  // namespace
