#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cleanup/duplicates.h"
#include "cleanup/modes.h"
#include "cleanup/scan.h"
#include "frame/classify.h"
#include "support/fixtures.h"

using namespace vtl;
using vtl::test::TempDir;

namespace {

TFile Rec(const std::wstring& folder, const std::wstring& name, std::uint64_t size, int safety = 0) {
  TFile f;
  f.Path = folder;
  f.Name = name;
  f.Size = size;
  f.LastWriteTime.dwLowDateTime = static_cast<DWORD>(size);
  f.Safety = static_cast<std::uint8_t>(safety);
  return f;
}

struct Found {
  std::wstring path, name;
  std::uint64_t size;
};

std::vector<std::unique_ptr<TFile>> Group(DuplicateMode mode, const std::vector<Found>& files,
                                          const std::vector<std::wstring>& allowed = {}) {
  DuplicateFinder finder(mode);
  finder.SetAllowed(allowed);
  for (const auto& f : files) finder.MatchDuplicate(Rec(f.path, f.name, f.size));
  return finder.Complete({});
}

// "name count size" per group, in list order.
std::vector<std::wstring> Summary(const std::vector<std::unique_ptr<TFile>>& groups) {
  std::vector<std::wstring> out;
  for (const auto& g : groups)
    out.push_back(g->Name + L" " + std::to_wstring(g->DuplicateCount) + L" " +
                  std::to_wstring(g->DuplicateSize));
  return out;
}

// Every file of every group as a full path, one set per group, the sets sorted.
std::set<std::set<std::wstring>> PathSets(const std::vector<std::unique_ptr<TFile>>& groups) {
  std::set<std::set<std::wstring>> out;
  for (const auto& g : groups) {
    std::set<std::wstring> s{g->Path + g->Name};
    for (const auto& m : g->Duplicates) s.insert(m.Path + m.Name);
    out.insert(s);
  }
  return out;
}

// A whole duplicate scan of folders as the window runs it: the scan's rules, then the finder.
std::vector<std::unique_ptr<TFile>> Scan(DuplicateMode mode, const std::vector<std::wstring>& folders,
                                         const std::vector<std::wstring>& allowed = {},
                                         const std::vector<std::wstring>& protectedFolders = {},
                                         const WorkControl& completeWork = {}) {
  ScanSettings s;
  s.mode = mdDuplicateFiles;
  s.allowedDuplicates = allowed;
  s.protectedFolders = protectedFolders;
  FileScanner scanner(s);
  TTreeSearchEngine walker;
  DuplicateFinder finder(mode);
  finder.SetAllowed(allowed);
  std::vector<ScanTarget> targets;
  for (const auto& f : folders) targets.push_back({f, true, false});
  RunFileScan(targets, scanner, walker, [&](TFile&& f) { finder.MatchDuplicate(std::move(f)); }, {});
  return finder.Complete(completeWork);
}

class CountingProgress : public ProgressSink {
public:
  void SetMax(long long m) override { max = m; }
  void SetPosition(long long p) override { pos = p; }
  long long Position() const override { return pos; }
  long long max = -1, pos = -1;
};

}  // namespace

// ---- By name ----

