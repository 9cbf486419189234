// The "Same content" duplicate finder over one folder, without a window: the walker, the
// duplicate scan's rules and the finder, exactly as the duplicates page runs them.
//   dups_bench <folder> <sets file> [--no-pump]
// Writes the duplicate sets to the sets file (UTF-8, one line per set: the full paths of
// its files sorted and separated by a tab; the lines sorted) and prints the files seen,
// the sets, the files in them, the seconds of the walk, of the verification and in all.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cleanup/duplicates.h"
#include "cleanup/scan.h"
#include "frame/navigation.h"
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool pump = !(argc == 4 && std::wstring(argv[3]) == L"--no-pump");
  if ((argc != 3 && pump) || ::GetFileAttributesW(argv[1]) == INVALID_FILE_ATTRIBUTES) {
    std::fwprintf(stderr, L"usage: dups_bench <existing folder> <sets file> [--no-pump]\n");
    return 2;
  }
  const std::wstring folder = argv[1], setsFile = argv[2];

  vtl::ScanSettings settings;
  settings.mode = vtl::mdDuplicateFiles;
  settings.protectedFolders = {vtl::GetWindowsFolder()};
  vtl::FileScanner scanner(settings);
  vtl::TTreeSearchEngine walker;
  vtl::DuplicateFinder finder(vtl::DuplicateMode::SameContent);

  bool stop = false;
  // A window's pump costs a PeekMessage; so does this one.
  vtl::WorkControl work{[] {
                          MSG msg;
                          while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
                        },
                        &stop};
  if (!pump) work.pump = nullptr;

  LARGE_INTEGER freq, t0, t1, t2;
  ::QueryPerformanceFrequency(&freq);
  ::QueryPerformanceCounter(&t0);
  vtl::RunFileScan({{folder, true, false}}, scanner, walker,
                   [&](vtl::TFile&& f) { finder.MatchDuplicate(std::move(f)); }, work);
  ::QueryPerformanceCounter(&t1);
  const auto groups = finder.Complete(work);
  ::QueryPerformanceCounter(&t2);

  std::vector<std::string> lines;
  std::uint64_t inSets = 0;
  for (const auto& g : groups) {
    std::vector<std::string> paths{Utf8(g->Path + g->Name)};
    for (const auto& m : g->Duplicates) paths.push_back(Utf8(m.Path + m.Name));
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

  std::printf("files %llu\nsets %llu\nfiles_in_sets %llu\nwalk_seconds %.3f\nverify_seconds %.3f\nseconds %.3f\n",
              static_cast<unsigned long long>(walker.FilesReported()),
              static_cast<unsigned long long>(groups.size()), static_cast<unsigned long long>(inSets),
              Seconds(t0, t1, freq), Seconds(t1, t2, freq), Seconds(t0, t2, freq));
  return 0;
}
