// The restore page at scale: N files (35,000 by default) securely deleted into the
// recycle store of D:, then the page opened, Select All, and Restore, all through the real
// main window. Prints the wall and processor seconds of each step (the wineserver's too
// when VTL_WINESERVER_PID names it) and how long the window took to answer during the
// restore (bench/pump_probe.h); the last line is "ratio <restore seconds /
// 60>", the goal being the whole restore within a minute.
//   restore_bench.exe [files]
#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/features.h"
#include "cleanup/disposal.h"
#include "cleanup/ui/cleanup_feature.h"
#include "frame/door.h"
#include "frame/fsutil.h"
#include "frame/main/mainform.h"
#include "frame/ui/background_job.h"
#include "frame/ui/prompts.h"
#include "frame/win/handles.h"
#include "pump_probe.h"
#include "yes_prompts.h"

namespace {

// Processor seconds of a process from its /proc entry (the host's "/" is drive Z: under
// Wine), user and system; 0 when it cannot be read.
double HostCpuSeconds(const std::string& pid) {
  if (pid.empty()) return 0;
  std::FILE* f = std::fopen(("Z:\\proc\\" + pid + "\\stat").c_str(), "r");
  if (!f) return 0;
  char buf[1024] = {};
  const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  // The fields after the program's name, which is in parentheses: state is the 3rd,
  // utime and stime the 14th and 15th.
  const char* p = std::strrchr(buf, ')');
  if (!p || n == 0) return 0;
  unsigned long long utime = 0, stime = 0;
  if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return 0;
  return static_cast<double>(utime + stime) / 100.0;  // clock ticks of 1/100 s
}

// The wall and processor seconds of a step: this program's own (user and system) and what
// it made the wineserver spend, when the script named the server's process.
class Phase {
public:
  Phase() : wall_(std::chrono::steady_clock::now()), cpu_(OwnCpu()), server_(ServerCpu()) {}
  double Wall() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count(); }
  void Print(const char* label, const std::string& extra = {}) const {
    std::printf("%-26s %8.2f s wall %8.2f s cpu %8.2f s server%s\n", label, Wall(), OwnCpu() - cpu_,
                ServerCpu() - server_, extra.c_str());
    std::fflush(stdout);
  }

private:
  static double OwnCpu() {
    FILETIME created, exited, kernel, user;
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    auto seconds = [](const FILETIME& t) {
      return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
  }
  static double ServerCpu() {
    char pid[32] = {};
    ::GetEnvironmentVariableA("VTL_WINESERVER_PID", pid, sizeof pid);
    return HostCpuSeconds(pid);
  }

  std::chrono::steady_clock::time_point wall_;
  double cpu_, server_;
};

std::string Format(const char* format, double a, double b = 0) {
  char buf[128];
  std::snprintf(buf, sizeof buf, format, a, b);
  return buf;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int count = argc > 1 ? _wtoi(argv[1]) : 35000;
  vtl::bench::YesPrompts yes;
  vtl::TfrmMain main;
  if (!vtl::bench::OpenMainWindow(main, yes)) return 1;
  vtl::RecoveryPage& page = main.FeatureOf<vtl::CleanupFeature>()->Recovery();
  vtl::Table& records = main.tables().RecoveryFiles();
  const size_t before = records.ReadAll().size();

  const std::wstring root = L"D:\\vtl-bench-restore";
  auto pathOf = [&](int i) {
    return root + L"\\" + std::to_wstring(i / 500) + L"\\file" + std::to_wstring(i) + L".tmp";
  };
  std::printf("files                      %d\n", count);
  Phase make;
  for (int i = 0; i < count; ++i) {
    if (i % 500 == 0) vtl::CreateFolderPath(root + L"\\" + std::to_wstring(i / 500));
    vtl::win::FileHandle f(::CreateFileW(pathOf(i).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  make.Print("make files");

  // As the results page hands them over: a thousand at a time, to see whether the growing
  // store slows it down.
  Phase secure;
  double firstRate = 0, lastRate = 0;
  size_t failed = 0;
  for (int from = 0; from < count; from += 1000) {
    std::vector<std::wstring> paths;
    for (int i = from; i < count && i < from + 1000; ++i) paths.push_back(pathOf(i));
    const Phase slice;
    for (DWORD error : vtl::SecureDeleteFiles(paths, records)) failed += error != 0;
    const double rate = static_cast<double>(paths.size()) / slice.Wall();
    if (firstRate == 0) firstRate = rate;
    lastRate = rate;
  }
  secure.Print("secure delete", Format("  (first 1000: %.0f files/s, last 1000: %.0f files/s)", firstRate, lastRate) +
                                    (failed ? "  FAILED: " + std::to_string(failed) : std::string()));

  Phase open;
  page.ShowRecoveryList();
  open.Print("open the restore page");

  Phase selectAll;
  page.btnSelectAllRecoveryFilesClick();
  selectAll.Print("Select All");

  Phase restoring;
  vtl::bench::PumpProbe probe(main.hwnd());
  page.btnRecoveryFilesClick();  // returns at once: the files move on a worker
  const double pressed = restoring.Wall();
  vtl::ui::BackgroundJob::WaitForAll();
  const double restore = restoring.Wall();
  probe.Stop();
  const size_t left = records.ReadAll().size();
  restoring.Print("restore", Format("  (%.0f files/s, ", count / restore) + std::to_string(left) + " records left of " +
                                 std::to_string(before) + " before)");
  probe.Print("window during the restore");
  std::printf("the press returned after      %.0f ms\n", pressed * 1000);
  vtl::door::EmptyFolder(root, {.removeFolder = true});
  std::printf("ratio %.2f\n", restore / 60.0);
  return 0;
}