TEST(DuplicatesByName, GroupingTable) {
  const DuplicateMode NS = DuplicateMode::NameAndSize, NO = DuplicateMode::NameOnly;
  const struct {
    const char* what;
    DuplicateMode mode;
    std::vector<Found> files;
    std::vector<std::wstring> groups;
  } cases[] = {
      {"same name and size in two folders; a third of another size is dropped", NS,
       {{L"C:\\1\\", L"a.txt", 10}, {L"C:\\2\\", L"a.txt", 10}, {L"C:\\3\\", L"a.txt", 12}},
       {L"a.txt 2 20"}},
      {"10, 12, 10 bytes: the last one meets only the 12-byte group", NS,
       {{L"C:\\1\\", L"a.txt", 10}, {L"C:\\2\\", L"a.txt", 12}, {L"C:\\3\\", L"a.txt", 10}},
       {}},
      {"10, 12, 10 bytes by name only: one group of all three", NO,
       {{L"C:\\1\\", L"a.txt", 10}, {L"C:\\2\\", L"a.txt", 12}, {L"C:\\3\\", L"a.txt", 10}},
       {L"a.txt 3 32"}},
      {"10, 12, 12 bytes: the later pair groups, the first file stays alone", NS,
       {{L"C:\\1\\", L"a.txt", 10}, {L"C:\\2\\", L"a.txt", 12}, {L"C:\\3\\", L"a.txt", 12}},
       {L"a.txt 2 24"}},
      {"a to z differ only in case", NS,
       {{L"C:\\1\\", L"README.TXT", 5}, {L"C:\\2\\", L"readme.txt", 5}},
       {L"README.TXT 2 10"}},
      {"letters beyond a to z keep their case", NS,
       {{L"C:\\1\\", L"\u00C4rger.txt", 5}, {L"C:\\2\\", L"\u00E4rger.txt", 5}},
       {}},
      {"no name twice", NO,
       {{L"C:\\1\\", L"a.txt", 1}, {L"C:\\1\\", L"b.txt", 1}, {L"C:\\1\\", L"c.txt", 1}},
       {}},
      {"names that only start alike", NO,
       {{L"C:\\1\\", L"ab", 1}, {L"C:\\2\\", L"abc", 1}, {L"C:\\3\\", L"a", 1}},
       {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Summary(Group(c.mode, c.files)), c.groups) << c.what;
}

TEST(DuplicatesByName, UnusualFirstCharactersGroupLikeAnyOther) {
  // Characters around the upper-cased letters, the last ANSI code, and beyond it.
  const wchar_t* names[] = {L"_a.txt", L"~a.tmp", L"Zeta.doc", L"zeta2.doc", L"\u00E9t\u00E9.txt",
                            L"\u00FFy", L"\u0416.txt", L"\u4E2D.txt", L"[x]", L"`q", L"{b}",
                            L"@home", L"\U0001F600.png"};
  std::vector<Found> files;
  for (const wchar_t* n : names) files.push_back({L"C:\\1\\", n, 7});
  for (const wchar_t* n : names) files.push_back({L"C:\\2\\", n, 7});
  const auto groups = Group(DuplicateMode::NameAndSize, files);
  std::set<std::wstring> grouped;
  for (const auto& g : groups) {
    EXPECT_EQ(g->DuplicateCount, 2u) << g->Name;
    EXPECT_EQ(g->Duplicates.size(), 1u) << g->Name;
    grouped.insert(g->Name);
  }
  EXPECT_EQ(grouped, std::set<std::wstring>(std::begin(names), std::end(names)));
}

TEST(DuplicatesByName, GroupListOrderByFirstCharacterNewestFirst) {
  const auto groups = Group(DuplicateMode::NameOnly,
                            {{L"C:\\1\\", L"b.txt", 1}, {L"C:\\1\\", L"a.txt", 1},
                             {L"C:\\1\\", L"\u0416", 1}, {L"C:\\1\\", L"A2.txt", 1},
                             {L"C:\\1\\", L"_u", 1}, {L"C:\\1\\", L"Z", 1},
                             {L"C:\\2\\", L"b.txt", 1}, {L"C:\\2\\", L"a.txt", 1},
                             {L"C:\\2\\", L"\u0416", 1}, {L"C:\\2\\", L"A2.txt", 1},
                             {L"C:\\2\\", L"_u", 1}, {L"C:\\2\\", L"Z", 1}});
  std::vector<std::wstring> names;
  for (const auto& g : groups) names.push_back(g->Name);
  // "a" counts as "A" (65); "_" (95) comes after "Z" (90); the group opened last of one
  // character stands first.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"A2.txt", L"a.txt", L"b.txt", L"Z", L"_u", L"\u0416"}));
}

TEST(DuplicatesByName, SecondGroupOfANameIsFoundFirstByLaterFiles) {
  // 10, 12, 10, 12: the last file meets the group opened by the third.
  const auto groups = Group(DuplicateMode::NameAndSize,
                            {{L"C:\\1\\", L"a.txt", 10}, {L"C:\\2\\", L"A.TXT", 12},
                             {L"C:\\3\\", L"a.txt", 10}, {L"C:\\4\\", L"a.txt", 12},
                             {L"C:\\5\\", L"a.txt", 10}});
  ASSERT_EQ(Summary(groups), (std::vector<std::wstring>{}));
  const auto twice = Group(DuplicateMode::NameAndSize,
                           {{L"C:\\1\\", L"a.txt", 10}, {L"C:\\2\\", L"A.TXT", 12},
                            {L"C:\\3\\", L"a.txt", 10}, {L"C:\\4\\", L"a.txt", 10}});
  ASSERT_EQ(Summary(twice), (std::vector<std::wstring>{L"a.txt 2 20"}));
  EXPECT_EQ(twice[0]->Path, L"C:\\3\\");
  EXPECT_EQ(twice[0]->Duplicates[0].Path, L"C:\\4\\");
}

TEST(DuplicatesByName, GroupRecordAndMembers) {
  DuplicateFinder finder(DuplicateMode::NameOnly);
  finder.MatchDuplicate(Rec(L"C:\\x\\", L"doc.txt", 3, sfWarning));
  finder.MatchDuplicate(Rec(L"D:\\y\\", L"DOC.txt", 4, sfCritical));
  finder.MatchDuplicate(Rec(L"C:\\z\\", L"doc.TXT", 5, sfSafe));
  auto groups = finder.Complete({});
  ASSERT_EQ(groups.size(), 1u);
  const TFile& g = *groups[0];
  EXPECT_EQ(g.Path, L"C:\\x\\");
  EXPECT_EQ(g.Name, L"doc.txt");
  EXPECT_EQ(g.Size, 3u);
  EXPECT_EQ(g.Safety, sfWarning);
  EXPECT_EQ(g.LastWriteTime.dwLowDateTime, 3u);
  EXPECT_EQ(g.DuplicateCount, 3u);
  EXPECT_EQ(g.DuplicateSize, 12u);
  ASSERT_EQ(g.Duplicates.size(), 2u);
  EXPECT_EQ(g.Duplicates[0].Path + g.Duplicates[0].Name, L"D:\\y\\DOC.txt");
  EXPECT_EQ(g.Duplicates[0].Safety, sfCritical);
  EXPECT_EQ(g.Duplicates[1].Path + g.Duplicates[1].Name, L"C:\\z\\doc.TXT");
  for (const auto& m : g.Duplicates) {
    EXPECT_TRUE(m.Duplicates.empty());
    EXPECT_EQ(m.DuplicateCount, 0u);
    EXPECT_EQ(m.DuplicateSize, 0u);
  }
  // Completing hands everything over: the next scan starts empty.
  EXPECT_EQ(finder.Held(), 0u);
  EXPECT_TRUE(finder.Complete({}).empty());
}

TEST(DuplicatesByName, SizesBeyondFourGigabytes) {
  const std::uint64_t big = 5'000'000'000ull;
  const auto groups = Group(DuplicateMode::NameAndSize,
                            {{L"C:\\1\\", L"v.iso", big}, {L"C:\\2\\", L"v.iso", big},
                             {L"C:\\3\\", L"v.iso", big + (1ull << 32)}});
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]->DuplicateCount, 2u);
  EXPECT_EQ(groups[0]->DuplicateSize, 2 * big);
}

