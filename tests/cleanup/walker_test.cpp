#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <set>

#include "cleanup/walker.h"
#include "support/fixtures.h"

using namespace vtl;
using vtl::test::TempDir;

namespace {

struct Event {
  char kind;           // 'F' file, 'E' enter, 'L' leave
  std::wstring folder;
  std::wstring name;
};

// Records every event of a walk.
struct Recorder {
  std::vector<Event> events;
  void Attach(TTreeSearchEngine& w) {
    w.OnFile = [this](const std::wstring& f, const WIN32_FIND_DATAW& fd) { events.push_back({'F', f, fd.cFileName}); };
    w.OnEnterFolder = [this](const std::wstring& f, const WIN32_FIND_DATAW& fd) { events.push_back({'E', f, fd.cFileName}); };
    w.OnLeaveFolder = [this](const std::wstring& f, const WIN32_FIND_DATAW& fd) { events.push_back({'L', f, fd.cFileName}); };
  }
  std::set<std::wstring> Files() const {
    std::set<std::wstring> out;
    for (const auto& e : events)
      if (e.kind == 'F') out.insert(e.folder + e.name);
    return out;
  }
  size_t Index(char kind, const std::wstring& folder, const std::wstring& name) const {
    for (size_t i = 0; i < events.size(); ++i)
      if (events[i].kind == kind && events[i].folder == folder && events[i].name == name) return i;
    return std::wstring::npos;
  }
};

// root\a.txt, root\S1\b.txt, root\S1\S2\c.txt, root\S1\S2\d.txt, root\E (empty)
class WalkerTree : public ::testing::Test {
protected:
  void SetUp() override {
    test::WriteFile(dir / L"a.txt", "a");
    test::WriteFile(dir / L"S1\\b.txt", "b");
    test::WriteFile(dir / L"S1\\S2\\c.txt", "c");
    test::WriteFile(dir / L"S1\\S2\\d.txt", "d");
    test::MakeDirs(dir / L"E");
    root = dir.path() + L"\\";
  }
  TempDir dir;
  std::wstring root;
};

bool MakeLongDir(const std::wstring& path) {
  return ::CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr) != 0;
}

}  // namespace

TEST_F(WalkerTree, ReportsEveryFileWithItsFolderBetweenEnterAndLeave) {
  for (bool largeFetch : {true, false}) {
    SCOPED_TRACE(largeFetch ? "large fetch" : "plain fetch");
    TTreeSearchEngine w;
    w.LargeFetch = largeFetch;
    Recorder r;
    r.Attach(w);
    w.Walk(dir.path(), true);  // given without a trailing backslash
    EXPECT_FALSE(w.Busy);
    EXPECT_EQ(r.Files(), (std::set<std::wstring>{root + L"a.txt", root + L"S1\\b.txt",
                                                 root + L"S1\\S2\\c.txt", root + L"S1\\S2\\d.txt"}));
    for (const auto& e : r.events) EXPECT_EQ(e.folder.back(), L'\\');
    // Each sub-folder: enter, its whole content, leave, all reported with the parent folder.
    for (const auto& [parent, name] : {std::pair{root, std::wstring(L"S1")},
                                       std::pair{root + L"S1\\", std::wstring(L"S2")},
                                       std::pair{root, std::wstring(L"E")}}) {
      const size_t enter = r.Index('E', parent, name), leave = r.Index('L', parent, name);
      ASSERT_NE(enter, std::wstring::npos) << name;
      ASSERT_NE(leave, std::wstring::npos) << name;
      ASSERT_LT(enter, leave);
      const std::wstring inside = parent + name + L"\\";
      for (size_t i = 0; i < r.events.size(); ++i) {
        const bool within = r.events[i].folder.rfind(inside, 0) == 0;
        if (within) {
          EXPECT_TRUE(i > enter && i < leave) << r.events[i].folder << r.events[i].name;
        }
      }
    }
    EXPECT_EQ(r.events.size(), 4u + 3u * 2u);
  }
}

