// The large-file scan at a million files, through the real main window and its results
// list: the window is shown, the scan runs as the Next button runs it, and the list is
// painted. Prints the time to the last row, the peak working set per row (and what is
// left of it beside the path text each row keeps), how long the window took to answer
// during the scan (bench/pump_probe.h), the time to scroll to the end and back
// and to sort the whole list both ways, and how long a Stop takes to end a second scan.
// The last line is "ratio <worst of the figures against their goals>": 300 bytes a row
// beyond the path text, 1 s to scroll and to sort, 100 ms from Stop to the results.
//   scale_bench.exe <folder> [language file]
#include <windows.h>

#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "app/features.h"
#include "cleanup/ui/cleanup_feature.h"
#include "frame/language.h"
#include "frame/main/mainform.h"
#include "frame/ui/background_job.h"
#include "support/control_names.h"
#include "pump_probe.h"
#include "yes_prompts.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

PROCESS_MEMORY_COUNTERS Memory() {
  PROCESS_MEMORY_COUNTERS m{};
  m.cb = sizeof m;
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &m, sizeof m);
  return m;
}

// The Stop press of the second scan, made by a timer that the scan's own pump delivers,
// as a click on the button would be.
vtl::CleanupPages* g_pages = nullptr;
Clock::time_point g_stopDue, g_stopPressed;

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || ::GetFileAttributesW(argv[1]) == INVALID_FILE_ATTRIBUTES) {
    std::fwprintf(stderr, L"usage: scale_bench <existing folder> [language file]\n");
    return 2;
  }
  const std::wstring folder = argv[1];
  if (argc > 2) vtl::Language().LoadFromFile(argv[2]);
  vtl::bench::YesPrompts yes;
  vtl::TfrmMain main;
  if (!vtl::bench::OpenMainWindow(main, yes)) return 1;
  main.ShowCentred(SW_SHOW);
  vtl::CleanupPages& pages = main.FeatureOf<vtl::CleanupFeature>()->Scans();
  g_pages = &pages;
  pages.btnClearAllPathsClick();
  pages.AddTarget(folder);
  pages.LargeValue().SetValue(1);
  ::SendMessageW(vtl::test::Named(main, L"cmbSizeUM"), CB_SETCURSEL, 2, 0);  // MB
  vtl::ResultsList& list = pages.Results();
  const auto scan = [&] {
    main.FeatureButtonClick(L"btnLargeFiles");
    ::SendMessageW(vtl::test::Named(main, L"btnNext"), BM_CLICK, 0, 0);
    if (main.CurrentPage() == vtl::host_page::CleanOptions) ::SendMessageW(vtl::test::Named(main, L"btnNext"), BM_CLICK, 0, 0);
    vtl::ui::BackgroundJob::WaitForAll();  // the walk runs on a worker; the window is served meanwhile
  };

  const PROCESS_MEMORY_COUNTERS before = Memory();
  auto t0 = Clock::now();
  vtl::bench::PumpProbe probe(main.hwnd());
  scan();
  ::UpdateWindow(main.hwnd());
  const auto t1 = Clock::now();
  probe.Stop();
  const PROCESS_MEMORY_COUNTERS after = Memory();
  const size_t rows = list.Size();
  unsigned long long pathBytes = 0;
  for (size_t i = 0; i < rows; ++i) {
    const vtl::TFile& f = *list.RowAt(i).file;
    pathBytes += (f.Path.size() + f.Name.size()) * sizeof(wchar_t);
  }
  const double perRow = rows ? static_cast<double>(after.PeakWorkingSetSize - before.WorkingSetSize) / rows : 0;
  const double pathPerRow = rows ? static_cast<double>(pathBytes) / rows : 0;
  std::printf("rows                         %zu\n", rows);
  std::printf("time to the last row         %9.0f ms (%.0f rows/s)\n", Ms(t0, t1),
              rows / (Ms(t0, t1) / 1000.0));
  std::printf("peak working set per row     %9.0f bytes (path text %.0f, beyond it %.0f)\n", perRow,
              pathPerRow, perRow - pathPerRow);
  std::printf("working set after the scan   %9.1f MB (peak %.1f MB, %.1f MB before)\n",
              after.WorkingSetSize / 1048576.0, after.PeakWorkingSetSize / 1048576.0,
              before.WorkingSetSize / 1048576.0);
  probe.Print("window during the scan");

  HWND lv = list.hwnd();
  double worst = (perRow - pathPerRow) / 300.0;
  t0 = Clock::now();
  ListView_EnsureVisible(lv, static_cast<int>(list.VisibleCount()) - 1, FALSE);
  ::UpdateWindow(lv);
  ListView_EnsureVisible(lv, 0, FALSE);
  ::UpdateWindow(lv);
  const double scroll = Ms(t0, Clock::now());
  std::printf("scroll to the end and back   %9.0f ms\n", scroll);
  worst = std::max(worst, scroll / 1000.0);
  for (const char* way : {"ascending", "descending"}) {
    t0 = Clock::now();
    NMLISTVIEW click{};
    click.hdr = {lv, static_cast<UINT_PTR>(::GetDlgCtrlID(lv)), static_cast<UINT>(LVN_COLUMNCLICK)};
    click.iSubItem = 2;
    list.OnNotify(&click.hdr);
    ::UpdateWindow(lv);
    const double sort = Ms(t0, Clock::now());
    std::printf("sort by size, %-10s     %9.0f ms\n", way, sort);
    worst = std::max(worst, sort / 1000.0);
  }

  // The second scan is stopped two seconds in; the latency runs from the moment the press
  // was due (so the pump's pace counts) until the results page stands.
  const UINT delay = 2000;
  g_stopDue = Clock::now() + std::chrono::milliseconds(delay);
  ::SetTimer(nullptr, 0, delay, [](HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    g_stopPressed = Clock::now();
    g_pages->btnStopScanClick();
  });
  scan();
  const auto done = Clock::now();
  std::printf("rows when stopped            %zu\n", list.Size());
  std::printf("stop: press handled after    %9.0f ms\n", Ms(g_stopDue, g_stopPressed));
  std::printf("stop: results shown after    %9.0f ms\n", Ms(g_stopDue, done));
  worst = std::max(worst, Ms(g_stopDue, done) / 100.0);
  ::DestroyWindow(main.hwnd());
  std::printf("ratio %.2f\n", worst);
  return 0;
}