TEST(DuplicatesByName, AllowedPatterns) {
  const std::vector<Found> files = {{L"C:\\1\\", L"x.dll", 1}, {L"C:\\2\\", L"X.DLL", 1},
                                    {L"C:\\1\\", L"a.txt", 1}, {L"C:\\2\\", L"a.txt", 1},
                                    {L"C:\\1\\", L"desktop.ini", 1}, {L"C:\\2\\", L"Desktop.ini", 1}};
  const struct {
    std::vector<std::wstring> allowed;
    std::vector<std::wstring> groups;
  } cases[] = {
      {{}, {L"a.txt 2 2", L"desktop.ini 2 2", L"x.dll 2 2"}},
      {{L"*.dll"}, {L"a.txt 2 2", L"desktop.ini 2 2"}},
      {{L"*.dll", L"desktop.ini"}, {L"a.txt 2 2"}},
      {{L"*.DLL, A.TXT"}, {L"desktop.ini 2 2"}},
      // A blank entry is stored like any other but allows nothing.
      {{L""}, {L"a.txt 2 2", L"desktop.ini 2 2", L"x.dll 2 2"}},
      {{L"  ", L"*.dll"}, {L"a.txt 2 2", L"desktop.ini 2 2"}},
  };
  for (const auto& c : cases) {
    std::wstring what;
    for (const auto& a : c.allowed) what += L"[" + a + L"]";
    EXPECT_EQ(Summary(Group(DuplicateMode::NameAndSize, files, c.allowed)), c.groups) << what;
    EXPECT_EQ(Summary(Group(DuplicateMode::NameOnly, files, c.allowed)), c.groups) << what;
  }
}