TEST_F(WalkerTree, NotRecursiveListsOnlyTheFolderItself) {
  TTreeSearchEngine w;
  Recorder r;
  r.Attach(w);
  w.Walk(root, false);
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_EQ(r.events[0].kind, 'F');
  EXPECT_EQ(r.events[0].folder, root);
  EXPECT_EQ(r.events[0].name, L"a.txt");
}

TEST_F(WalkerTree, StopInTheDeepestFolderEndsTheWholeWalk) {
  TTreeSearchEngine w;
  Recorder r;
  r.Attach(w);
  w.OnFile = [&](const std::wstring& f, const WIN32_FIND_DATAW& fd) {
    r.events.push_back({'F', f, fd.cFileName});
    if (f == root + L"S1\\S2\\") w.StopRequested = true;
  };
  w.Walk(root, true);
  EXPECT_FALSE(w.Busy);
  EXPECT_TRUE(w.StopRequested);  // stays set until the next walk
  ASSERT_FALSE(r.events.empty());
  EXPECT_EQ(r.events.back().kind, 'F');  // nothing after the stop: no leave, no other file
  EXPECT_EQ(r.events.back().folder, root + L"S1\\S2\\");
  EXPECT_EQ(r.Index('L', root + L"S1\\", L"S2"), std::wstring::npos);
  EXPECT_EQ(r.Index('L', root, L"S1"), std::wstring::npos);

  // The next walk starts afresh.
  r.events.clear();
  w.OnFile = nullptr;
  w.Walk(root, true);
  EXPECT_FALSE(w.StopRequested);
  EXPECT_NE(r.Index('L', root, L"S1"), std::wstring::npos);
}

TEST_F(WalkerTree, StopFromThePumpAndFromTheWorkFlag) {
  for (int i = 0; i < 150; ++i) test::WriteFile(dir / (L"many\\f" + std::to_wstring(i)), "");
  {
    TTreeSearchEngine w;
    int files = 0, pumps = 0;
    w.OnFile = [&](const std::wstring&, const WIN32_FIND_DATAW&) { ++files; };
    w.Walk(root + L"many", true, WorkControl{[&] { ++pumps; }, nullptr});
    EXPECT_EQ(files, 150);
    // Once before the folder is listed and once per full batch of files.
    EXPECT_EQ(pumps, 1 + 150 / static_cast<int>(TTreeSearchEngine::PumpEvery));
  }
  {
    TTreeSearchEngine w;
    int files = 0, pumps = 0;
    w.OnFile = [&](const std::wstring&, const WIN32_FIND_DATAW&) { ++files; };
    // The Stop button is handled inside the pump.
    w.Walk(root + L"many", true, WorkControl{[&] { if (++pumps == 2) w.StopRequested = true; }, nullptr});
    EXPECT_EQ(files, static_cast<int>(TTreeSearchEngine::PumpEvery));
  }
  {
    TTreeSearchEngine w;
    bool stop = true;
    int files = 0;
    w.OnFile = [&](const std::wstring&, const WIN32_FIND_DATAW&) { ++files; };
    w.Walk(root, true, WorkControl{nullptr, &stop});
    EXPECT_EQ(files, 0);
  }
}

TEST_F(WalkerTree, AWalkStartedDuringAWalkIsIgnored) {
  TTreeSearchEngine w;
  int files = 0;
  w.OnFile = [&](const std::wstring&, const WIN32_FIND_DATAW&) {
    ++files;
    w.Walk(root, true);  // as a second button press would, through the pump
  };
  w.Walk(root, true);
  EXPECT_EQ(files, 4);
  EXPECT_FALSE(w.Busy);
}

TEST_F(WalkerTree, AFolderThatCannotBeListedIsSkipped) {
  TTreeSearchEngine w;
  Recorder r;
  r.Attach(w);
  // S1 vanishes between being found and being listed.
  w.OnEnterFolder = [&](const std::wstring& f, const WIN32_FIND_DATAW& fd) {
    r.events.push_back({'E', f, fd.cFileName});
    if (std::wstring(fd.cFileName) == L"S1") test::RemoveTree(f + fd.cFileName);
  };
  w.Walk(root, true);
  EXPECT_EQ(r.Files(), std::set<std::wstring>{root + L"a.txt"});
  EXPECT_NE(r.Index('L', root, L"S1"), std::wstring::npos);
  EXPECT_NE(r.Index('L', root, L"E"), std::wstring::npos);
}

