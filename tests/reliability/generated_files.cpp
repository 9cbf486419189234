/*
 * Produces files whose bytes follow from a seed and checks them later without a stored copy. A
 * ContentStream turns a GeneratedFile into its bytes: random bytes from a 64-bit Mersenne Twister,
 * a repeated sentence with random letters mixed in, or zeros with a few position-derived data
 * blocks for sparse files. WriteGenerated and CompareGenerated each run a fresh stream from
 * position 0 in 1 MiB chunks, which is why their bytes agree. PlanFiles builds a seeded folder
 * tree and file list, and RunSeed picks and prints one seed per process.
 */
#include "generated_files.h"

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "frame/fsutil.h"
#include "support/fixtures.h"

namespace vtl::test {

namespace {

// Length of each data block in a sparse file.
constexpr uint64_t kSparseBlock = 65536;

// Where the data blocks of a sparse file start: the beginning, across 4 GiB, the end.
std::vector<uint64_t> SparseBlocks(uint64_t size) {
  // Example for a size of 4 GiB + 1 MiB: blocks start at 0, at 4 GiB − 32 KiB (half below the
  // line, half above) and at 4 GiB + 960 KiB. The size must be at least one block.
  return {0, (4ull << 30) - kSparseBlock / 2, size - kSparseBlock};
}

const wchar_t* const kWords[] = {L"Data", L"Grüße", L"日本語", L"Ελληνικά", L"файл", L"naïve", L"x",
                                 L"report 2004", L"über", L"émoji 😀", L"ẞig", L"ǅz", L"a.b", L"ÅÄÖ"};

// Takes 1 to 3 words joined by a space or underscore; each choice draws from rng, so one rng state
// always gives one name.
std::wstring RandomName(std::mt19937& rng) {
  std::wstring name;
  const int parts = 1 + static_cast<int>(rng() % 3);
  for (int i = 0; i < parts; ++i) {
    if (i) name += (rng() % 2) ? L" " : L"_";
    name += kWords[rng() % std::size(kWords)];
  }
  return name;
}

// A character equal to its upper-case form becomes lower-case, any other becomes upper-case
// ("Data" becomes "dATA"). Characters without case stay as they are.
std::wstring FlipCase(std::wstring s) {
  std::wstring up = s, low = s;
  ::CharUpperBuffW(up.data(), static_cast<DWORD>(up.size()));
  ::CharLowerBuffW(low.data(), static_cast<DWORD>(low.size()));
  for (size_t i = 0; i < s.size(); ++i) s[i] = s[i] == up[i] ? low[i] : up[i];
  return s;
}

}  // namespace

// Seeding from the file's seed makes two streams of one file yield the same bytes.
ContentStream::ContentStream(const GeneratedFile& f) : f_(f), rng_(f.seed) {}

void ContentStream::Next(char* out, size_t n) {
  // Zeros the chunk, then overlays its overlap with each block, [max(start, pos), min(start +
  // block, pos + n)), with a hash of the absolute position. The bytes therefore do not depend on
  // how the file is chunked.
  if (f_.kind == FileKind::Sparse) {
    std::memset(out, 0, n);
    for (uint64_t start : SparseBlocks(f_.size)) {
      const uint64_t from = std::max(start, pos_), to = std::min(start + kSparseBlock, pos_ + n);
      for (uint64_t p = from; p < to; ++p) out[p - pos_] = static_cast<char>((p * 2654435761u) >> 13 ^ f_.seed);
    }
  } else if (f_.kind == FileKind::Text) {
    static const char kText[] = "the quick brown fox jumps over the lazy dog 0123456789\r\n";
    // Each byte takes a random character one time in seven and otherwise cycles through the
    // sentence by absolute position.
    for (size_t i = 0; i < n; ++i) out[i] = kText[(rng_() % 7 == 0) ? rng_() % (sizeof kText - 1) : (pos_ + i) % (sizeof kText - 1)];
  } else {
    // One rng draw fills 8 bytes and the tail takes one draw per byte. The output therefore
    // depends on the chunk sizes, which both callers keep equal.
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      const uint64_t v = rng_();
      std::memcpy(out + i, &v, 8);
    }
    for (; i < n; ++i) out[i] = static_cast<char>(rng_());
  }
  pos_ += n;
}

bool WriteGenerated(const GeneratedFile& f) {
  const std::wstring path = LongPath(f.path);
  // The parent folders are made first because CREATE_ALWAYS does not create folders.
  MakeDirs(path.substr(0, path.find_last_of(L'\\')));
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  ContentStream s(f);
  std::unique_ptr<char[]> buf(new char[1 << 20]);
  if (f.kind == FileKind::Sparse) {
    DWORD got = 0;
    ::DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &got, nullptr);  // a hint only
    // Only the blocks are written, each at its offset. Bytes never written read as zero, which
    // matches the zeros that Next returns there.
    for (uint64_t start : SparseBlocks(f.size)) {
      std::unique_ptr<char[]> data(new char[kSparseBlock]);
      // The stream is sequential; the bytes of a block depend on the position only.
      for (uint64_t p = 0; p < kSparseBlock; ++p)
        data[p] = static_cast<char>(((start + p) * 2654435761u) >> 13 ^ f.seed);
      LARGE_INTEGER at;
      at.QuadPart = static_cast<LONGLONG>(start);
      DWORD done = 0;
      // Once ok is false the && stops any further seek or write.
      ok = ok && ::SetFilePointerEx(h, at, nullptr, FILE_BEGIN) &&
           ::WriteFile(h, data.get(), static_cast<DWORD>(kSparseBlock), &done, nullptr) && done == kSparseBlock;
    }
  } else {
    for (uint64_t left = f.size; ok && left > 0;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, 1 << 20));
      s.Next(buf.get(), n);
      DWORD done = 0;
      ok = ::WriteFile(h, buf.get(), static_cast<DWORD>(n), &done, nullptr) && done == n;
      left -= n;
    }
  }
  // CloseHandle comes first so the handle is closed even after a failure.
  ok = ::CloseHandle(h) && ok;
  return ok;
}