TEST(DuplicatesByName, SwitchingNameModesAppliesFromTheNextFile) {
  DuplicateFinder finder(DuplicateMode::NameAndSize);
  finder.MatchDuplicate(Rec(L"C:\\1\\", L"a.txt", 10));
  finder.MatchDuplicate(Rec(L"C:\\2\\", L"a.txt", 12));  // opens a group of its own
  finder.SetMode(DuplicateMode::NameOnly);
  finder.MatchDuplicate(Rec(L"C:\\3\\", L"a.txt", 10));  // joins the 12-byte group
  EXPECT_EQ(Summary(finder.Complete({})), (std::vector<std::wstring>{L"a.txt 2 22"}));
  // Moving to content matching drops what was held for names.
  finder.MatchDuplicate(Rec(L"C:\\1\\", L"a.txt", 10));
  finder.SetMode(DuplicateMode::SameContent);
  EXPECT_EQ(finder.Held(), 0u);
}

TEST(DuplicatesByName, ClearForgetsEverything) {
  DuplicateFinder finder(DuplicateMode::NameOnly);
  finder.MatchDuplicate(Rec(L"C:\\1\\", L"a.txt", 1));
  finder.Clear();
  finder.MatchDuplicate(Rec(L"C:\\2\\", L"a.txt", 1));
  EXPECT_TRUE(finder.Complete({}).empty());
}

TEST(DuplicatesByName, CompletionDrivesProgressAndPump) {
  DuplicateFinder finder(DuplicateMode::NameOnly);
  for (int i = 0; i < 200; ++i) finder.MatchDuplicate(Rec(L"C:\\1\\", L"n" + std::to_wstring(i), 1));
  finder.MatchDuplicate(Rec(L"C:\\2\\", L"n7", 1));
  CountingProgress progress;
  int pumps = 0;
  const auto groups = finder.Complete({[&] { ++pumps; }, nullptr}, &progress);
  EXPECT_EQ(Summary(groups), (std::vector<std::wstring>{L"n7 2 2"}));
  EXPECT_EQ(progress.max, 200);
  EXPECT_EQ(progress.pos, 200);
  EXPECT_GT(pumps, 0);
}

TEST(DuplicatesByName, WholeScanOfATree) {
  TempDir dir;
  test::WriteFile(dir / L"1\\a.txt", "0123456789");
  test::WriteFile(dir / L"2\\a.txt", "abcdefghij");  // other bytes, same size
  test::WriteFile(dir / L"3\\A.TXT", "012345678901");
  test::WriteFile(dir / L"1\\lib.dll", "x");
  test::WriteFile(dir / L"2\\lib.dll", "x");
  test::WriteFile(dir / L"2\\only.txt", "x");
  const auto groups = Scan(DuplicateMode::NameAndSize, {dir.path()}, {L"*.dll"});
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]->DuplicateCount, 2u);
  EXPECT_EQ(groups[0]->DuplicateSize, 20u);
  EXPECT_EQ(groups[0]->Path.back(), L'\\');
  EXPECT_EQ(PathSets(groups), (std::set<std::set<std::wstring>>{{dir / L"1\\a.txt", dir / L"2\\a.txt"}}));
}