TEST(Walker, MissingOrEmptyStartFolderGivesNothing) {
  for (const wchar_t* start : {L"", L"C:\\no such folder here\\", L"Q:\\"}) {
    TTreeSearchEngine w;
    Recorder r;
    r.Attach(w);
    w.Walk(start, true);
    EXPECT_TRUE(r.events.empty()) << start;
    EXPECT_FALSE(w.Busy);
  }
}

TEST(Walker, WalksBelowTheClassicPathLimit) {
  TempDir dir;
  std::wstring deep = dir.path();
  std::vector<std::wstring> chain;
  while (deep.size() < 400) {
    deep += L"\\folder_with_a_rather_long_name_" + std::to_wstring(chain.size());
    ASSERT_TRUE(MakeLongDir(deep)) << deep.size();
    chain.push_back(deep);
  }
  const std::wstring file = deep + L"\\deep.tmp";
  {
    HANDLE h = ::CreateFileW((L"\\\\?\\" + file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ::CloseHandle(h);
  }
  TTreeSearchEngine w;
  Recorder r;
  r.Attach(w);
  w.Walk(dir.path(), true);
  EXPECT_EQ(r.Files(), std::set<std::wstring>{file});
  EXPECT_GT(file.size(), static_cast<size_t>(MAX_PATH));
  EXPECT_EQ(r.Index('L', dir.path() + L"\\", chain[0].substr(dir.path().size() + 1)), r.events.size() - 1);

  // Also when the start folder itself is beyond the limit, and in its "\\?\" form.
  for (const std::wstring& start : {chain.back(), L"\\\\?\\" + chain.back()}) {
    Recorder r2;
    r2.Attach(w);
    w.Walk(start, false);
    EXPECT_EQ(r2.Files(), std::set<std::wstring>{file}) << start;
  }
  ::DeleteFileW((L"\\\\?\\" + file).c_str());
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) ::RemoveDirectoryW((L"\\\\?\\" + *it).c_str());
}

TEST(Walker, LinksToFoldersAreNotEntered) {
  TempDir dir;
  test::WriteFile(dir / L"real\\x.txt", "x");
  // A link back to its own parent would loop for ever if it were followed.
  if (!::CreateSymbolicLinkW((dir / L"real\\loop").c_str(), dir.path().c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY))
    GTEST_SKIP() << "this system makes no folder links (" << ::GetLastError() << ")";
  TTreeSearchEngine w;
  Recorder r;
  r.Attach(w);
  w.Walk(dir.path(), true);
  EXPECT_EQ(r.Files(), std::set<std::wstring>{dir / L"real\\x.txt"});
  EXPECT_EQ(r.Index('E', dir / L"real\\", L"loop"), std::wstring::npos);
  ::RemoveDirectoryW((dir / L"real\\loop").c_str());
}

TEST(Walker, WhichFolderEntriesAreLinks) {
  const DWORD dir = FILE_ATTRIBUTE_DIRECTORY, rp = FILE_ATTRIBUTE_REPARSE_POINT;
  const struct { DWORD attributes; DWORD tag; bool link; } cases[] = {
      {dir, 0, false},
      {dir | rp, IO_REPARSE_TAG_MOUNT_POINT, true},  // a junction
      {dir | rp, IO_REPARSE_TAG_SYMLINK, true},
      {dir | rp, 0, true},                           // Wine's view of a Unix symbolic link
      {dir | rp, 0x9000001Au, false},                // a cloud placeholder holds real files
      {rp, IO_REPARSE_TAG_SYMLINK, false},           // a file link is a file
  };
  for (const auto& c : cases) {
    WIN32_FIND_DATAW fd{};
    fd.dwFileAttributes = c.attributes;
    fd.dwReserved0 = c.tag;
    EXPECT_EQ(IsFolderLink(fd), c.link) << std::hex << c.attributes << " " << c.tag;
  }
}

TEST(Walker, ExtendedPathForms) {
  EXPECT_EQ(ExtendedPath(L"C:\\a\\b"), L"\\\\?\\C:\\a\\b");
  EXPECT_EQ(ExtendedPath(L"C:/a/./b/../c"), L"\\\\?\\C:\\a\\c");
  EXPECT_EQ(ExtendedPath(L"\\\\server\\share\\x"), L"\\\\?\\UNC\\server\\share\\x");
  EXPECT_EQ(ExtendedPath(L"\\\\?\\C:\\a"), L"\\\\?\\C:\\a");
  // A path the system would resolve or trim comes out as the system resolves it; a plain
  // one (the walk's own form, which skips the call) the same way.
  for (const wchar_t* p : {L"C:\\a\\b\\", L"c:\\x y\\z.txt", L"C:\\a\\.\\b\\", L"C:\\a\\..\\b",
                           L"C:\\a\\b.", L"C:\\a\\b ", L"C:\\a\\\\b", L"C:\\a/b", L"C:\\"}) {
    wchar_t full[MAX_PATH];
    ASSERT_NE(::GetFullPathNameW(p, MAX_PATH, full, nullptr), 0u) << p;
    EXPECT_EQ(ExtendedPath(p), std::wstring(L"\\\\?\\") + full) << p;
  }
}

// Workers list the top-level folders ahead; the events must still come as one thread gives
// them, whatever the number of workers, with more records than a worker may keep ahead.
TEST(Walker, WorkersGiveTheSameEventsInTheSameOrder) {
  TempDir dir;
  test::WriteFile(dir / L"first.txt", "");
  for (int i = 0; i < 4600; ++i) test::WriteFile(dir / (L"big\\" + std::to_wstring(i % 7) + L"\\f" + std::to_wstring(i)), "");
  for (const wchar_t* name : {L"a\\x.txt", L"a\\deep\\er\\y.txt", L"m.txt", L"z\\q.txt", L"z\\r\\s.txt"})
    test::WriteFile(dir / name, "");
  test::MakeDirs(dir / L"empty");
  const auto walk = [&](unsigned workers, int stopAfter) {
    TTreeSearchEngine w;
    w.Workers = workers;
    Recorder r;
    r.Attach(w);
    int files = 0;
    w.OnFile = [&](const std::wstring& f, const WIN32_FIND_DATAW& fd) {
      r.events.push_back({'F', f, fd.cFileName});
      if (++files == stopAfter) w.StopRequested = true;
    };
    // The window lingers in the first top-level folder, so the workers on the others reach
    // the limit of what they may list ahead and have to wait.
    bool lingered = false;
    w.OnEnterFolder = [&](const std::wstring& f, const WIN32_FIND_DATAW& fd) {
      r.events.push_back({'E', f, fd.cFileName});
      if (!lingered && f == dir.path() + L"\\") ::Sleep(300), lingered = true;
    };
    w.Walk(dir.path(), true);
    EXPECT_FALSE(w.Busy);
    return r.events;
  };
  const auto same = [](const std::vector<Event>& a, const std::vector<Event>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const Event& x, const Event& y) {
             return x.kind == y.kind && x.folder == y.folder && x.name == y.name;
           });
  };
  const auto one = walk(0, -1);
  EXPECT_EQ(std::count_if(one.begin(), one.end(), [](const Event& e) { return e.kind == 'F'; }), 4606);
  // A stop in the middle ends the events at the same place.
  const std::vector<std::pair<int, std::vector<Event>>> stopped{{1500, walk(0, 1500)}, {4603, walk(0, 4603)}};
  for (unsigned workers : {1u, 3u}) {
    EXPECT_TRUE(same(walk(workers, -1), one)) << workers << " workers";
    for (const auto& [stopAfter, events] : stopped)
      EXPECT_TRUE(same(walk(workers, stopAfter), events)) << workers << " workers, stop after " << stopAfter;
  }
}
