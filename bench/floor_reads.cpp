// The least a duplicate search by content can cost on this platform: a bare walk, then for
// every non-empty file whose size another file shares, one open, one read from its start
// (up to 128 KiB, the most our first look reads) and one close, shared out to N threads.
// No hashing, no grouping, no hard-link or link questions, no pump. The duplicates
// benchmark sets our search against it: whatever finds duplicates by their bytes must at
// least open and read every such file once.
//   floor_reads <folder> [--threads N]   (2 threads unless told)
// On purpose it uses none of our code.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

struct Entry {
  std::wstring path;
  std::uint64_t size;
};

bool IsDot(const wchar_t* n) { return n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0)); }

// root: "\\?\" form with a trailing backslash. Reparse folders are never entered.
std::vector<Entry> Walk(const std::wstring& root) {
  std::vector<Entry> out;
  std::vector<std::wstring> stack{root};
  WIN32_FIND_DATAW fd;
  while (!stack.empty()) {
    std::wstring dir = std::move(stack.back());
    stack.pop_back();
    HANDLE h = ::FindFirstFileExW((dir + L'*').c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                  nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      if (IsDot(fd.cFileName)) continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) stack.push_back(dir + fd.cFileName + L'\\');
        continue;
      }
      const std::uint64_t size = (static_cast<std::uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
      if (size > 0) out.push_back({dir + fd.cFileName, size});
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
  }
  return out;
}

double Now() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER c;
  ::QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(freq.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  unsigned threads = 2;
  std::wstring folder;
  for (int i = 1; i < argc; ++i) {
    const std::wstring a = argv[i];
    if (a == L"--threads" && i + 1 < argc) threads = std::max(1, _wtoi(argv[++i]));
    else folder = a;
  }
  wchar_t full[MAX_PATH];
  if (folder.empty() || !::GetFullPathNameW(folder.c_str(), MAX_PATH, full, nullptr)) {
    std::fwprintf(stderr, L"usage: floor_reads <folder> [--threads N]\n");
    return 2;
  }
  std::wstring root = std::wstring(L"\\\\?\\") + full;
  if (root.back() != L'\\') root += L'\\';

  const double t0 = Now();
  const std::vector<Entry> all = Walk(root);
  std::unordered_map<std::uint64_t, unsigned> sizes;
  for (const Entry& e : all) ++sizes[e.size];
  std::vector<const Entry*> shared;
  for (const Entry& e : all)
    if (sizes[e.size] > 1) shared.push_back(&e);
  const double t1 = Now();

  std::atomic<std::size_t> next{0};
  std::atomic<std::uint64_t> bytes{0}, failed{0};
  const auto work = [&] {
    std::vector<char> buf(128 * 1024);
    for (std::size_t k; (k = next.fetch_add(1)) < shared.size();) {
      HANDLE h = ::CreateFileW(shared[k]->path.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        ++failed;
        continue;
      }
      DWORD got = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(shared[k]->size, buf.size()));
      if (::ReadFile(h, buf.data(), want, &got, nullptr)) bytes += got;
      ::CloseHandle(h);
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  const double t2 = Now();

  std::printf("files %zu\nopened %zu\nfailed %llu\nbytes_read %llu\nwalk_seconds %.3f\n"
              "read_seconds %.3f\nseconds %.3f\n",
              all.size(), shared.size(), static_cast<unsigned long long>(failed.load()),
              static_cast<unsigned long long>(bytes.load()), t1 - t0, t2 - t1, t2 - t0);
  return 0;
}