TEST(DuplicatesByName, RowsOfAGroupAndDeletingTheSecondFile) {
  TempDir dir;
  test::WriteFile(dir / L"1\\same.txt", "first");
  test::WriteFile(dir / L"2\\same.txt", "secnd");
  test::WriteFile(dir / L"3\\same.txt", "third");
  auto groups = Scan(DuplicateMode::NameOnly, {dir.path()});
  ASSERT_EQ(groups.size(), 1u);
  const TFile& g = *groups[0];
  auto rows = GroupFiles(g);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Path + rows[0].Name, g.Path + g.Name);
  for (const auto& r : rows) {
    // A row is a plain file record: sorting by size uses its own size, not the group's.
    EXPECT_EQ(r.DuplicateCount, 0u);
    EXPECT_EQ(r.DuplicateSize, 0u);
    EXPECT_TRUE(r.Duplicates.empty());
  }
  const std::wstring first = rows[0].Path + rows[0].Name, second = rows[1].Path + rows[1].Name;
  ASSERT_NE(first, second);
  ASSERT_TRUE(::DeleteFileW(second.c_str()));
  EXPECT_TRUE(test::Exists(first));
  EXPECT_FALSE(test::Exists(second));
  // Selecting the group again shows the files that are left.
  rows = GroupFiles(g);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Path + rows[0].Name, first);
  EXPECT_NE(rows[1].Path + rows[1].Name, second);
  // And when the first file goes, the members still show.
  ASSERT_TRUE(::DeleteFileW(first.c_str()));
  rows = GroupFiles(g);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Path + rows[0].Name, g.Duplicates[1].Path + g.Duplicates[1].Name);
}

// ---- By content ----

TEST(DuplicatesByContent, NamesDoNotMatterBytesDo) {
  TempDir dir;
  // Beyond what is read whole at the first look, so the edges decide first.
  const std::string big = test::RandomBytes(300'000, 1);
  std::string bigLast = big;
  bigLast.back() ^= 1;
  std::string bigFirst = big;
  bigFirst.front() ^= 1;
  std::string bigMiddle = big;
  bigMiddle[150'000] ^= 0x80;
  test::WriteFile(dir / L"1\\same.txt", "hello");
  test::WriteFile(dir / L"2\\same.txt", "world");         // same name and size, other bytes
  test::WriteFile(dir / L"1\\report.doc", "identical!");
  test::WriteFile(dir / L"2\\copy of report.bak", "identical!");
  test::WriteFile(dir / L"big\\a.bin", big);
  test::WriteFile(dir / L"big\\b.bin", big);
  test::WriteFile(dir / L"big\\last.bin", bigLast);
  test::WriteFile(dir / L"big\\first.bin", bigFirst);
  test::WriteFile(dir / L"big\\middle.bin", bigMiddle);
  test::WriteFile(dir / L"small\\x", std::string(8192, 'q'));   // exactly both edge blocks
  test::WriteFile(dir / L"small\\y", std::string(8192, 'q'));
  test::WriteFile(dir / L"small\\z", std::string(8191, 'q') + "r");
  const auto groups = Scan(DuplicateMode::SameContent, {dir.path()});
  EXPECT_EQ(PathSets(groups), (std::set<std::set<std::wstring>>{
                                  {dir / L"1\\report.doc", dir / L"2\\copy of report.bak"},
                                  {dir / L"big\\a.bin", dir / L"big\\b.bin"},
                                  {dir / L"small\\x", dir / L"small\\y"}}));
  for (const auto& g : groups) {
    EXPECT_EQ(g->DuplicateCount, 2u);
    EXPECT_EQ(g->DuplicateSize, 2 * g->Size);
  }
  // The biggest waste first.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0]->Size, 300'000u);
  EXPECT_EQ(groups[1]->Size, 8192u);
  EXPECT_EQ(groups[2]->Size, 10u);
}

TEST(DuplicatesByContent, DifferenceDeepInsideABigFile) {
  // Several read chunks: equal edges, the difference only in the middle.
  TempDir dir;
  const std::string data = test::RandomBytes(3 * 1024 * 1024 + 123, 7);
  std::string other = data;
  other[2 * 1024 * 1024 + 5] ^= 0x01;
  test::WriteFile(dir / L"a", data);
  test::WriteFile(dir / L"b", data);
  test::WriteFile(dir / L"c", other);
  test::WriteFile(dir / L"d", data);
  const auto groups = Scan(DuplicateMode::SameContent, {dir.path()});
  EXPECT_EQ(PathSets(groups), (std::set<std::set<std::wstring>>{{dir / L"a", dir / L"b", dir / L"d"}}));
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]->Name, L"a");  // the first file found stands for the group
  EXPECT_EQ(groups[0]->DuplicateCount, 3u);
  EXPECT_EQ(groups[0]->DuplicateSize, 3 * data.size());
}

