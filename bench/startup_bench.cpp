// Start-up time: starts a program, watches for its windows, closes it, and again. For
// each program it prints the median time from the start to its first window shown (the
// splash, for ours) and to its main window shown (the first shown window that is not a
// tool window), and the share of that time the splash stood alone. The last line is
// "ratio <first program's main window / second program's>". Above it, the first program's
// own start-up steps (it writes them where VTL_STARTUP_TRACE says), medians in ms from
// its process's creation.
//   startup_bench.exe <runs> <program> <baseline program>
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

Figures Measure(const std::wstring& program, int runs, Trace* trace = nullptr) {
  std::wstring traceFile;
  if (trace) {
    wchar_t dir[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, dir);
    traceFile = std::wstring(dir) + L"vtl-startup-trace.txt";
    ::SetEnvironmentVariableW(L"VTL_STARTUP_TRACE", traceFile.c_str());
  }
  StartOnce(program);  // warms the caches, as the other benchmarks do
  std::vector<double> first, main;
  for (int i = 0; i < runs; ++i) {
    if (trace) ::DeleteFileW(traceFile.c_str());
    const Run r = StartOnce(program);
    if (r.mainMs < 0) continue;
    first.push_back(r.firstMs);
    main.push_back(r.mainMs);
    if (trace) trace->Read(traceFile);
  }
  if (trace) {
    ::DeleteFileW(traceFile.c_str());
    ::SetEnvironmentVariableW(L"VTL_STARTUP_TRACE", nullptr);
  }
  return {Median(first), Median(main)};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fwprintf(stderr, L"usage: startup_bench <runs> <program> <baseline program>\n");
    return 2;
  }
  const int runs = std::max(1, _wtoi(argv[1]));
  Trace trace;
  const Figures ours = Measure(argv[2], runs, &trace);
  const Figures base = Measure(argv[3], runs);
  if (ours.main < 0 || base.main < 0) {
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
  std::printf("minimal window shown         %8.0f ms\n", base.main);
  std::printf("ratio %.2f\n", ours.main / base.main);
  return 0;
}
