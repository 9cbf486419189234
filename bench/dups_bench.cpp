// The "Same content" duplicate finder over one folder, without a window: the walker, the
// duplicate scan's rules and the finder, exactly as the duplicates page runs them.
//   dups_bench <folder> <sets file> [--no-pump] [--look-threads N] [--order <file>]
// Writes the duplicate sets to the sets file (UTF-8, one line per set: the full paths of
// its files sorted and separated by a tab; the lines sorted), with --order also the groups
// as the finder gives them (its first file, then the others, in its order; to compare the
// group list of two builds), and prints the files seen,
// the sets, the files in them, the seconds of the walk, of the verification and in all
// (with the processor seconds of this process beside each part). --look-threads sets how
// many threads take the first look at the candidates.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cleanup/duplicates.h"
#include "cleanup/modes.h"
#include "cleanup/scan.h"
#include "frame/shellutil.h"

namespace {

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

double Seconds(const LARGE_INTEGER& a, const LARGE_INTEGER& b, const LARGE_INTEGER& freq) {
  return static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(freq.QuadPart);
}

// Processor seconds of this process so far (all its threads, user and system).
double CpuSeconds() {
  FILETIME created, exited, kernel, user;
  ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto v = [](const FILETIME& f) {
    return static_cast<double>((static_cast<std::uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e7;
  };
  return v(kernel) + v(user);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  bool pump = true;
  unsigned lookThreads = 0;  // the finder's own choice
  std::wstring orderFile;
  std::vector<std::wstring> args;
  for (int i = 1; i < argc; ++i) {
    const std::wstring a = argv[i];
    if (a == L"--no-pump") pump = false;
    else if (a == L"--look-threads" && i + 1 < argc) lookThreads = static_cast<unsigned>(_wtoi(argv[++i]));
    else if (a == L"--order" && i + 1 < argc) orderFile = argv[++i];
    else args.push_back(a);
  }
  if (args.size() != 2 || ::GetFileAttributesW(args[0].c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::fwprintf(stderr, L"usage: dups_bench <existing folder> <sets file> [--no-pump] [--look-threads N] "
                          L"[--order <file>]\n");
    return 2;
  }
  const std::wstring folder = args[0], setsFile = args[1];

  vtl::ScanSettings settings;
  settings.mode = vtl::mdDuplicateFiles;
  settings.protectedFolders = {vtl::GetWindowsFolder()};
  vtl::FileScanner scanner(settings);
  vtl::TTreeSearchEngine walker;
  vtl::DuplicateFinder finder(vtl::DuplicateMode::SameContent);
  if (lookThreads) finder.SetLookThreads(lookThreads);

  bool stop = false;
  // Paced as the scan page paces its pump; each call that passes costs a PeekMessage.
  vtl::WorkControl work{vtl::PacedPump([] {
                          MSG msg;
                          while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
                        }),
                        &stop};
  if (!pump) work.pump = nullptr;

  LARGE_INTEGER freq, t0, t1, t2;
  ::QueryPerformanceFrequency(&freq);
  const double c0 = CpuSeconds();
  ::QueryPerformanceCounter(&t0);
  vtl::RunFileScan({{folder, true, false}}, scanner, walker,
                   [&](vtl::TFile&& f) { finder.MatchDuplicate(std::move(f)); }, work);
  ::QueryPerformanceCounter(&t1);
  const double c1 = CpuSeconds();
  const auto groups = finder.Complete(work);
  ::QueryPerformanceCounter(&t2);
  const double c2 = CpuSeconds();

  std::vector<std::string> lines, ordered;
  std::uint64_t inSets = 0;
  for (const auto& g : groups) {
    std::vector<std::string> paths{Utf8(g->Path + g->Name)};
    for (const auto& m : g->Duplicates) paths.push_back(Utf8(m.Path + m.Name));
    std::string asGiven;
    for (const auto& p : paths) asGiven += p + '\t';
    ordered.push_back(std::move(asGiven));
    std::sort(paths.begin(), paths.end());
    inSets += paths.size();
    std::string line;
    for (size_t i = 0; i < paths.size(); ++i) {
      if (i) line += '\t';
      line += paths[i];
    }
    lines.push_back(std::move(line));
  }
  std::sort(lines.begin(), lines.end());
  FILE* out = _wfopen(setsFile.c_str(), L"wb");
  if (!out) {
    std::fwprintf(stderr, L"cannot write %ls\n", setsFile.c_str());
    return 1;
  }
  for (const auto& l : lines) std::fprintf(out, "%s\n", l.c_str());
  std::fclose(out);
  if (!orderFile.empty()) {
    FILE* o = _wfopen(orderFile.c_str(), L"wb");
    if (!o) {
      std::fwprintf(stderr, L"cannot write %ls\n", orderFile.c_str());
      return 1;
    }
    for (const auto& l : ordered) std::fprintf(o, "%s\n", l.c_str());
    std::fclose(o);
  }

  std::printf("files %llu\nsets %llu\nfiles_in_sets %llu\nwalk_seconds %.3f (cpu %.3f)\n"
              "verify_seconds %.3f (cpu %.3f)\nseconds %.3f\n",
              static_cast<unsigned long long>(walker.FilesReported()),
              static_cast<unsigned long long>(groups.size()), static_cast<unsigned long long>(inSets),
              Seconds(t0, t1, freq), c1 - c0, Seconds(t1, t2, freq), c2 - c1, Seconds(t0, t2, freq));
  return 0;
}