TEST(DuplicatesByContent, HardLinksAreOneFile) {
  TempDir dir;
  const std::string data = test::RandomBytes(20'000, 3);
  test::WriteFile(dir / L"1\\orig.dat", data);
  test::MakeDirs(dir / L"2");
  ASSERT_TRUE(::CreateHardLinkW((dir / L"2\\link.dat").c_str(), (dir / L"1\\orig.dat").c_str(), nullptr));
  test::WriteFile(dir / L"lonely\\a", "only linked");
  ASSERT_TRUE(::CreateHardLinkW((dir / L"lonely\\b").c_str(), (dir / L"lonely\\a").c_str(), nullptr));
  // Only links of one file: nothing to free, no group.
  EXPECT_TRUE(Scan(DuplicateMode::SameContent, {dir.path()}).empty());
  // A real copy beside the links: one group of two files, one of them a name of the linked file.
  test::WriteFile(dir / L"3\\copy.dat", data);
  const auto groups = Scan(DuplicateMode::SameContent, {dir.path()});
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]->DuplicateCount, 2u);
  EXPECT_EQ(groups[0]->DuplicateSize, 2 * data.size());
  const auto sets = PathSets(groups);
  const auto& s = *sets.begin();
  EXPECT_TRUE(s.count(dir / L"3\\copy.dat"));
  EXPECT_EQ(s.count(dir / L"1\\orig.dat") + s.count(dir / L"2\\link.dat"), 1u);
}

TEST(DuplicatesByContent, EmptyFilesAreNeverDuplicates) {
  TempDir dir;
  test::WriteFile(dir / L"a", "");
  test::WriteFile(dir / L"b", "");
  test::WriteFile(dir / L"sub\\a", "");
  EXPECT_TRUE(Scan(DuplicateMode::SameContent, {dir.path()}).empty());
  // By name they still group.
  EXPECT_EQ(Scan(DuplicateMode::NameAndSize, {dir.path()}).size(), 1u);
}

TEST(DuplicatesByContent, AllowedPatternsAndSafetyStillApply) {
  TempDir dir, guarded;
  test::WriteFile(dir / L"a.dll", "same bytes");
  test::WriteFile(dir / L"b.dll", "same bytes");
  test::WriteFile(dir / L"note.txt", "other same");
  test::WriteFile(guarded / L"kept.txt", "other same");
  const auto groups = Scan(DuplicateMode::SameContent, {dir.path(), guarded.path()}, {L"*.dll"},
                           {guarded.path()});
  ASSERT_EQ(groups.size(), 1u);
  const TFile& g = *groups[0];
  EXPECT_EQ(g.Path + g.Name, dir / L"note.txt");
  EXPECT_EQ(g.Safety, sfWarning);
  ASSERT_EQ(g.Duplicates.size(), 1u);
  EXPECT_EQ(g.Duplicates[0].Path + g.Duplicates[0].Name, guarded / L"kept.txt");
  EXPECT_EQ(g.Duplicates[0].Safety, sfCritical);
}

TEST(DuplicatesByContent, FilesThatChangeOrVanishAfterTheWalkAreLeftOut) {
  TempDir dir;
  DuplicateFinder finder(DuplicateMode::SameContent);
  test::WriteFile(dir / L"a", "abcdef");
  test::WriteFile(dir / L"b", "abcdef");
  test::WriteFile(dir / L"c", "abcdef");
  finder.MatchDuplicate(Rec(dir.path() + L"\\", L"a", 6));
  finder.MatchDuplicate(Rec(dir.path() + L"\\", L"b", 6));
  finder.MatchDuplicate(Rec(dir.path() + L"\\", L"c", 6));
  finder.MatchDuplicate(Rec(dir.path() + L"\\", L"gone", 6));
  test::WriteFile(dir / L"c", "abcdefg");  // grew since the walk saw it
  const auto groups = finder.Complete({});
  EXPECT_EQ(PathSets(groups), (std::set<std::set<std::wstring>>{{dir / L"a", dir / L"b"}}));
}

