// The scheduler window over a settings file whose folder list is long (a hand-made or
// damaged file; one past 4 MB is no settings file of ours and is set aside): the start
// (every page filled once), a switch to the list page, and the save at exit, at several
// list lengths. Linear work shows as a cost per entry that does not grow with the length;
// the last line is the ratio of that cost for the longest list to the shortest.
//   sched_bench <folder for the settings file>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "frame/ui/flatform.h"
#include "scheduler/ui/schedmain.h"

namespace {

double Ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

void Write(const std::wstring& path, const std::string& text) {
  HANDLE f = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD done = 0;
  ::WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
  ::CloseHandle(f);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fwprintf(stderr, L"usage: sched_bench <folder>\n");
    return 2;
  }
  const std::wstring ini = std::wstring(argv[1]) + L"\\vtsched.ini";
  double first = 0, last = 0;
  for (const size_t bytes : {size_t{1} << 18, size_t{1} << 20, size_t{1} << 21}) {
    std::string text = "[General]\r\nEnabled=0\r\n[Section3]\r\nEnabled=1\r\nIntervals=1\r\nParameters=";
    int n = 0;
    while (text.size() < bytes) text += "C:\\F" + std::to_string(n++) + "|";
    text += "\r\n";
    Write(ini, text);
    auto t0 = std::chrono::steady_clock::now();
    auto win = std::make_unique<vtl::TfrmSchedulerMain>(ini, L"C:\\vtlsched.exe");
    if (!win->Create({true, false, true})) return 1;
    const double create = Ms(t0);
    t0 = std::chrono::steady_clock::now();
    win->btnFunctionClick(vtl::sfFolders);
    const double page = Ms(t0);
    t0 = std::chrono::steady_clock::now();
    win->SaveAtExit();
    win.reset();
    const double close = Ms(t0);
    const double per1000 = (create + page + close) * 1000.0 / n;
    std::printf("entries %d (%zu KiB): start %.0f ms, list page %.0f ms, close %.0f ms, %.1f ms per 1,000\n", n,
                bytes >> 10, create, page, close, per1000);
    if (first == 0) first = per1000;
    last = per1000;
  }
  ::DeleteFileW(ini.c_str());
  std::printf("ratio (per-entry cost, longest / shortest list) %.2f\n", last / first);
  return 0;
}
