// The junk scan over one folder, without a window: the walker, the matcher with the
// built-in junk patterns and the safety classes, exactly as the scan page runs them.
//   scan_bench <folder> [--no-large-fetch] [--unpaced] [--workers N]
// --unpaced asks the message queue at every pump call of the walker (per folder and per
// batch of files), as the scan did before its pump was paced. --workers sets the walker's
// listing threads (the scan page's own choice when not given).
// Prints the files seen, the junk files kept, the seconds of the scan and files per second.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cleanup/modes.h"
#include "cleanup/scan.h"
#include "frame/junkpatterns.h"
#include "frame/shellutil.h"

int wmain(int argc, wchar_t** argv) {
  std::wstring folder;
  bool largeFetch = true, paced = true;
  int workers = -1;
  for (int i = 1; i < argc; ++i) {
    const std::wstring a = argv[i];
    if (a == L"--no-large-fetch") largeFetch = false;
    else if (a == L"--workers" && i + 1 < argc) workers = _wtoi(argv[++i]);
    else if (a == L"--unpaced") paced = false;
    else folder = a;
  }
  if (folder.empty() || ::GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::fwprintf(stderr, L"usage: scan_bench <existing folder> [--no-large-fetch] [--unpaced]\n");
    return 2;
  }

  vtl::ScanSettings settings;
  settings.mode = vtl::mdJunkFiles;
  for (const auto& p : vtl::DefaultJunkPatterns()) settings.junkPatterns.emplace_back(p.Extension);
  settings.protectedFolders = {vtl::GetWindowsFolder()};
  vtl::FileScanner scanner(settings);
  vtl::TTreeSearchEngine walker;
  walker.LargeFetch = largeFetch;
  walker.Workers = workers >= 0 ? static_cast<unsigned>(workers) : vtl::TTreeSearchEngine::SuggestedWorkers();

  std::uint64_t matches = 0, bytes = 0;
  std::wstring current;
  bool stop = false;
  const auto peek = [] {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
  };
  // Paced as the scan page paces its pump; each call that passes costs a PeekMessage.
  const vtl::WorkControl work{paced ? vtl::PacedPump(peek) : std::function<void()>(peek), &stop};

  LARGE_INTEGER freq, t0, t1;
  ::QueryPerformanceFrequency(&freq);
  ::QueryPerformanceCounter(&t0);
  vtl::RunFileScan({{folder, true, false}}, scanner, walker,
                   [&](vtl::TFile&& f) {
                     ++matches;
                     bytes += f.Size;
                   },
                   work, [&](const std::wstring& folder) { current = folder; });
  ::QueryPerformanceCounter(&t1);
  const double seconds = static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(freq.QuadPart);
  const auto files = walker.FilesReported();
  std::printf("workers %u\nfiles %llu\nmatches %llu\nmatched_bytes %llu\npumps %llu\nlarge_fetch %d\nseconds %.3f\nfiles_per_second %.0f\n",
              walker.Workers, static_cast<unsigned long long>(files), static_cast<unsigned long long>(matches),
              static_cast<unsigned long long>(bytes),
              static_cast<unsigned long long>(walker.PumpCalls()), largeFetch ? 1 : 0, seconds,
              seconds > 0 ? static_cast<double>(files) / seconds : 0.0);
  return 0;
}