TEST(DuplicatesByContent, StopEndsTheReadingWithoutAnUnverifiedGroup) {
  TempDir dir;
  const std::string data = test::RandomBytes(3 * 1024 * 1024, 11);
  test::WriteFile(dir / L"a", data);
  test::WriteFile(dir / L"b", data);
  test::WriteFile(dir / L"s1", "small same");
  test::WriteFile(dir / L"s2", "small same");
  for (int stopAfter : {0, 1, 3, 5, 1000}) {
    bool stop = false;
    int pumps = 0;
    const WorkControl work{[&] { if (++pumps > stopAfter) stop = true; }, &stop};
    if (stopAfter == 0) stop = true;
    const auto groups = Scan(DuplicateMode::SameContent, {dir.path()}, {}, {}, work);
    for (const auto& g : groups) {
      // Whatever comes back is complete and true.
      EXPECT_EQ(g->DuplicateCount, 2u) << stopAfter;
      EXPECT_EQ(g->DuplicateSize, 2 * g->Size) << stopAfter;
    }
    if (stopAfter == 0) {
      EXPECT_TRUE(groups.empty());
    }
    if (stopAfter == 1000) {
      EXPECT_EQ(groups.size(), 2u);
    }
  }
  EXPECT_TRUE(test::Exists(dir / L"a"));
  EXPECT_TRUE(test::Exists(dir / L"b"));
}

TEST(DuplicatesByContent, TheGroupsDoNotDependOnHowManyThreadsLook) {
  TempDir dir;
  // Twelve contents of five copies each, in sizes that four of them share, plus one file
  // of each size that differs only in its last byte.
  std::set<std::set<std::wstring>> expected;
  std::vector<std::set<std::wstring>> byContent(12);
  std::vector<std::pair<std::wstring, std::uint64_t>> all;
  for (int i = 0; i < 60; ++i) {
    const std::wstring name = L"f" + std::to_wstring(i);
    const std::string data(64 + i % 4, static_cast<char>('a' + i % 12));
    test::WriteFile(dir / name, data);
    byContent[static_cast<size_t>(i % 12)].insert(dir / name);
    all.push_back({name, data.size()});
  }
  for (int k = 0; k < 4; ++k) {
    std::string almost(64 + k, 'a');
    almost.back() = 'z';
    const std::wstring name = L"near" + std::to_wstring(k);
    test::WriteFile(dir / name, almost);
    all.push_back({name, almost.size()});
  }
  for (const auto& g : byContent) expected.insert(g);
  for (unsigned threads : {1u, 2u, 4u}) {
    DuplicateFinder finder(DuplicateMode::SameContent);
    finder.SetLookThreads(threads);
    for (const auto& [name, size] : all) finder.MatchDuplicate(Rec(dir.path() + L"\\", name, size));
    EXPECT_EQ(PathSets(finder.Complete({})), expected) << threads;
  }
}