std::string CompareGenerated(const GeneratedFile& f, const std::wstring& path) {
  HANDLE h = ::CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "cannot open (error " + std::to_string(::GetLastError()) + ")";
  LARGE_INTEGER size{};
  ::GetFileSizeEx(h, &size);
  std::string why;
  // A size mismatch is reported without reading the contents. Otherwise the first differing MiB is
  // named by its offset.
  if (static_cast<uint64_t>(size.QuadPart) != f.size) {
    why = "size " + std::to_string(size.QuadPart) + " instead of " + std::to_string(f.size);
  } else {
    ContentStream s(f);
    std::unique_ptr<char[]> want(new char[1 << 20]), got(new char[1 << 20]);
    for (uint64_t pos = 0; pos < f.size && why.empty();) {
      const DWORD n = static_cast<DWORD>(std::min<uint64_t>(f.size - pos, 1 << 20));
      DWORD done = 0;
      if (!::ReadFile(h, got.get(), n, &done, nullptr) || done != n) {
        why = "read failed at " + std::to_string(pos);
        break;
      }
      s.Next(want.get(), n);
      if (std::memcmp(want.get(), got.get(), n) != 0) why = "bytes differ in the MiB at " + std::to_string(pos);
      pos += n;
    }
  }
  ::CloseHandle(h);
  return why;
}

std::vector<GeneratedFile> PlanFiles(const std::wstring& root, uint32_t seed, size_t count, size_t sparse) {
  std::mt19937 rng(seed);
  std::vector<std::wstring> folders{root};
  // Each new folder hangs under a random earlier one, so the folders form a tree.
  for (int i = 0; i < 12; ++i) folders.push_back(folders[rng() % folders.size()] + L"\\" + RandomName(rng));
  // A chain of folders that takes the paths below it past MAX_PATH.
  std::wstring deep = root;
  while (deep.size() < 280) deep += L"\\" + RandomName(rng) + L" long folder name";
  folders.push_back(deep);

  std::vector<GeneratedFile> files;
  std::vector<std::wstring> taken;  // lower-cased paths: one name per folder, whatever its case
  auto free = [&](const std::wstring& p) {
    std::wstring low = p;
    ::CharLowerBuffW(low.data(), static_cast<DWORD>(low.size()));
    if (std::find(taken.begin(), taken.end(), low) != taken.end()) return false;
    taken.push_back(low);
    return true;
  };
  // A rejected name is drawn again. Because i still advances, every file's seed and "case i"
  // folder stay distinct.
  for (size_t i = 0; files.size() < count; ++i) {
    GeneratedFile f;
    const std::wstring folder = folders[rng() % folders.size()];
    std::wstring name = RandomName(rng) + L"." + (rng() % 2 ? L"txt" : L"bin");
    // Indexes 1, 10, 19 and so on reuse an earlier name with its case flipped.
    if (i % 9 == 1 && !files.empty()) {
      // The name of an earlier file in another case, in a folder of its own.
      const std::wstring& earlier = files[rng() % files.size()].path;
      name = FlipCase(earlier.substr(earlier.find_last_of(L'\\') + 1));
      f.path = folder + L"\\case " + std::to_wstring(i) + L"\\" + name;
    } else {
      f.path = folder + L"\\" + name;
    }
    if (!free(f.path)) continue;
    const unsigned r = rng() % 10;
    // About 30% of files are under 100 bytes, 50% under 64 KiB and 20% under 3 MiB.
    f.size = r < 3 ? rng() % 100 : r < 8 ? rng() % 65536 : rng() % (3u << 20);
    f.kind = (rng() % 3 == 0) ? FileKind::Text : FileKind::Random;
    // The run seed fills the high 32 bits and the index the low 32 bits.
    f.seed = (static_cast<uint64_t>(seed) << 32) | i;
    files.push_back(f);
  }
  for (size_t i = 0; i < sparse; ++i) {
    GeneratedFile f;
    f.path = folders[rng() % folders.size()] + L"\\sparse " + std::to_wstring(i) + L".img";
    // Sizes run from 4 GiB + 1 up to just under 4 GiB + 64 MiB.
    f.size = (4ull << 30) + 1 + rng() % (64u << 20);
    f.kind = FileKind::Sparse;
    f.seed = seed + i;
    files.push_back(f);
  }
  return files;
}

uint32_t RunSeed() {
  // A static initialized once, so the seed is printed once and every call returns the same value.
  static const uint32_t seed = [] {
    wchar_t buf[32] = {};
    uint32_t s = ::GetEnvironmentVariableW(L"VTL_ROUNDTRIP_SEED", buf, 32) ? static_cast<uint32_t>(std::wcstoul(buf, nullptr, 10))
                                                                          : static_cast<uint32_t>(::GetTickCount64() ^ ::GetCurrentProcessId());
    std::printf("round-trip seed %u (VTL_ROUNDTRIP_SEED=%u replays this run)\n", s, s);
    std::fflush(stdout);
    return s;
  }();
  return seed;
}

}  // namespace vtl::test
