// The file splitter without a window, as the split and combine pages run it.
//   split_bench split <file> <first volume> <volume bytes>
//   split_bench combine <first volume> <output>
// Prints the seconds of the operation; exit code 1 when it failed.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "backup/splitter.h"

int wmain(int argc, wchar_t** argv) {
  const std::wstring op = argc > 1 ? argv[1] : L"";
  if (!((op == L"split" && argc == 5) || (op == L"combine" && argc == 4))) {
    std::fwprintf(stderr, L"usage: split_bench split <file> <first volume> <bytes> | combine <first volume> <output>\n");
    return 2;
  }
  vtl::TFileSplitter s;
  if (op == L"split") {
    s.SetFileName(argv[2]);
    s.SetSplitFileName(argv[3]);
    s.Size = s.BufferSize = std::stoll(argv[4]);
  } else {
    s.SetFileName(argv[3]);
    s.SetSplitFileName(argv[2]);
  }
  const auto t0 = std::chrono::steady_clock::now();
  const vtl::SplitResult r = op == L"split" ? s.Split() : s.Combine();
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%s %.3f s%s\n", op == L"split" ? "split" : "combine", secs, r ? "" : " FAILED");
  return r ? 0 : 1;
}
