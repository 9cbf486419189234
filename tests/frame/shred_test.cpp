#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <vector>

#include "frame/shred.h"
#include "frame/win/handles.h"
#include "support/fixtures.h"

using namespace vtl;
using vtl::test::TempDir;

namespace {

// Records what a shred does to a progress bar.
class RecordingProgress : public ProgressSink {
public:
  void SetMax(long long max) override { maxes.push_back(max); }
  void SetPosition(long long pos) override {
    position = pos;
    positions.push_back(pos);
  }
  long long Position() const override { return position; }

  long long position = 0;
  std::vector<long long> maxes;
  std::vector<long long> positions;
};

DWORD Attributes(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }

}  // namespace

TEST(Shred, MissingFileIsNothingToDo) {
  TempDir dir;
  RecordingProgress progress;
  EXPECT_EQ(ShredFile(dir / L"missing.bin", &progress), ShredResult::Absent);
  EXPECT_TRUE(progress.maxes.empty());
}

TEST(Shred, ReadOnlyHiddenAndEmptyFilesAreShreddedAndDeleted) {
  TempDir dir;
  const std::wstring readOnly = dir / L"ro.bin";
  const std::wstring empty = dir / L"empty.bin";
  test::WriteFile(readOnly, test::RandomBytes(1000, 1));
  ::SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                             FILE_ATTRIBUTE_SYSTEM);
  test::WriteFile(empty, "");

  EXPECT_EQ(ShredFile(readOnly), ShredResult::Shredded);
  EXPECT_FALSE(test::Exists(readOnly));
  RecordingProgress progress;
  EXPECT_EQ(ShredFile(empty, &progress), ShredResult::Shredded);
  EXPECT_FALSE(test::Exists(empty));
  EXPECT_EQ(progress.maxes, (std::vector<long long>{0, 0}));
}

TEST(Shred, FileHeldOpenWithoutSharingIsLeftUntouched) {
  TempDir dir;
  const std::wstring path = dir / L"busy.bin";
  const std::string content = test::RandomBytes(70000, 2);
  test::WriteFile(path, content);
  {
    win::FileHandle other(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(other);
    EXPECT_EQ(ShredFile(path), ShredResult::Failed);
  }
  EXPECT_EQ(test::ReadFile(path), content);
}

TEST(Shred, ProgressAddsASeventhOfEveryBlockAndEndsAtZero) {
  TempDir dir;
  const std::wstring path = dir / L"progress.bin";
  test::WriteFile(path, test::RandomBytes(100000, 3));
  RecordingProgress progress;
  int pumps = 0;
  WorkControl work{[&] { ++pumps; }, nullptr};
  ASSERT_EQ(ShredFile(path, &progress, work), ShredResult::Shredded);

  // Seven passes of one 65,535-byte block (9,362 = 65,535 div 7) and one 34,465-byte
  // block (4,923).
  std::vector<long long> expected{0};
  long long pos = 0;
  for (int pass = 0; pass < 7; ++pass) {
    expected.push_back(pos += 9362);
    expected.push_back(pos += 4923);
  }
  expected.push_back(0);
  EXPECT_EQ(progress.positions, expected);
  EXPECT_EQ(progress.maxes, (std::vector<long long>{100000, 0}));
  EXPECT_EQ(progress.Position(), 0);
  EXPECT_GE(pumps, 15);  // at the start and after every block
  EXPECT_FALSE(test::Exists(path));
}

TEST(Shred, OverwriteLeavesRandomBytesWrittenInBlocksOf65535) {
  TempDir dir;
  const std::wstring path = dir / L"content.bin";
  const std::string original(100000, '\xFF');
  test::WriteFile(path, original);
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);

  ASSERT_TRUE(OverwriteFile(path));
  EXPECT_EQ(Attributes(path) & FILE_ATTRIBUTE_READONLY, 0u);
  const std::string after = test::ReadFile(path);
  ASSERT_EQ(after.size(), original.size());  // neither truncated nor grown

  // The last pass writes random bytes 0..254: no 0xFF survives from the old content or
  // from the 0xFF passes, and the bytes are not one repeated value.
  EXPECT_EQ(after.find('\xFF'), std::string::npos);
  std::set<char> distinct(after.begin(), after.end());
  EXPECT_GT(distinct.size(), 200u);
  // Every block starts at the start of the buffer: the second block repeats the first.
  EXPECT_EQ(after.substr(65535), after.substr(0, 100000 - 65535));

  // A second file gets fresh random bytes.
  const std::wstring second = dir / L"second.bin";
  test::WriteFile(second, original);
  ASSERT_TRUE(OverwriteFile(second));
  EXPECT_NE(test::ReadFile(second), after);
}
