// The file splitter: the volume format to the byte, read back by a reader written here
// from the format alone, round trips, refusals and failures that leave nothing behind.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <cstdlib>
#include <cstring>

#include "backup/splitter.h"
#include "frame/fsutil.h"
#include "frame/win/handles.h"
#include "support/fixtures.h"

namespace vtl {
namespace {

using test::Exists;
using test::RandomBytes;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The volume format, written down once, independently of the splitter:
//   volume 1 = "TFileSplitter by Mirtokalunde" + '\0' + uint16 LE count, then data;
//   the next volume's name is the previous name with its extension replaced by "." and
//   the volume's 1-based successor index in at least three digits.
struct ReadBack {
  std::string signature;  // the first 30 bytes of volume 1
  unsigned count = 0;
  std::vector<std::wstring> names;
  std::vector<size_t> sizes;
  std::string data;
};

std::wstring IndependentNextName(const std::wstring& name, unsigned k) {
  const size_t dot = name.rfind(L'.');
  wchar_t digits[16];
  swprintf(digits, 16, L"%03u", k);
  return name.substr(0, dot) + L"." + digits;
}

ReadBack ReadVolumes(const std::wstring& first) {
  ReadBack out;
  std::wstring name = first;
  for (unsigned k = 1; Exists(name); name = IndependentNextName(name, k++)) {
    std::string bytes = ReadFile(name);
    out.names.push_back(name);
    out.sizes.push_back(bytes.size());
    if (k == 1) {
      out.signature = bytes.substr(0, 30);
      out.count = static_cast<unsigned char>(bytes[30]) | (static_cast<unsigned char>(bytes[31]) << 8);
      bytes.erase(0, 32);
    }
    out.data += bytes;
  }
  return out;
}

const std::string kSignature("TFileSplitter by Mirtokalunde\0", 30);

TFileSplitter MakeSplitter(const std::wstring& file, const std::wstring& first, long long size) {
  TFileSplitter s;
  s.SetFileName(file);
  s.SetSplitFileName(first);
  s.Size = s.BufferSize = size;
  return s;
}

TEST(Splitter, ThreeMillionBytesInDefaultVolumesToTheByte) {
  TempDir dir;
  const std::string source = RandomBytes(3000000, 7);
  WriteFile(dir / L"name.dat", source);
  TFileSplitter s = MakeSplitter(dir / L"name.dat", dir / L"name.spl", 1457664);
  std::vector<uint16_t> disks;
  int progressCalls = 0;
  s.OnNeedDisk = [&](uint16_t id, uint16_t count, bool&) {
    disks.push_back(id);
    EXPECT_EQ(count, 3);
  };
  s.OnProgress = [&](uint16_t p) {
    ++progressCalls;
    EXPECT_LE(p, 100);
  };
  ASSERT_TRUE(s.Split());

  const ReadBack r = ReadVolumes(dir / L"name.spl");
  EXPECT_EQ(r.signature, kSignature);
  EXPECT_EQ(r.count, 3u);
  EXPECT_EQ(r.names, (std::vector<std::wstring>{dir / L"name.spl", dir / L"name.001", dir / L"name.002"}));
  EXPECT_EQ(r.sizes, (std::vector<size_t>{1457664, 1457664, 84704}));
  EXPECT_TRUE(r.data == source);
  EXPECT_EQ(disks, (std::vector<uint16_t>{1, 2, 3}));
  EXPECT_GT(progressCalls, 0);

  TFileSplitter c = MakeSplitter(dir / L"back.dat", dir / L"name.spl", 1457664);
  ASSERT_TRUE(c.Combine());
  EXPECT_TRUE(ReadFile(dir / L"back.dat") == source);
}

TEST(Splitter, OneVolumeAndEmptyFilesRoundTrip) {
  struct Case {
    size_t bytes;
    std::vector<size_t> volumes;
  };
  const Case cases[] = {
      {1000 - 32, {1000}},  // exactly one full volume: no empty second one
      {1000 - 31, {1000, 1}},
      {0, {32}},  // the header alone, so the empty file can be combined again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    TempDir dir;
    const std::string source = RandomBytes(c.bytes, 3);
    WriteFile(dir / L"f.bin", source);
    TFileSplitter s = MakeSplitter(dir / L"f.bin", dir / L"f.spl", 1000);
    ASSERT_TRUE(s.Split());
    const ReadBack r = ReadVolumes(dir / L"f.spl");
    EXPECT_EQ(r.sizes, c.volumes);
    EXPECT_EQ(r.count, c.volumes.size());
    TFileSplitter back = MakeSplitter(dir / L"out.bin", dir / L"f.spl", 1000);
    ASSERT_TRUE(back.Combine());
    EXPECT_TRUE(Exists(dir / L"out.bin"));
    EXPECT_TRUE(ReadFile(dir / L"out.bin") == source);
  }
}

TEST(Splitter, NamesPastNineHundredNinetyNine) {
  EXPECT_EQ(VolumeName(L"C:\\a\\report.spl", 1), L"C:\\a\\report.001");
  EXPECT_EQ(VolumeName(L"C:\\a\\report.999", 1000), L"C:\\a\\report.1000");
  EXPECT_EQ(VolumeName(L"C:\\a.b\\report", 5), L"C:\\a.b\\report.005");
  EXPECT_EQ(FirstVolumeName(L"D:\\out", L"C:\\x\\a.txt.old.txt"), L"D:\\out\\a.spl");
  EXPECT_EQ(FirstVolumeName(L"D:\\out\\", L"C:\\x.y\\noext"), L"D:\\out\\noext.spl");

  // 1002 volumes of 33 bytes (one data byte in the first).
  TempDir dir;
  const std::string source = RandomBytes(1 + 1001 * 33, 11);
  WriteFile(dir / L"many.bin", source);
  TFileSplitter s = MakeSplitter(dir / L"many.bin", dir / L"many.spl", 33);
  ASSERT_TRUE(s.Split());
  EXPECT_TRUE(Exists(dir / L"many.999"));
  EXPECT_TRUE(Exists(dir / L"many.1000"));
  EXPECT_FALSE(Exists(dir / L"many.1002"));
  EXPECT_EQ(ReadFile(dir / L"many.1001"), source.substr(1 + 1000 * 33));
  const ReadBack r = ReadVolumes(dir / L"many.spl");
  EXPECT_EQ(r.count, 1002u);
  EXPECT_EQ(r.names.size(), 1002u);
  TFileSplitter back = MakeSplitter(dir / L"out.bin", dir / L"many.spl", 33);
  ASSERT_TRUE(back.Combine());
  EXPECT_TRUE(ReadFile(dir / L"out.bin") == source);
}

TEST(Splitter, VariableSizesSetEachLaterVolume) {
  TempDir dir;
  const std::string source = RandomBytes(400000, 5);
  WriteFile(dir / L"v.bin", source);
  TFileSplitter s = MakeSplitter(dir / L"v.bin", dir / L"v.spl", 150000);
  // Before volume 1 the entry only sets its copy step; later ones set the volume's size,
  // capped at Size.
  const long long entries[] = {1000, 100000, 999999, 50000};
  s.OnNeedDisk = [&](uint16_t id, uint16_t, bool&) {
    ASSERT_LE(id, 4);
    ASSERT_TRUE(s.VolumeSizeAllowed(id, entries[id - 1]));
    s.BufferSize = entries[id - 1];
  };
  ASSERT_TRUE(s.Split());
  const ReadBack r = ReadVolumes(dir / L"v.spl");
  EXPECT_EQ(r.sizes, (std::vector<size_t>{150000, 100000, 150000, 400000 - 149968 - 100000 - 150000}));
  EXPECT_EQ(r.count, 3u);  // counted from Size; more volumes than counted is fine
  EXPECT_TRUE(r.data == source);
  TFileSplitter back = MakeSplitter(dir / L"out.bin", dir / L"v.spl", 150000);
  ASSERT_TRUE(back.Combine());
  EXPECT_TRUE(ReadFile(dir / L"out.bin") == source);
}

TEST(Splitter, RefusedSizesWriteNothing) {
  TempDir dir;
  WriteFile(dir / L"r.bin", RandomBytes(3000000, 1));
  struct Case {
    long long size, reduce;
    SplitError expected;
  };
  const Case cases[] = {
      {32, 0, SplitError::SizeRefused},
      {0, 0, SplitError::SizeRefused},
      {-5, 0, SplitError::SizeRefused},
      {33, 0, SplitError::TooManyVolumes},  // 90,910 volumes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    TFileSplitter s = MakeSplitter(dir / L"r.bin", dir / L"r.spl", c.size);
    EXPECT_EQ(s.Split().error, c.expected);
    EXPECT_FALSE(Exists(dir / L"r.spl"));
  }
  // A reduction that leaves the first volume no data is not taken.
  TFileSplitter s = MakeSplitter(dir / L"r.bin", dir / L"r.spl", 100);
  s.SetReduceFirstSizeBy(68);
  EXPECT_EQ(s.ReduceFirstSizeBy(), 0);
  s.SetReduceFirstSizeBy(67);
  EXPECT_EQ(s.ReduceFirstSizeBy(), 67);
  EXPECT_FALSE(s.VolumeSizeAllowed(1, 32));
  EXPECT_TRUE(s.VolumeSizeAllowed(2, 1));
  EXPECT_FALSE(s.VolumeSizeAllowed(2, 0));
}

// A combine that fails leaves no partial output, and a file that already had the output's
// name (which the user agreed to replace) is exactly as it was.
TEST(Splitter, AFailedCombineKeepsTheFileItWasToReplace) {
  TempDir dir;
  const std::string data = RandomBytes(5000, 9);
  WriteFile(dir / L"m.bin", data);
  TFileSplitter s = MakeSplitter(dir / L"m.bin", dir / L"m.spl", 1000);
  ASSERT_TRUE(s.Split());
  auto leftovers = [&] {
    std::vector<std::wstring> names;
    ListFolderFiles(dir.path(), L"out.bin*", names);
    return names;
  };
  for (const wchar_t* missing : {L"m.001", L"m.002", L"m.005"}) {
    const std::wstring moved = dir / (std::wstring(missing) + L".away");
    ASSERT_TRUE(::MoveFileW((dir / missing).c_str(), moved.c_str()));
    WriteFile(dir / L"out.bin", "older content");
    TFileSplitter c = MakeSplitter(dir / L"out.bin", dir / L"m.spl", 1000);
    const SplitResult r = c.Combine();
    EXPECT_EQ(r.error, SplitError::MissingVolume) << missing;
    EXPECT_EQ(r.path, dir / missing);
    EXPECT_EQ(ReadFile(dir / L"out.bin"), "older content") << missing;
    EXPECT_EQ(leftovers(), std::vector<std::wstring>{L"out.bin"}) << missing;
    ASSERT_TRUE(::MoveFileW(moved.c_str(), (dir / missing).c_str()));
  }
  // A volume that cannot be read half-way through fails the same way.
  win::FileHandle hold(::CreateFileW((dir / L"m.003").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(hold);
  TFileSplitter c = MakeSplitter(dir / L"out.bin", dir / L"m.spl", 1000);
  EXPECT_EQ(c.Combine().error, SplitError::ReadFailed);
  hold.reset();
  EXPECT_EQ(ReadFile(dir / L"out.bin"), "older content");
  EXPECT_EQ(leftovers(), std::vector<std::wstring>{L"out.bin"});
  // Complete, it replaces the file.
  ASSERT_TRUE(c.Combine());
  EXPECT_EQ(ReadFile(dir / L"out.bin"), data);
  EXPECT_EQ(leftovers(), std::vector<std::wstring>{L"out.bin"});
}

TEST(Splitter, FailuresNeverTouchTheInput) {
  TempDir dir;
  const std::string source = RandomBytes(3000, 2);
  // The source has a volume name: splitting it beside itself would replace it.
  WriteFile(dir / L"x.001", source);
  TFileSplitter s = MakeSplitter(dir / L"x.001", dir / L"x.spl", 1000);
  EXPECT_EQ(s.Split().error, SplitError::OverlapsInput);
  EXPECT_EQ(ReadFile(dir / L"x.001"), source);
  EXPECT_FALSE(Exists(dir / L"x.spl"));

  // Existing volumes: asked once; No writes nothing, Yes replaces them all.
  WriteFile(dir / L"y.bin", source);
  WriteFile(dir / L"y.spl", "old");
  WriteFile(dir / L"y.002", "old");
  TFileSplitter t = MakeSplitter(dir / L"y.bin", dir / L"y.spl", 1000);
  int asked = 0;
  t.OnConfirmOverwrite = [&] { return ++asked > 1; };
  EXPECT_EQ(t.Split().error, SplitError::OverwriteRefused);
  EXPECT_EQ(ReadFile(dir / L"y.spl"), "old");
  EXPECT_FALSE(Exists(dir / L"y.001"));
  asked = 1;
  EXPECT_TRUE(t.Split());
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(ReadVolumes(dir / L"y.spl").data == source);

  // A volume that cannot be created part-way: what was written goes, the source stays.
  test::MakeDirs(dir / L"z.002");  // a folder where volume 3 should go
  WriteFile(dir / L"z.bin", source);
  TFileSplitter u = MakeSplitter(dir / L"z.bin", dir / L"z.spl", 1000);
  const SplitResult r = u.Split();
  EXPECT_EQ(r.error, SplitError::WriteFailed);
  EXPECT_FALSE(Exists(dir / L"z.spl"));
  EXPECT_FALSE(Exists(dir / L"z.001"));
  EXPECT_EQ(ReadFile(dir / L"z.bin"), source);

  // Input missing, first volume not a split file.
  TFileSplitter v = MakeSplitter(dir / L"none.bin", dir / L"none.spl", 1000);
  EXPECT_EQ(v.Split().error, SplitError::InputMissing);
  EXPECT_EQ(v.Combine().error, SplitError::InputMissing);
  WriteFile(dir / L"fake.spl", std::string(100, 'x'));
  TFileSplitter w = MakeSplitter(dir / L"fake.out", dir / L"fake.spl", 1000);
  EXPECT_EQ(w.Combine().error, SplitError::NotASplitFile);
  EXPECT_FALSE(Exists(dir / L"fake.out"));
}

TEST(Splitter, FileNameSetsTheFirstVolumeUntilItIsGiven) {
  TFileSplitter s;
  s.SetFileName(L"C:\\a\\big.iso");
  EXPECT_EQ(s.SplitFileName(), L"C:\\a\\big.SPL");
  s.SetSplitFileName(L"D:\\v.spl");
  s.SetFileName(L"C:\\a\\other.iso");
  EXPECT_EQ(s.SplitFileName(), L"D:\\v.spl");
}

// 4.5 GiB (a sparse file with marks around the 4 GiB line) in 1 GiB volumes and back.
// VTL_SPLIT_LARGE=0 skips it.
TEST(Splitter, LargerThanFourGiBRoundTrip) {
  if (const char* e = std::getenv("VTL_SPLIT_LARGE"); e && std::strcmp(e, "0") == 0) GTEST_SKIP();
  TempDir dir;
  const long long total = 4608LL << 20;
  const std::wstring big = dir / L"big.bin";
  const std::pair<long long, std::string> marks[] = {
      {0, "start"}, {(4LL << 30) - 3, "across4G"}, {(1LL << 30) - 34, "edge1"}, {total - 3, "end"}};
  {
    HANDLE h = ::CreateFileW(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD got = 0;
    ::DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &got, nullptr);
    for (const auto& [at, text] : marks) {
      LARGE_INTEGER pos{};
      pos.QuadPart = at;
      ::SetFilePointerEx(h, pos, nullptr, FILE_BEGIN);
      DWORD done = 0;
      ::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
    }
    LARGE_INTEGER end{};
    end.QuadPart = total;
    ::SetFilePointerEx(h, end, nullptr, FILE_BEGIN);
    ::SetEndOfFile(h);
    ::CloseHandle(h);
  }
  auto readAt = [](const std::wstring& path, long long at, size_t n) {
    std::string out(n, '\0');
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER pos{};
    pos.QuadPart = at;
    ::SetFilePointerEx(h, pos, nullptr, FILE_BEGIN);
    DWORD got = 0;
    ::ReadFile(h, out.data(), static_cast<DWORD>(n), &got, nullptr);
    ::CloseHandle(h);
    out.resize(got);
    return out;
  };
  auto sizeOf = [](const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA a{};
    ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &a);
    return (static_cast<long long>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
  };

  TFileSplitter s = MakeSplitter(big, dir / L"big.spl", 1LL << 30);
  ASSERT_TRUE(s.Split());
  ::DeleteFileW(big.c_str());
  EXPECT_EQ(readAt(dir / L"big.spl", 30, 2), std::string("\x05\x00", 2));
  for (const wchar_t* n : {L"big.spl", L"big.001", L"big.002", L"big.003"}) EXPECT_EQ(sizeOf(dir / n), 1LL << 30);
  EXPECT_EQ(sizeOf(dir / L"big.004"), total + 32 - 4 * (1LL << 30));
  // "across4G" starts 3 bytes before 4 GiB of data: in volume 4 at 32 bytes past its end.
  EXPECT_EQ(readAt(dir / L"big.004", 32 - 3, 8), "across4G");

  TFileSplitter c = MakeSplitter(dir / L"back.bin", dir / L"big.spl", 1LL << 30);
  ASSERT_TRUE(c.Combine());
  for (const wchar_t* n : {L"big.spl", L"big.001", L"big.002", L"big.003", L"big.004"}) ::DeleteFileW((dir / n).c_str());
  EXPECT_EQ(sizeOf(dir / L"back.bin"), total);
  for (const auto& [at, text] : marks) EXPECT_EQ(readAt(dir / L"back.bin", at, text.size()), text);
}

}  // namespace
}  // namespace vtl
