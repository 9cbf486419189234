// Start-up time: starts a program, watches for its windows, closes it, and again. For
// each program it prints the median time from the start to its first window shown (the
// splash, for ours) and to its main window shown (the first shown window that is not a
// tool window), and the share of that time the splash stood alone. The last line is
// "ratio <first program's main window / second program's>". Above it, the first program's
// own start-up steps (it writes them where VTL_STARTUP_TRACE says), medians in ms from
// its process's creation, and the main window of any further program, for reference.
//   startup_bench.exe <runs> <program> <baseline program> [<other program>...]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Seen {
  DWORD pid = 0;
  HWND first = nullptr, main = nullptr;
};

BOOL CALLBACK Look(HWND wnd, LPARAM arg) {
  auto* s = reinterpret_cast<Seen*>(arg);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(wnd, &pid);
  if (pid != s->pid || !::IsWindowVisible(wnd)) return TRUE;
  if (!s->first) s->first = wnd;
  if (!(::GetWindowLongW(wnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW)) s->main = wnd;
  return TRUE;
}

struct Run {
  double firstMs = -1, mainMs = -1;
};

Run StartOnce(const std::wstring& program) {
  Run r;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring cmd = L"\"" + program + L"\"";
  const auto t0 = Clock::now();
  if (!::CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return r;
  Seen seen{pi.dwProcessId};
  const auto ms = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); };
  while (ms() < 30000 && ::WaitForSingleObject(pi.hProcess, 1) == WAIT_TIMEOUT) {
    ::EnumWindows(Look, reinterpret_cast<LPARAM>(&seen));
    if (seen.first && r.firstMs < 0) r.firstMs = ms();
    if (seen.main) {
      r.mainMs = ms();
      break;
    }
  }
  if (seen.main) ::PostMessageW(seen.main, WM_CLOSE, 0, 0);
  if (::WaitForSingleObject(pi.hProcess, 15000) == WAIT_TIMEOUT) {
    ::TerminateProcess(pi.hProcess, 1);
    ::WaitForSingleObject(pi.hProcess, 5000);
  }
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return r;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Figures {
  double first, main;
};

// The steps a traced start wrote, in their order, each with its times of all runs.
struct Trace {
  std::vector<std::string> order;
  std::map<std::string, std::vector<double>> ms;
  void Read(const std::wstring& file) {
    FILE* in = _wfopen(file.c_str(), L"rb");
    if (!in) return;
    char buf[512];
    while (std::fgets(buf, sizeof buf, in)) {
      std::string line = buf;
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      const size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      const std::string step = line.substr(tab + 1);
      if (!ms.count(step)) order.push_back(step);
      ms[step].push_back(std::stod(line.substr(0, tab)));
    }
    std::fclose(in);
  }
};

// The programs start in turn, run after run, so that a change of load on the machine falls
// on all alike. The first one is traced.
std::vector<Figures> Measure(const std::vector<std::wstring>& programs, int runs, Trace& trace) {
  wchar_t dir[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, dir);
  const std::wstring traceFile = std::wstring(dir) + L"vtl-startup-trace.txt";
  // Each warms the caches once, as the other benchmarks do.
  for (const auto& p : programs) StartOnce(p);
  std::vector<std::vector<double>> first(programs.size()), main(programs.size());
  for (int i = 0; i < runs; ++i) {
    for (size_t k = 0; k < programs.size(); ++k) {
      if (k == 0) {
        ::DeleteFileW(traceFile.c_str());
        ::SetEnvironmentVariableW(L"VTL_STARTUP_TRACE", traceFile.c_str());
      }
      const Run r = StartOnce(programs[k]);
      ::SetEnvironmentVariableW(L"VTL_STARTUP_TRACE", nullptr);
      if (r.mainMs < 0) continue;
      first[k].push_back(r.firstMs);
      main[k].push_back(r.mainMs);
      if (k == 0) trace.Read(traceFile);
    }
  }
  ::DeleteFileW(traceFile.c_str());
  std::vector<Figures> out;
  for (size_t k = 0; k < programs.size(); ++k) out.push_back({Median(first[k]), Median(main[k])});
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fwprintf(stderr, L"usage: startup_bench <runs> <program> <baseline program> [<other program>...]\n");
    return 2;
  }
  const int runs = std::max(1, _wtoi(argv[1]));
  Trace trace;
  const std::vector<std::wstring> programs(argv + 2, argv + argc);
  const std::vector<Figures> figures = Measure(programs, runs, trace);
  const Figures& ours = figures[0];
  const Figures& base = figures[1];
  if (std::any_of(figures.begin(), figures.end(), [](const Figures& f) { return f.main < 0; })) {
    std::puts("a program showed no main window");
    return 1;
  }
  std::printf("median of %d starts\n", runs);
  if (!trace.order.empty()) {
    std::puts("ours, step by step (ms from the process's creation, and the step's own share):");
    double before = 0;
    for (const std::string& step : trace.order) {
      const double at = Median(trace.ms[step]);
      std::printf("  %8.0f  %+7.0f  %s\n", at, at - before, step.c_str());
      before = at;
    }
  }
  std::printf("ours: first window (splash)  %8.0f ms\n", ours.first);
  std::printf("ours: main window shown      %8.0f ms\n", ours.main);
  std::printf("ours: splash alone           %8.0f ms (%.0f%% of the start)\n", ours.main - ours.first,
              100.0 * (ours.main - ours.first) / ours.main);
  const auto shown = [](const std::wstring& p) { return p.substr(p.find_last_of(L"\\/") + 1) + L" shown"; };
  for (size_t k = 2; k < programs.size(); ++k)
    std::printf("%-28ls %8.0f ms\n", shown(programs[k]).c_str(), figures[k].main);
  std::printf("%-28ls %8.0f ms (the baseline)\n", shown(programs[1]).c_str(), base.main);
  std::printf("ratio %.2f\n", ours.main / base.main);
  return 0;
}