TEST(DuplicatesByContent, ProgressCountsTheFilesExamined) {
  TempDir dir;
  DuplicateFinder finder(DuplicateMode::SameContent);
  test::WriteFile(dir / L"a", std::string(200'000, 'a'));
  test::WriteFile(dir / L"b", std::string(200'000, 'a'));
  test::WriteFile(dir / L"s", std::string(1'000, 's'));
  test::WriteFile(dir / L"t", std::string(1'000, 's'));
  test::WriteFile(dir / L"u", "unique size");
  for (const wchar_t* n : {L"a", L"b", L"u", L"s", L"t"})
    finder.MatchDuplicate(Rec(dir.path() + L"\\", n, test::ReadFile(dir / n).size()));
  CountingProgress progress;
  ASSERT_EQ(finder.Complete({}, &progress).size(), 2u);
  // Four first looks: the small pair is read whole there, and so is the big pair, the first
  // file still open when the second matches its edges; the file of a size of its own is
  // never opened.
  EXPECT_EQ(progress.max, 4);
  EXPECT_EQ(progress.pos, 4);
}

TEST(DuplicatesByContent, RemovingEveryCheckedCopyIsRecognised) {
  TempDir dir;
  test::WriteFile(dir / L"1\\x.txt", "same");
  test::WriteFile(dir / L"2\\y.txt", "same");
  test::WriteFile(dir / L"3\\z.txt", "same");
  const auto groups = Scan(DuplicateMode::SameContent, {dir.path()});
  ASSERT_EQ(groups.size(), 1u);
  const TFile& g = *groups[0];
  const std::wstring x = dir / L"1\\x.txt", y = dir / L"2\\y.txt", z = dir / L"3\\z.txt";
  std::wstring upperY = y;
  CharUpperBuffW(upperY.data(), static_cast<DWORD>(upperY.size()));
  const struct {
    std::vector<std::wstring> checked;
    bool every;
  } cases[] = {
      {{}, false},
      {{x}, false},
      {{x, y}, false},
      {{x, y, z}, true},
      {{z, upperY, x}, true},               // paths compare without regard to case
      {{x, y, dir / L"3\\other.txt"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(RemovesEveryCopy(g, c.checked), c.every) << c.checked.size();
  // A copy removed earlier no longer counts: ticking the two left removes every copy.
  ASSERT_TRUE(::DeleteFileW(z.c_str()));
  EXPECT_TRUE(RemovesEveryCopy(g, {x, y}));
  EXPECT_FALSE(RemovesEveryCopy(g, {x}));
}

// Under Wine a Unix link opens as its target and so matches it byte for byte; a group of a
// file and its link would leave nothing once "one copy" is kept and the link deleted.
TEST(DuplicatesByContent, ALinkNeverJoinsAGroup) {
  TempDir dir;
  const std::string data = test::RandomBytes(50'000, 11);
  test::WriteFile(dir / L"real.dat", data);
  test::MakeDirs(dir / L"links");
  test::UnixLink link(dir / L"real.dat", dir / L"links\\link.dat");
  if (!link.made()) GTEST_SKIP() << "no Unix host to make links";
  EXPECT_TRUE(Scan(DuplicateMode::SameContent, {dir.path()}).empty());
  // A real copy still makes a group, of the two real files.
  test::WriteFile(dir / L"copy.dat", data);
  const auto groups = Scan(DuplicateMode::SameContent, {dir.path()});
  EXPECT_EQ(PathSets(groups), (std::set<std::set<std::wstring>>{{dir / L"real.dat", dir / L"copy.dat"}}));
  // Whether the link is met first (asked after all looks) or after its target (asked by
  // its own look), on one thread or more.
  const struct {
    const wchar_t* folder;
    const wchar_t* name;
  } real{L"", L"real.dat"}, copy{L"", L"copy.dat"}, linkFile{L"links\\", L"link.dat"};
  for (const auto& order : {std::vector{linkFile, real, copy}, std::vector{real, copy, linkFile},
                            std::vector{real, linkFile, copy}})
    for (unsigned threads : {1u, 2u}) {
      DuplicateFinder finder(DuplicateMode::SameContent);
      finder.SetLookThreads(threads);
      for (const auto& f : order) finder.MatchDuplicate(Rec(dir.path() + L"\\" + f.folder, f.name, data.size()));
      EXPECT_EQ(PathSets(finder.Complete({})),
                (std::set<std::set<std::wstring>>{{dir / L"real.dat", dir / L"copy.dat"}}))
          << order[0].name << threads;
    }
}

// Files of one size are looked at together, the first of each content kept open until a
// match comes; a size shared by more files than are kept open at once is looked at in
// parts, and a link met in an earlier part than its target is still asked later. The
// others of the size need not exist: each takes its place all the same.
TEST(DuplicatesByContent, ALinkAmongManyFilesOfItsSize) {
  TempDir dir;
  const std::string data = "sixteen bytes!!!";
  test::WriteFile(dir / L"real.dat", data);
  test::WriteFile(dir / L"copy.dat", data);
  test::MakeDirs(dir / L"links");
  test::UnixLink link(dir / L"real.dat", dir / L"links\\link.dat");
  if (!link.made()) GTEST_SKIP() << "no Unix host to make links";
  for (unsigned threads : {1u, 2u}) {
    DuplicateFinder finder(DuplicateMode::SameContent);
    finder.SetLookThreads(threads);
    finder.MatchDuplicate(Rec(dir.path() + L"\\links\\", L"link.dat", data.size()));
    for (int i = 0; i < 2000; ++i) finder.MatchDuplicate(Rec(dir.path() + L"\\", L"none" + std::to_wstring(i), data.size()));
    finder.MatchDuplicate(Rec(dir.path() + L"\\", L"real.dat", data.size()));
    finder.MatchDuplicate(Rec(dir.path() + L"\\", L"copy.dat", data.size()));
    EXPECT_EQ(PathSets(finder.Complete({})),
              (std::set<std::set<std::wstring>>{{dir / L"real.dat", dir / L"copy.dat"}}))
        << threads;
  }
}
