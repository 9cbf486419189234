// The archive routine, read back through minizip's reader and our own member reader.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>

#include <unzip.h>
#include <iowin32.h>  // after zip.h/unzip.h, which it needs

#include "backup/archive.h"
#include "backup/archive_read.h"
#include "frame/strings.h"
#include "support/fixtures.h"

namespace vtl {
namespace {

using test::TempDir;

// One archive member as minizip's reader reports it: the raw UTF-8 name bytes beside their wide
// form, plus the header fields the tests check (general-purpose flag bits, method, DOS time,
// external attributes, unpacked size).
struct Member {
  std::string rawName;
  std::wstring name;
  unsigned long flag = 0, method = 0, dosDate = 0, external = 0;
  uint64_t size = 0;
};

std::vector<Member> Members(const std::wstring& archive) {
  std::vector<Member> out;
  // The zero-initialised table is filled with minizip's Win32 wide-path functions, so archive
  // paths with non-ASCII characters open the same way the routine wrote them.
  zlib_filefunc64_def io{};
  fill_win32_filefunc64W(&io);
  unzFile in = unzOpen2_64(archive.c_str(), &io);
  // An archive that cannot be opened yields no members, so a test comparing names sees an empty
  // list.
  if (!in) return out;
  // Walks the central directory in stored order; the loop ends as soon as a move returns anything
  // but UNZ_OK, which includes reaching the end of the list.
  for (int r = unzGoToFirstFile(in); r == UNZ_OK; r = unzGoToNextFile(in)) {
    unz_file_info64 fi;
    char name[1024] = {};
    // One byte less than the buffer is passed so the name stays NUL-terminated even at full
    // length.
    unzGetCurrentFileInfo64(in, &fi, name, sizeof name - 1, nullptr, 0, nullptr, 0);
    Member m;
    m.rawName = name;
    m.name = Utf8ToWide(name);
    m.flag = fi.flag;
    m.method = fi.compression_method;
    m.dosDate = fi.dosDate;
    m.external = fi.external_fa;
    m.size = fi.uncompressed_size;
    out.push_back(m);
  }
  unzClose(in);
  return out;
}

std::vector<std::wstring> Names(const std::wstring& archive) {
  std::vector<std::wstring> out;
  for (const Member& m : Members(archive)) out.push_back(m.name);
  return out;
}

// The result points into `ms`, so the caller must keep that vector alive while using it, as the
// UTF-8 name test does with its local `ms`.
const Member* Find(const std::vector<Member>& ms, const std::wstring& name) {
  for (const Member& m : ms)
    if (m.name == name) return &m;
  return nullptr;
}

// The member name of a fixture path: the routine stores it relative to its drive root.
std::wstring Rel(const std::wstring& full) {
  // Drops the three characters of a drive root such as "C:\" and turns separators into '/', so
  // "C:\T\Data\a.txt" becomes "T/Data/a.txt"; it only fits drive-letter paths, not shares.
  std::wstring r = full.substr(3);
  std::replace(r.begin(), r.end(), L'\\', L'/');
  return r;
}

std::string Unpacked(const std::wstring& archive, const std::wstring& name,
                    const std::wstring& password = L"") {
  std::string bytes;
  MemberRead r = ReadArchiveMember(archive, name, password, bytes);
  // A failed read becomes a marker naming the result code, so a comparison fails visibly even
  // where the expected content is empty and an untouched buffer would otherwise match.
  return r == MemberRead::Ok ? bytes : "<read failed " + std::to_string(static_cast<int>(r)) + ">";
}

std::vector<std::wstring> FilesIn(const std::wstring& folder) {
  std::vector<std::wstring> out;
  WIN32_FIND_DATAW fd;
  // Lists the folder's direct entries; a missing folder gives an empty list, which is what the
  // leftover checks expect.
  HANDLE h = ::FindFirstFileW((folder + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    std::wstring n = fd.cFileName;
    if (n != L"." && n != L"..") out.push_back(n);
  } while (::FindNextFileW(h, &fd));
  ::FindClose(h);
  // Sorted so comparisons do not depend on the order the file system returns entries in.
  std::sort(out.begin(), out.end());
  return out;
}

// Keeps the last maximum and position handed to the sink so a test can check where the bar ended.
class RecordingProgress : public ProgressSink {
public:
  void SetMax(long long m) override { max = m; }
  void SetPosition(long long p) override { pos = p; }
  long long Position() const override { return pos; }
  // Both start at -1, so a value that was never set cannot pass for zero.
  long long max = -1, pos = -1;
};

// A small tree the way the folder walk lists it: files first, every folder after its own
// contents.
struct Tree {
  // `dir` is declared first because every path below is built from it, and members are initialised
  // in declaration order.
  TempDir dir;
  std::wstring work = dir / L"Temp";
  std::wstring a = dir / L"Data\\a.txt";
  std::wstring b = dir / L"Data\\sub\\b.txt";
  std::wstring sub = dir / L"Data\\sub";
  std::wstring otherA = dir / L"Other\\a.txt";
  std::wstring zip = dir / L"out\\backup.zip";
  Tree() {
    test::WriteFile(a, "alpha alpha alpha alpha");
    // Random content, so deflate cannot shrink it; the level test relies on that to see it stored.
    test::WriteFile(b, test::RandomBytes(3 * 1024 * 1024 + 17, 7));  // several chunks
    test::WriteFile(otherA, "the other a");
    test::MakeDirs(work);
    test::MakeDirs(dir / L"out");
  }
  // Both files under Data come before `sub`, which follows its own contents, and Other's file
  // comes last; `otherA` shares a.txt's bare name on purpose.
  std::vector<std::wstring> List() const { return {a, b, sub, otherA}; }
};

// --- member names --------------------------------------------------------------------

struct NameCase {
  // `path` is the input; `withDirs` and `flat` are the names expected with folders kept and as the
  // bare last component.
  const wchar_t* path;
  const wchar_t* withDirs;
  const wchar_t* flat;
};

class MemberNames : public ::testing::TestWithParam<NameCase> {};

// Each path is named twice, keeping folders below the drive or share root and as its final
// component only; an empty expectation means the path is refused.
TEST_P(MemberNames, AreRelativeToTheDriveOrShareRoot) {
  const NameCase& c = GetParam();
  EXPECT_EQ(ArchiveMemberName(c.path, true), c.withDirs) << c.path;
  EXPECT_EQ(ArchiveMemberName(c.path, false), c.flat) << c.path;
}

// For instance "\\?\UNC\server\share\a.txt" loses the long-path prefix, server and share, leaving
// "a.txt" in both forms, and a folder's trailing separator is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemberNames,
    ::testing::Values(NameCase{L"C:\\Data\\a.txt", L"Data/a.txt", L"a.txt"},
                      NameCase{L"d:\\x\\y\\z.bin", L"x/y/z.bin", L"z.bin"},
                      NameCase{L"C:\\Docs\\Sub\\", L"Docs/Sub", L"Sub"},
                      NameCase{L"C:/Docs/a.txt", L"Docs/a.txt", L"a.txt"},
                      NameCase{L"\\\\server\\share\\Docs\\a.txt", L"Docs/a.txt", L"a.txt"},
                      NameCase{L"\\\\?\\C:\\Data\\a.txt", L"Data/a.txt", L"a.txt"},
                      NameCase{L"\\\\?\\UNC\\server\\share\\a.txt", L"a.txt", L"a.txt"},
                      NameCase{L"C:\\Gr\u00fc\u00dfe\\\u65e5\u672c.txt", L"Gr\u00fc\u00dfe/\u65e5\u672c.txt", L"\u65e5\u672c.txt"},
                      // Nothing below the root, not a full path, or a name that could
                      // climb out of an extraction folder: not stored.
                      NameCase{L"C:\\", L"", L""},
                      NameCase{L"\\\\server\\share", L"", L""},
                      NameCase{L"\\\\server\\share\\", L"", L""},
                      NameCase{L"Data\\a.txt", L"", L""},
                      NameCase{L"\\Data\\a.txt", L"", L""},
                      NameCase{L"C:Data\\a.txt", L"", L""},
                      NameCase{L"\\\\?\\C:\\a\\..\\b.txt", L"", L""},
                      NameCase{L"C:\\a\\.\\b.txt", L"", L""},
                      NameCase{L"C:\\a.txt:stream", L"", L""},
                      NameCase{L"\\\\.\\PhysicalDrive0\\x", L"", L""},
                      NameCase{L"", L"", L""}));

// --- the list member's text -----------------------------------------------------------

TEST(BackupListText, IsUtf8WithBomAndCrLfAfterEveryLine) {
  std::string t = BackupListText({L"C:\\Docs\\a.txt", L"D:\\Gr\u00fc\u00dfe\\b.txt"});
  // The literal is split after "\xBF" and "\x9F" because the C and e that follow are hex digits
  // and would otherwise be read into the escape.
  EXPECT_EQ(t, "\xEF\xBB\xBF" "C:\\Docs\\a.txt\r\nD:\\Gr\xC3\xBC\xC3\x9F" "e\\b.txt\r\n");
}

// One input for the list parser: a label for failure messages, the bytes as stored, and the lines
// expected.
struct ParseCase {
  const char* name;
  std::string bytes;
  std::vector<std::wstring> lines;
};

TEST(ParseBackupList, ReadsOursAndOlderForms) {
  // Covers the routine's own output and bytes without a BOM, with bare LF line ends, with blank
  // lines, and with nothing at all.
  const ParseCase cases[] = {
      {"ours", BackupListText({L"C:\\a.txt", L"C:\\\u00e9t\u00e9\\b.txt"}), {L"C:\\a.txt", L"C:\\\u00e9t\u00e9\\b.txt"}},
      {"utf-8 without bom", "C:\\x\\\xC3\xA9.txt\r\nD:\\y.txt\r\n", {L"C:\\x\\\u00e9.txt", L"D:\\y.txt"}},
      {"lf only, no last line end", "C:\\a\nC:\\b", {L"C:\\a", L"C:\\b"}},
      {"empty lines dropped", "\r\nC:\\a\r\n\r\n", {L"C:\\a"}},
      {"empty", "", {}},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(ParseBackupList(c.bytes), c.lines) << c.name;
  // Not UTF-8: the system code page, as older lists were saved.
  std::string ansi = "C:\\caf\xE9.txt\r\n";
  // The expectation is built with the same code-page conversion, so the test holds whatever the
  // machine's ANSI code page is.
  EXPECT_EQ(ParseBackupList(ansi), std::vector<std::wstring>{CodePageToWide("C:\\caf\xE9.txt", CP_ACP)});
}

// --- backups ---------------------------------------------------------------------------

TEST(CreateArchive, BackupStoresFoldersRelativeToTheDriveAndTheListLast) {
  Tree t;
  std::wstring zip = t.zip;
  // true asks for the backup form; level 9 is the strongest packing, and an empty password means
  // no encryption.
  const ArchiveOutcome out = CreateArchive(t.work, zip, true, t.List(), L"", 9);
  ASSERT_EQ(out.result, ArchiveResult::Made) << out.failure;
  // Four entries stored: the three files and the folder `sub`; the list member is not counted.
  EXPECT_EQ(out.stored, 4u);
  EXPECT_TRUE(out.skipped.empty());
  // Two files named a.txt keep apart; the folder is a folder entry; the list comes last.
  EXPECT_EQ(Names(zip), (std::vector<std::wstring>{Rel(t.a), Rel(t.b), Rel(t.sub) + L"/",
                                                    Rel(t.otherA), kBackupListName}));
  EXPECT_EQ(Unpacked(zip, Rel(t.a)), test::ReadFile(t.a));
  EXPECT_EQ(Unpacked(zip, Rel(t.b)), test::ReadFile(t.b));
  EXPECT_EQ(Unpacked(zip, Rel(t.otherA)), "the other a");
  std::vector<std::wstring> lines;
  ASSERT_EQ(ReadBackupList(zip, L"", lines), MemberRead::Ok);
  // The list holds the full paths as given, drive letters included, in the order passed.
  EXPECT_EQ(lines, t.List());
  EXPECT_EQ(Unpacked(zip, kBackupListName), BackupListText(t.List()));
  // The list file was only a step on the way.
  EXPECT_EQ(FilesIn(t.work), std::vector<std::wstring>{});
  EXPECT_EQ(FilesIn(t.dir / L"out"), std::vector<std::wstring>{L"backup.zip"});
}

// The four ways a run ends: only the two that made an archive leave one in place, and only
// a failure comes with a reason.
TEST(CreateArchive, EndsMadeIncompleteNotMadeOrCancelled) {
  const struct {
    const char* name;
    // Each case builds its file list from its own fresh Tree, so no path points into another
    // case's folder.
    std::vector<std::wstring> (*files)(const Tree&);
    bool stop;
    ArchiveResult result;
  } cases[] = {
      {"every file read", [](const Tree& t) { return std::vector<std::wstring>{t.a, t.otherA}; }, false,
       ArchiveResult::Made},
      {"one file gone", [](const Tree& t) { return std::vector<std::wstring>{t.a, t.dir / L"gone"}; }, false,
       ArchiveResult::Incomplete},
      {"no file there", [](const Tree& t) { return std::vector<std::wstring>{t.dir / L"gone"}; }, false,
       ArchiveResult::NotMade},
      {"stopped", [](const Tree& t) { return std::vector<std::wstring>{t.a, t.otherA}; }, true,
       ArchiveResult::Cancelled},
  };
  for (const auto& c : cases) {
    Tree t;
    std::wstring zip = t.zip;
    bool stop = c.stop;
    ArchiveHooks hooks;
    // The routine polls this flag; when it starts out true the run ends Cancelled before anything
    // is kept.
    hooks.work.stop = &stop;
    const ArchiveOutcome out = CreateArchive(t.work, zip, true, c.files(t), L"", 9, hooks);
    EXPECT_EQ(out.result, c.result) << c.name;
    // Made and Incomplete leave an archive in place; NotMade and Cancelled leave none.
    EXPECT_EQ(out.InPlace(), test::Exists(zip)) << c.name;
    // Only NotMade carries a failure text; a cancelled run has none.
    EXPECT_EQ(out.failure.empty(), c.result != ArchiveResult::NotMade) << c.name << ": " << WideToUtf8(out.failure);
  }
}

TEST(CreateArchive, PasswordEncryptsEveryFileButNotTheList) {
  Tree t;
  std::wstring zip = t.zip;
  const std::wstring pw = L"p\u00e4ss word";
  ASSERT_EQ(CreateArchive(t.work, zip, true, t.List(), pw, 6).result, ArchiveResult::Made);
  for (const Member& m : Members(zip)) {
    // Bit 0 of the flag (encryption) must be set on every file member and clear on the list and on
    // folder entries ending in '/', so the list reads without the password.
    bool file = m.name != kBackupListName && m.name.back() != L'/';
    EXPECT_EQ((m.flag & 1) != 0, file) << m.rawName;
  }
  EXPECT_EQ(Unpacked(zip, Rel(t.b), pw), test::ReadFile(t.b));
  EXPECT_EQ(Unpacked(zip, Rel(t.a), pw), test::ReadFile(t.a));
  std::string bytes;
  // A missing password on an encrypted member is told apart from a wrong one.
  EXPECT_EQ(ReadArchiveMember(zip, Rel(t.a), L"", bytes), MemberRead::NeedPassword);
  EXPECT_EQ(ReadArchiveMember(zip, Rel(t.a), L"wrong", bytes), MemberRead::WrongPassword);
  std::vector<std::wstring> lines;
  EXPECT_EQ(ReadBackupList(zip, L"", lines), MemberRead::Ok);
  EXPECT_EQ(lines, t.List());
}

TEST(CreateArchive, EmptyAndTinyFilesRoundTripEncrypted) {
  TempDir d;
  std::wstring empty = d / L"e\\empty.dat", one = d / L"e\\one.dat", zip = d / L"x.zip";
  test::WriteFile(empty, "");
  test::WriteFile(one, "x");
  // The archive from the previous level is deleted first, since an existing archive would be
  // extended instead of written anew.
  for (int level : {0, 9}) {
    ::DeleteFileW(zip.c_str());
    // With false only bare names are stored, hence "empty.dat" and "one.dat".
    ASSERT_EQ(CreateArchive(d / L"w", zip, false, {empty, one}, L"pw", level).result, ArchiveResult::Made) << level;
    EXPECT_EQ(Unpacked(zip, L"empty.dat", L"pw"), "") << level;
    EXPECT_EQ(Unpacked(zip, L"one.dat", L"pw"), "x") << level;
  }
}

// Level 0 stores everything; the other levels pack what packing makes smaller and store
// bytes that are already packed (b.txt is random), which the packer would only grow.
TEST(CreateArchive, LevelZeroStoresAndOtherLevelsDeflateWhatShrinks) {
  Tree t;
  const std::wstring text = t.dir / L"Data\\words.txt";
  std::string words;
  // Repeats short numbered lines until at least 200000 bytes, text that deflate shrinks well.
  for (int i = 0; words.size() < 200000; ++i) words += "line " + std::to_string(i % 97) + " of some text\r\n";
  test::WriteFile(text, words);
  for (int level : {0, 1, 5, 9}) {
    std::wstring zip = t.dir / (L"l" + std::to_wstring(level) + L".zip");
    ASSERT_EQ(CreateArchive(t.work, zip, true, {t.a, t.b, text}, L"", level).result, ArchiveResult::Made);
    for (const Member& m : Members(zip)) {
      const bool random = m.rawName == WideToUtf8(Rel(t.b));
      // Method 0 is stored and 8 is deflate: level 0 stores all three members, other levels
      // deflate a.txt and the text but store random b.txt.
      EXPECT_EQ(m.method, level == 0 || random ? 0u : 8u) << "level " << level << " " << m.rawName;
    }
    EXPECT_EQ(Unpacked(zip, Rel(t.b)), test::ReadFile(t.b)) << level;
    EXPECT_EQ(Unpacked(zip, Rel(text)), words) << level;
  }
}

TEST(CreateArchive, NamesAreUtf8WithTheLanguageFlag) {
  TempDir d;
  std::wstring f = d / L"Gr\u00fc\u00dfe\\\u65e5\u672c\u8a9e.txt", zip = d / L"u.zip";
  test::WriteFile(f, "hello");
  ASSERT_EQ(CreateArchive(d / L"w", zip, true, {f}, L"", 9).result, ArchiveResult::Made);
  auto ms = Members(zip);
  const Member* m = Find(ms, Rel(f));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->rawName, WideToUtf8(Rel(f)));
  // Bit 11 of the flag marks a UTF-8 name, and every member carries it, the list included.
  for (const Member& each : ms) EXPECT_NE(each.flag & 0x800, 0u) << each.rawName;
  EXPECT_EQ(Unpacked(zip, Rel(f)), "hello");
}

TEST(CreateArchive, MemberTimesAreTheFilesLastWriteTimes) {
  TempDir d;
  std::wstring f = d / L"t.txt", zip = d / L"t.zip";
  test::WriteFile(f, "time");
  // The seconds value is even, so the two-second DOS field holds it exactly and the comparison
  // needs no rounding.
  SYSTEMTIME st{2021, 6, 0, 15, 10, 20, 30, 0};  // local time; DOS keeps even seconds
  FILETIME local, utc;
  ASSERT_TRUE(::SystemTimeToFileTime(&st, &local));
  // SetFileTime takes UTC while the DOS time in the archive is local, so the local time is
  // converted first; the member should then show the same local fields.
  ASSERT_TRUE(::LocalFileTimeToFileTime(&local, &utc));
  HANDLE h = ::CreateFileW(f.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_TRUE(::SetFileTime(h, nullptr, nullptr, &utc));
  ::CloseHandle(h);
  ASSERT_EQ(CreateArchive(d / L"w", zip, false, {f}, L"", 9).result, ArchiveResult::Made);
  auto ms = Members(zip);
  ASSERT_EQ(ms.size(), 1u);
  // DOS packs the year from 1980 in bits 25 up, month at 21, day at 16, hour at 11, minute at 5
  // and halved seconds in the low bits, so 30 seconds is stored as 15.
  unsigned long expected = ((2021 - 1980) << 25) | (6 << 21) | (15 << 16) | (10 << 11) | (20 << 5) | 15;
  EXPECT_EQ(ms[0].dosDate, expected);
}

TEST(CreateArchive, PlainZipKeepsFileNamesOnlyAndNoList) {
  Tree t;
  std::wstring zip = t.zip;
  const ArchiveOutcome out = CreateArchive(t.work, zip, false, t.List(), L"", 9);
  ASSERT_EQ(out.result, ArchiveResult::Made);
  // The folder says nothing without folder names. The second a.txt would replace the
  // first under its bare name, so it goes in under its folder path: a user who deletes
  // both originals after "Zip Files" still has both.
  const std::wstring otherMember = ArchiveMemberName(t.otherA, true);
  // `sub` has no entry at all, and a.txt and b.txt appear under their bare names.
  EXPECT_EQ(Names(zip), (std::vector<std::wstring>{L"a.txt", L"b.txt", otherMember}));
  EXPECT_EQ(Unpacked(zip, L"a.txt"), test::ReadFile(t.a));
  EXPECT_EQ(Unpacked(zip, otherMember), "the other a");
  EXPECT_TRUE(out.skipped.empty());
  std::vector<std::wstring> lines;
  // Without the backup form there is no list member, so the reader reports NotFound rather than an
  // empty list.
  EXPECT_EQ(ReadBackupList(zip, L"", lines), MemberRead::NotFound);
}

TEST(CreateArchive, ArchivePathComesBackAsTheFullPathWritten) {
  Tree t;
  // Forward slashes, ".." and "." in the requested path; the routine rewrites `zip` with the full
  // path it used.
  std::wstring zip = t.dir.path() + L"/out/../out/./b.zip";
  ASSERT_EQ(CreateArchive(t.work, zip, false, {t.a}, L"", 9).result, ArchiveResult::Made);
  EXPECT_EQ(zip, t.dir / L"out\\b.zip");
  EXPECT_TRUE(test::Exists(zip));
}

TEST(CreateArchive, FilesOnTwoDrivesAreStoredRelativeToTheirOwnRoots) {
  TempDir c;
  // D: is the test prefix's second fixed disk.
  std::wstring dDir = L"D:\\vtltest_backup_" + std::to_wstring(::GetCurrentProcessId());
  std::wstring onC = c / L"Docs\\plan.txt", onD = dDir + L"\\Docs\\plan.txt", zip = c / L"two.zip";
  test::WriteFile(onC, "from C");
  test::WriteFile(onD, "from D");
  const ArchiveResult r = CreateArchive(c / L"w", zip, true, {onC, onD}, L"", 9).result;
  std::vector<std::wstring> lines;
  MemberRead listed = ReadBackupList(zip, L"", lines);
  // substr(3) drops "D:\", the same rule Rel applies to C: paths.
  std::string fromD = Unpacked(zip, onD.substr(3));
  // The folder on D: is removed before any ASSERT can end the test early, which is why every read
  // of the archive happens first.
  test::RemoveTree(dDir);
  ASSERT_EQ(r, ArchiveResult::Made);
  EXPECT_EQ(Names(zip), (std::vector<std::wstring>{Rel(onC), L"vtltest_backup_" +
                                                    std::to_wstring(::GetCurrentProcessId()) +
                                                    L"/Docs/plan.txt", kBackupListName}));
  EXPECT_EQ(fromD, "from D");
  ASSERT_EQ(listed, MemberRead::Ok);
  // Member names lose the drive letter while the list keeps the paths whole, so each file's drive
  // is still known.
  EXPECT_EQ(lines, (std::vector<std::wstring>{onC, onD}));  // the drive letters stay in the list
}

// A file that another program holds open for writing is still packed, so it may change
// between the CRC pass and the packing pass of an encrypted member.
TEST(CreateArchive, AFileChangedWhilePackedFailsOnlyWhenItsCheckByteWouldLie) {
  for (bool encrypted : {true, false}) {
    Tree t;
    std::wstring zip = t.zip;
    // Sharing read and write lets the routine open the file while this handle stays open for
    // writing.
    HANDLE writer = ::CreateFileW(t.a.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const std::string before = test::ReadFile(t.a);
    bool changed = false;
    ArchiveHooks hooks;
    // Writes once, at the first pump, so the file's content differs between the routine's reads.
    hooks.work.pump = [&] {  // the other program writes while we read
      if (changed) return;
      changed = true;
      DWORD done = 0;
      ::WriteFile(writer, "ALPHA", 5, &done, nullptr);
    };
    const ArchiveOutcome out = CreateArchive(t.work, zip, false, {t.a}, encrypted ? L"pw" : L"", 9, hooks);
    ::CloseHandle(writer);
    // Guards against a run in which the pump never fired, which would make the expectations below
    // prove nothing.
    ASSERT_TRUE(changed);
    if (encrypted) {
      EXPECT_EQ(out.result, ArchiveResult::NotMade);
      // The failure names the file whose content moved, and no archive is left behind.
      EXPECT_NE(out.failure.find(t.a), std::wstring::npos) << out.failure;
      EXPECT_FALSE(test::Exists(zip));
    } else {
      // Without encryption the member is simply what was read, and consistent.
      EXPECT_EQ(out.result, ArchiveResult::Made);
      EXPECT_EQ(Unpacked(zip, L"a.txt"), before);
    }
  }
}

// --- an archive that is already there ----------------------------------------------------

TEST(CreateArchive, ExistingArchiveIsExtendedAndSameNamesReplaced) {
  Tree t;
  std::wstring zip = t.zip;
  // The first run encrypts with one password at level 9; the second uses no password and level 0,
  // so carried and new members differ visibly.
  ASSERT_EQ(CreateArchive(t.work, zip, true, {t.a, t.b}, L"old pw", 9).result, ArchiveResult::Made);
  test::WriteFile(t.b, "b, second version");
  std::wstring c = t.dir / L"Data\\c.txt";
  test::WriteFile(c, "c");
  ASSERT_EQ(CreateArchive(t.work, zip, true, {t.b, c}, L"", 0).result, ArchiveResult::Made);
  // New members come first in the order given, the carried a.txt follows, and a fresh list comes
  // last.
  EXPECT_EQ(Names(zip), (std::vector<std::wstring>{Rel(t.b), Rel(c), Rel(t.a), kBackupListName}));
  // The earlier member is carried over as it was, still encrypted with its own password.
  EXPECT_EQ(Unpacked(zip, Rel(t.a), L"old pw"), test::ReadFile(t.a));
  EXPECT_EQ(Unpacked(zip, Rel(t.b)), "b, second version");
  EXPECT_EQ(Unpacked(zip, Rel(c)), "c");
  std::vector<std::wstring> lines;
  ASSERT_EQ(ReadBackupList(zip, L"", lines), MemberRead::Ok);
  EXPECT_EQ(lines, (std::vector<std::wstring>{t.b, c}));  // only the latest backup's files
}

TEST(CreateArchive, AnEarlierCopyStaysWhenTheFileCannotBeReadNow) {
  Tree t;
  std::wstring zip = t.zip;
  const std::string first = test::ReadFile(t.a);
  ASSERT_EQ(CreateArchive(t.work, zip, true, {t.a}, L"", 9).result, ArchiveResult::Made);
  // Share mode 0 holds the file exclusively, so the second run cannot read it.
  HANDLE h = ::CreateFileW(t.a.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const ArchiveOutcome out = CreateArchive(t.work, zip, true, {t.a, t.otherA}, L"", 9);
  ::CloseHandle(h);
  ASSERT_EQ(out.result, ArchiveResult::Incomplete);
  ASSERT_EQ(out.skipped.size(), 1u);
  // The skipped file's earlier member is kept instead of being dropped.
  EXPECT_EQ(Unpacked(zip, Rel(t.a)), first);
  EXPECT_EQ(Unpacked(zip, Rel(t.otherA)), "the other a");
}

TEST(CreateArchive, ReplacingComparesNamesWithoutCase) {
  Tree t;
  std::wstring zip = t.zip;
  ASSERT_EQ(CreateArchive(t.work, zip, false, {t.a}, L"", 9).result, ArchiveResult::Made);
  // In plain form this file's bare name A.TXT matches the stored a.txt apart from case.
  std::wstring upper = t.dir / L"Other\\A.TXT";  // the same file on a case-blind system
  test::WriteFile(upper, "upper");
  ASSERT_EQ(CreateArchive(t.work, zip, false, {upper}, L"", 9).result, ArchiveResult::Made);
  auto names = Names(zip);
  ASSERT_EQ(names.size(), 1u);
  // Only one member remains; either spelling may be kept, hence the caseless check.
  EXPECT_EQ(EqualsNoCase(names[0], L"a.txt"), true);
  EXPECT_EQ(Unpacked(zip, L"a.txt"), "upper");
}

TEST(CreateArchive, AFileThatIsNoArchiveIsLeftAlone) {
  Tree t;
  std::wstring zip = t.zip;
  const std::string precious = "not a zip, the user's own data";
  // The archive path already holds a file that is not a ZIP.
  test::WriteFile(zip, precious);
  const ArchiveOutcome out = CreateArchive(t.work, zip, true, {t.a}, L"", 9);
  EXPECT_EQ(out.result, ArchiveResult::NotMade);
  EXPECT_FALSE(out.failure.empty());
  // The file is untouched, and no temporary file is left beside it or in the work folder.
  EXPECT_EQ(test::ReadFile(zip), precious);
  EXPECT_EQ(FilesIn(t.dir / L"out"), std::vector<std::wstring>{L"backup.zip"});
  EXPECT_EQ(FilesIn(t.work), std::vector<std::wstring>{});
}

// Archives we cannot extend faithfully are refused before anything is packed, and stay as
// they were.
TEST(CreateArchive, AnArchiveItCannotCarryOverIsLeftAlone) {
  struct Case {
    const char* name;
    void (*damage)(std::string&);
  };
  const Case cases[] = {
      {"a member packed with a method we do not write (bzip2)",
       [](std::string& z) {
         // Sets the compression-method field of every local header (offset 8) and every
         // central-directory header (offset 10) to 12, which the case name calls bzip2.
         for (size_t at = z.find("PK\x03\x04"); at != std::string::npos; at = z.find("PK\x03\x04", at + 1))
           z[at + 8] = 12;
         for (size_t at = z.find("PK\x01\x02"); at != std::string::npos; at = z.find("PK\x01\x02", at + 1))
           z[at + 10] = 12;
       }},
      {"cut short (no central directory end)", [](std::string& z) { z.resize(z.size() - 30); }},
  };
  for (const Case& c : cases) {
    Tree t;
    std::wstring zip = t.zip;
    ASSERT_EQ(CreateArchive(t.work, zip, false, {t.a}, L"", 9).result, ArchiveResult::Made);
    std::string bytes = test::ReadFile(zip);
    c.damage(bytes);
    test::WriteFile(zip, bytes);
    EXPECT_EQ(CreateArchive(t.work, zip, false, {t.b}, L"", 9).result, ArchiveResult::NotMade) << c.name;
    // The damaged bytes are exactly as written, so the refusal came before any write.
    EXPECT_EQ(test::ReadFile(zip), bytes) << c.name;
    EXPECT_EQ(FilesIn(t.dir / L"out"), std::vector<std::wstring>{L"backup.zip"}) << c.name;
  }
}

// --- Cancel ---------------------------------------------------------------------------

TEST(CreateArchive, CancelLeavesNoArchiveAndKeepsAnEarlierOne) {
  // Runs once with no archive in place and once with one made earlier from otherA.
  for (bool earlier : {false, true}) {
    Tree t;
    std::wstring zip = t.zip;
    std::string before;
    if (earlier) {
      ASSERT_EQ(CreateArchive(t.work, zip, true, {t.otherA}, L"", 9).result, ArchiveResult::Made);
      before = test::ReadFile(zip);
    }
    bool stop = false;
    ArchiveHooks hooks;
    hooks.work.stop = &stop;
    int seen = 0;
    // The second file's label sets the stop flag, so the cancel lands while file 2 is being
    // packed.
    hooks.onFile = [&](const std::wstring&) { if (++seen == 2) stop = true; };  // in file 2
    EXPECT_EQ(CreateArchive(t.work, zip, true, t.List(), L"pw", 9, hooks).result, ArchiveResult::Cancelled) << earlier;
    EXPECT_EQ(test::ReadFile(zip), before) << earlier;
    EXPECT_EQ(test::Exists(zip), earlier);
    // No partial archive or temporary file remains in the output folder.
    EXPECT_EQ(FilesIn(t.dir / L"out"), earlier ? std::vector<std::wstring>{L"backup.zip"}
                                                : std::vector<std::wstring>{});
    EXPECT_EQ(FilesIn(t.work), std::vector<std::wstring>{});
  }
}

TEST(CreateArchive, CancelDuringTheLastChunkStillCancels) {
  Tree t;
  std::wstring zip = t.zip;
  bool stop = false;
  ArchiveHooks hooks;
  hooks.work.stop = &stop;
  // a.txt fits in one chunk, so the first pump comes while its only, last chunk is packed, and the
  // stop must still win over finishing.
  hooks.work.pump = [&] { stop = true; };  // the user presses Cancel at the first pump
  EXPECT_EQ(CreateArchive(t.work, zip, false, {t.a}, L"", 9, hooks).result, ArchiveResult::Cancelled);
  EXPECT_FALSE(test::Exists(zip));
}

// --- progress and labels -----------------------------------------------------------------

TEST(CreateArchive, ProgressRunsOverAllBytesAndLabelsEveryFile) {
  for (bool encrypted : {false, true}) {
    Tree t;
    std::wstring zip = t.zip;
    RecordingProgress bar;
    std::vector<std::wstring> labels;
    ArchiveHooks hooks;
    hooks.progress = &bar;
    hooks.onFile = [&](const std::wstring& p) { labels.push_back(p); };
    ASSERT_EQ(CreateArchive(t.work, zip, false, {t.a, t.b}, encrypted ? L"pw" : L"", 9, hooks).result, ArchiveResult::Made);
    // With a.txt at 23 bytes and b.txt at 3145745, plain runs expect a maximum of 3145768 and
    // encrypted ones 6291536.
    long long bytes = static_cast<long long>(test::ReadFile(t.a).size() + test::ReadFile(t.b).size());
    // An encrypted member is read twice: once for its CRC, once to pack it.
    EXPECT_EQ(bar.max, encrypted ? 2 * bytes : bytes);
    EXPECT_EQ(bar.pos, bar.max);
    EXPECT_EQ(labels, (std::vector<std::wstring>{t.a, t.b}));
  }
}

// --- bad input and files that cannot be read ---------------------------------------------

TEST(CreateArchive, MissingLockedAndUnusablePathsAreSkippedAndReported) {
  Tree t;
  std::wstring zip = t.zip;
  std::wstring locked = t.dir / L"Data\\locked.txt";
  test::WriteFile(locked, "in use");
  HANDLE h = ::CreateFileW(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::wstring missing = t.dir / L"Data\\gone.txt";
  // Mixes a readable file, a missing one, one locked exclusively, a relative path and another
  // readable file.
  const ArchiveOutcome out =
      CreateArchive(t.work, zip, true, {t.a, missing, locked, L"relative\\x.txt", t.otherA}, L"", 9);
  ::CloseHandle(h);
  ASSERT_EQ(out.result, ArchiveResult::Incomplete) << out.failure;
  EXPECT_EQ(out.stored, 2u);
  std::map<std::wstring, ArchiveSkip> skipped;
  // Keyed by path so the check does not depend on the order skips are reported in.
  for (const ArchiveSkipped& s : out.skipped) skipped[s.path] = s.reason;
  EXPECT_EQ(skipped, (std::map<std::wstring, ArchiveSkip>{{missing, ArchiveSkip::Missing},
                                                          {locked, ArchiveSkip::Unreadable},
                                                          {L"relative\\x.txt", ArchiveSkip::NotFullPath}}));
  std::vector<std::wstring> lines;
  ASSERT_EQ(ReadBackupList(zip, L"", lines), MemberRead::Ok);
  EXPECT_EQ(lines, (std::vector<std::wstring>{t.a, t.otherA}));  // only what can come back
}

struct FailCase {
  const char* name;
  int level;
  std::wstring password;
  bool emptyList;
  bool missingFolder;
};

TEST(CreateArchive, RefusesWhatItCannotDoAndWritesNothing) {
  const FailCase cases[] = {
      {"level below 0", -1, L"", false, false},
      {"level above 9", 10, L"", false, false},
      {"password with a NUL", 9, std::wstring(L"a\0b", 3), false, false},
      {"empty list", 9, L"", true, false},
      {"folder of the archive missing", 9, L"", false, true},
  };
  for (const FailCase& c : cases) {
    Tree t;
    std::wstring zip = c.missingFolder ? t.dir / L"nowhere\\x.zip" : t.zip;
    std::vector<std::wstring> files;
    if (!c.emptyList) files = {t.a};
    const ArchiveOutcome out = CreateArchive(t.work, zip, true, files, c.password, c.level);
    EXPECT_EQ(out.result, ArchiveResult::NotMade) << c.name;
    EXPECT_FALSE(out.failure.empty()) << c.name;
    EXPECT_FALSE(test::Exists(zip)) << c.name;
    // Nothing may appear in the output folder or the work folder for any refused case.
    EXPECT_EQ(FilesIn(t.dir / L"out"), std::vector<std::wstring>{}) << c.name;
    EXPECT_EQ(FilesIn(t.work), std::vector<std::wstring>{}) << c.name;
  }
}

TEST(CreateArchive, NothingReadableMeansFailureAndNoArchive) {
  Tree t;
  std::wstring zip = t.zip;
  // Every path is missing, so nothing can be stored: the run is NotMade with both paths reported
  // as skipped.
  const ArchiveOutcome out = CreateArchive(t.work, zip, true, {t.dir / L"gone1", t.dir / L"gone2"}, L"", 9);
  EXPECT_EQ(out.result, ArchiveResult::NotMade);
  EXPECT_EQ(out.skipped.size(), 2u);
  EXPECT_FALSE(test::Exists(zip));
}

TEST(CreateArchive, AMissingWorkFolderIsMade) {
  Tree t;
  // The work folder does not exist yet; the routine creates it and leaves it empty.
  std::wstring zip = t.zip, work = t.dir / L"NoTempYet";
  ASSERT_EQ(CreateArchive(work, zip, true, {t.a}, L"", 9).result, ArchiveResult::Made);
  std::vector<std::wstring> lines;
  EXPECT_EQ(ReadBackupList(zip, L"", lines), MemberRead::Ok);
  EXPECT_EQ(FilesIn(work), std::vector<std::wstring>{});
}

TEST(CreateArchive, AUserFileNamedLikeTheListDoesNotReplaceIt) {
  TempDir d;
  // Files at the root of a drive are stored without folders; this one would take the
  // list member's place.
  std::wstring root = d.path().substr(0, 3), clash = root + kBackupListName;
  // Skipped rather than overwrite a file already at the drive root.
  if (test::Exists(clash)) GTEST_SKIP() << "the drive root already has such a file";
  test::WriteFile(clash, "user data");
  std::wstring a = d / L"a.txt", zip = d / L"c.zip";
  test::WriteFile(a, "a");
  const ArchiveOutcome out = CreateArchive(d / L"w", zip, true, {clash, a}, L"", 9);
  ::DeleteFileW(clash.c_str());
  ASSERT_EQ(out.result, ArchiveResult::Incomplete);
  ASSERT_EQ(out.skipped.size(), 1u);
  // The user's file is refused as a duplicate name; the list member keeps its place and lists only
  // a.
  EXPECT_EQ(out.skipped[0].reason, ArchiveSkip::DuplicateName);
  std::vector<std::wstring> lines;
  ASSERT_EQ(ReadBackupList(zip, L"", lines), MemberRead::Ok);
  EXPECT_EQ(lines, std::vector<std::wstring>{a});
}

// --- reading back --------------------------------------------------------------------------

TEST(ReadBackupList, TellsMissingArchivesAndOtherFilesApart) {
  TempDir d;
  std::wstring text = d / L"t.zip";
  test::WriteFile(text, "plain text, no archive");
  std::vector<std::wstring> lines;
  // A missing path and a file that is not an archive both give NoArchive.
  EXPECT_EQ(ReadBackupList(d / L"absent.zip", L"", lines), MemberRead::NoArchive);
  EXPECT_EQ(ReadBackupList(text, L"", lines), MemberRead::NoArchive);
  EXPECT_TRUE(lines.empty());
}

TEST(ReadArchiveMember, RefusesMembersLargerThanAllowed) {
  Tree t;
  std::wstring zip = t.zip;
  ASSERT_EQ(CreateArchive(t.work, zip, false, {t.b}, L"", 9).result, ArchiveResult::Made);
  std::string bytes;
  // The last argument caps the size; b.txt is over 3 MiB, far above 1024.
  EXPECT_EQ(ReadArchiveMember(zip, L"b.txt", L"", bytes, 1024), MemberRead::TooLarge);
  // Member lookup ignores case.
  EXPECT_EQ(ReadArchiveMember(zip, L"B.TXT", L"", bytes), MemberRead::Ok);
  EXPECT_EQ(ReadArchiveMember(zip, L"c.txt", L"", bytes), MemberRead::NotFound);
}

}  // namespace
}  // namespace vtl
