// The least a folder walk can cost on this platform: a bare recursive FindFirstFileExW
// (Basic information, large fetch, no matching, no events, no pump) that counts the files
// and sums their sizes and never enters a reparse folder. The scan benchmark sets our
// scan against it.
//   floor_walk <folder> [--threads N]
// With --threads the folders directly below <folder> are shared out to N threads, each
// walking whole top-level folders, which tells whether a walker thread pays.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Totals {
  std::uint64_t files = 0, folders = 0, bytes = 0;
};

bool IsDot(const wchar_t* n) { return n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0)); }

// path: "\\?\" form with a trailing backslash.
void WalkTree(const std::wstring& root, Totals& t) {
  std::vector<std::wstring> stack{root};
  WIN32_FIND_DATAW fd;
  while (!stack.empty()) {
    std::wstring dir = std::move(stack.back());
    stack.pop_back();
    HANDLE h = ::FindFirstFileExW((dir + L'*').c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                  nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) continue;
    ++t.folders;
    do {
      if (IsDot(fd.cFileName)) continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
          stack.push_back(dir + fd.cFileName + L'\\');
        continue;
      }
      ++t.files;
      t.bytes += (static_cast<std::uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
  }
}

// The folders right below root (and the files there, counted into t).
std::vector<std::wstring> TopFolders(const std::wstring& root, Totals& t) {
  std::vector<std::wstring> out;
  WIN32_FIND_DATAW fd;
  HANDLE h = ::FindFirstFileExW((root + L'*').c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return out;
  ++t.folders;
  do {
    if (IsDot(fd.cFileName)) continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) out.push_back(root + fd.cFileName + L'\\');
      continue;
    }
    ++t.files;
    t.bytes += (static_cast<std::uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
  } while (::FindNextFileW(h, &fd));
  ::FindClose(h);
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring folder;
  unsigned threads = 0;
  for (int i = 1; i < argc; ++i) {
    const std::wstring a = argv[i];
    if (a == L"--threads" && i + 1 < argc) threads = static_cast<unsigned>(_wtoi(argv[++i]));
    else folder = a;
  }
  wchar_t full[MAX_PATH];
  const DWORD n = folder.empty() ? 0 : ::GetFullPathNameW(folder.c_str(), MAX_PATH, full, nullptr);
  if (n == 0 || n >= MAX_PATH || ::GetFileAttributesW(full) == INVALID_FILE_ATTRIBUTES) {
    std::fwprintf(stderr, L"usage: floor_walk <existing folder> [--threads N]\n");
    return 2;
  }
  std::wstring root = L"\\\\?\\" + std::wstring(full);
  if (root.back() != L'\\') root += L'\\';

  LARGE_INTEGER freq, t0, t1;
  ::QueryPerformanceFrequency(&freq);
  ::QueryPerformanceCounter(&t0);
  Totals total;
  if (threads == 0) {
    WalkTree(root, total);
  } else {
    const auto tops = TopFolders(root, total);
    std::atomic<std::size_t> next{0};
    std::vector<Totals> each(threads);
    std::vector<std::thread> pool;
    for (unsigned k = 0; k < threads; ++k)
      pool.emplace_back([&, k] {
        for (std::size_t i; (i = next.fetch_add(1)) < tops.size();) WalkTree(tops[i], each[k]);
      });
    for (auto& th : pool) th.join();
    for (const auto& e : each) {
      total.files += e.files;
      total.folders += e.folders;
      total.bytes += e.bytes;
    }
  }
  ::QueryPerformanceCounter(&t1);
  const double seconds = static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(freq.QuadPart);
  std::printf("files %llu\nfolders %llu\nbytes %llu\nthreads %u\nseconds %.3f\n",
              static_cast<unsigned long long>(total.files), static_cast<unsigned long long>(total.folders),
              static_cast<unsigned long long>(total.bytes), threads, seconds);
  return 0;
}
