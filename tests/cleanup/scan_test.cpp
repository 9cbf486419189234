/*
 * Tests how RunFileScan walks a list of targets with a FileScanner and a shared TTreeSearchEngine.
 * It checks which targets are skipped, that stopping and failures end the scan, and that the
 * walker's own OnFile handler is restored afterwards. It also tests how RunEmptyFolderScan reports
 * the deepest empty folders with their safety class, and how ClassifyItem treats the program's
 * protected folders.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <set>
#include <stdexcept>

#include "cleanup/modes.h"
#include "cleanup/scan.h"
#include "frame/classify.h"
#include "support/fixtures.h"

using namespace vtl;
using vtl::test::TempDir;

namespace {

// With only the "*.tmp" pattern, junk mode lists .tmp files and ignores everything else, such as
// keep.txt.
ScanSettings JunkSettings() {
  ScanSettings s;
  s.mode = mdJunkFiles;
  s.junkPatterns = {L"*.tmp"};
  return s;
}

}  // namespace

TEST(FileScan, TickedFixedTargetsOnlyInOrder) {
  TempDir a, b, c;
  test::WriteFile(a / L"one.tmp", "1");
  test::WriteFile(a / L"sub\\two.tmp", "22");
  test::WriteFile(a / L"keep.txt", "x");
  test::WriteFile(b / L"unticked.tmp", "x");
  test::WriteFile(c / L"notfixed.tmp", "x");
  FileScanner scanner(JunkSettings());
  TTreeSearchEngine walker;
  bool ownHandlerCalled = false;
  walker.OnFile = [&](const std::wstring&, const WIN32_FIND_DATAW&) { ownHandlerCalled = true; };
  std::vector<TFile> found;
  std::wstring current;
  // A target's second flag ticks it, and a true third flag keeps it out of a file scan, so b and c
  // yield nothing. Listing a twice scans it twice, which is why the names are compared as a
  // multiset with every file counted twice.
  RunFileScan({{a.path(), true, false}, {b.path(), false, false}, {c.path(), true, true},
               {a.path(), true, false}},  // the same folder twice is scanned twice
              scanner, walker, [&](TFile&& f) { found.push_back(std::move(f)); }, {},
              [&](const std::wstring& folder) { current = folder; });
  std::multiset<std::wstring> names;
  for (const auto& f : found) names.insert(f.Path + f.Name);
  EXPECT_EQ(names, (std::multiset<std::wstring>{a / L"one.tmp", a / L"one.tmp",
                                                 a / L"sub\\two.tmp", a / L"sub\\two.tmp"}));
  // The progress callback's last folder must lie under a, the last target scanned.
  EXPECT_EQ(current.rfind(a.path() + L"\\", 0), 0u) << current;
  // The scan's own handler replaces OnFile while it runs and puts the window's handler back
  // afterwards, so the handler is only reached by the direct call below.
  EXPECT_FALSE(ownHandlerCalled);
  ASSERT_TRUE(walker.OnFile);  // the window's handler is given back
  walker.OnFile({}, WIN32_FIND_DATAW{});
  EXPECT_TRUE(ownHandlerCalled);
}

TEST(FileScan, StopKeepsWhatWasFoundAndSkipsTheRest) {
  TempDir a, b;
  for (int i = 0; i < 10; ++i) test::WriteFile(a / (std::to_wstring(i) + L".tmp"), "x");
  test::WriteFile(b / L"later.tmp", "x");
  FileScanner scanner(JunkSettings());
  TTreeSearchEngine walker;
  std::vector<TFile> found;
  RunFileScan({{a.path(), true, false}, {b.path(), true, false}}, scanner, walker,
              [&](TFile&& f) {
                found.push_back(std::move(f));
                // Setting StopRequested from the sink ends the walk at once, so no further file in
                // a is found and b is never scanned.
                if (found.size() == 3) walker.StopRequested = true;  // as the Stop button does
              },
              {});
  EXPECT_EQ(found.size(), 3u);
}

TEST(FileScan, AFailureEndsTheScanQuietly) {
  TempDir a;
  for (int i = 0; i < 5; ++i) test::WriteFile(a / (std::to_wstring(i) + L".tmp"), "x");
  FileScanner scanner(JunkSettings());
  TTreeSearchEngine walker;
  int calls = 0;
  EXPECT_NO_THROW(RunFileScan({{a.path(), true, false}}, scanner, walker,
                              [&](TFile&&) {
                                // The exception thrown at the second file is swallowed by the
                                // scan, which stops there and still clears the walker's Busy flag.
                                if (++calls == 2) throw std::runtime_error("list is full");
                              },
                              {}));
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(walker.Busy);
}

TEST(EmptyFolderScan, NestedEmptyFoldersWithTheirClass) {
  TempDir r, other;
  test::MakeDirs(r / L"A\\B");           // A holds only an empty folder: B is reported, not A
  test::MakeDirs(r / L"C");
  test::WriteFile(r / L"D\\file.txt", "x");
  test::MakeDirs(r / L"D\\E");
  test::MakeDirs(r / L"P\\Q");
  test::MakeDirs(other / L"unticked");
  TMatch junk;
  junk.SetMask(L"*.tmp");
  // Since the scan clears the leftover stop flag when it begins, it finds the folders instead of
  // quitting at once.
  bool stop = true;  // left over from an earlier stop: cleared by the scan
  const auto rows = RunEmptyFolderScan(
      {{r.path(), true, false}, {other.path(), false, false}}, {r / L"P"}, junk, stop, {});
  std::map<std::wstring, int> got;
  for (const auto& f : rows) {
    // An empty folder row names the folder in Path, has an empty Name and a size of 0.
    EXPECT_TRUE(f.Name.empty());
    EXPECT_EQ(f.Size, 0u);
    got[f.Path] = f.Safety;
  }
  EXPECT_EQ(got, (std::map<std::wstring, int>{{r / L"A\\B", sfSafe},
                                              {r / L"C", sfSafe},
                                              {r / L"D\\E", sfSafe},
                                              {r / L"P\\Q", sfCritical}}));
}

TEST(EmptyFolderScan, NotFixedTargetsTooAndStop) {
  TempDir r;
  test::MakeDirs(r / L"A");
  TMatch junk;
  bool stop = false;
  // Unlike the file scan, the empty-folder scan also walks a target whose third flag is true, so A
  // is found.
  EXPECT_EQ(RunEmptyFolderScan({{r.path(), true, true}}, {}, junk, stop, {}).size(), 1u);
  for (int i = 0; i < 5; ++i) test::MakeDirs(r / (L"S" + std::to_wstring(i)));
  // Stop pressed while the first entries are looked at.
  int pumps = 0;
  // The pump sets stop on its second call, which leaves time for at most one row; the flag is left
  // set after the scan.
  const auto rows = RunEmptyFolderScan({{r.path(), true, false}, {r.path(), true, false}}, {},
                                       junk, stop, WorkControl{[&] { if (++pumps == 2) stop = true; }, nullptr});
  EXPECT_LE(rows.size(), 1u);
  EXPECT_TRUE(stop);
  // An empty target path is not the current folder.
  EXPECT_TRUE(RunEmptyFolderScan({{L"", true, false}}, {}, junk, stop, {}).empty());
}

TEST(FileScan, ProtectedFoldersOfTheProgram) {
  // The install folder is given with a trailing backslash; the first protected folder has none,
  // and the second is the backup folder on the same drive.
  const auto p = ProtectedFolders(L"D:\\Apps\\Vantrel 2\\");
  ASSERT_GE(p.size(), 3u);
  EXPECT_FALSE(p[0].empty());
  EXPECT_NE(p[0].back(), L'\\');
  EXPECT_EQ(p[1], L"D:\\Vantrel Backups");
  // The digit-named files of a recycle store are never offered: deleting one there loses it
  // for good while its record stays.
  EXPECT_EQ(ClassifyItem(L"D:\\Vantrel Recycled\\", L"2026121314", p, TMatch{}), sfCritical);
  // The digit-named entry is critical on C: as well, so the rule holds for a recycle store on any
  // drive.
  EXPECT_EQ(ClassifyItem(L"C:\\Vantrel Recycled\\", L"2026121314", p, TMatch{}), sfCritical);
}
