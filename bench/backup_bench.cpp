// Backup figures without a window: our archive routine (with its read-back check) and
// restore on a tree, and the FTP transfer of one file, each timed from inside the program.
//   backup_bench zip <folder> <archive> <level>
//   backup_bench restore <archive>
//   backup_bench up|down <local file> <port> <user> <password> <remote folder>
// With VTL_BENCH_WINDOW set, the work pumps a window's messages as the backup page's does,
// and a probe prints how long the window waited for an answer meanwhile (pump_probe.h).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "backup/archive.h"
#include "backup/backup_job.h"
#include "backup/ftp.h"
#include "backup/restore.h"
#include "pump_probe.h"

using namespace vtl;

namespace {
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The window of a VTL_BENCH_WINDOW run and its probe; ends the probe and prints on leaving.
struct ProbedWindow {
  HWND wnd = nullptr;
  std::unique_ptr<bench::PumpProbe> probe;
  ProbedWindow() {
    if (::GetEnvironmentVariableW(L"VTL_BENCH_WINDOW", nullptr, 0) == 0) return;
    wnd = ::CreateWindowExW(0, L"STATIC", L"probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (wnd) probe = std::make_unique<bench::PumpProbe>(wnd);
  }
  ~ProbedWindow() {
    if (!probe) return;
    probe->Stop();
    probe->Print("window during the work");
    ::DestroyWindow(wnd);
  }
  WorkControl Work() const {
    WorkControl work;
    if (wnd)
      work.pump = [] {
        MSG m;
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
          ::TranslateMessage(&m);
          ::DispatchMessageW(&m);
        }
      };
    return work;
  }
};
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const std::wstring mode = argv[1];
  const ProbedWindow window;
  const auto t0 = std::chrono::steady_clock::now();
  if (mode == L"zip" && argc >= 5) {
    std::vector<std::wstring> files = BuildBackupFileList({{argv[2], true}});
    std::wstring archive = argv[3];
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    // As the backup page makes it: packed, then read back and checked before it counts.
    ArchiveHooks hooks;
    hooks.work = window.Work();
    const BackupResult r = MakeBackupArchive(temp, archive, files, L"", _wtoi(argv[4]), hooks);
    std::printf("zip with read-back: %zu entries, %s, %.3f s\n", files.size(), r.Made() ? "ok" : "FAILED",
                Seconds(t0));
    return r.Made() ? 0 : 1;
  }
  if (mode == L"restore") {
    RestoreHooks hooks;
    hooks.askOverwrite = [](const std::wstring&) { return OverwriteAnswer::YesToAll; };
    hooks.work = window.Work();
    RestoreOutcome out;
    const BackupRestoreResult r = RestoreBackup(argv[2], L"", hooks, out);
    std::printf("restore: %zu restored, %zu skipped, %.3f s\n", out.restored, out.skipped.size(), Seconds(t0));
    return r == BackupRestoreResult::Finished ? 0 : 1;
  }
  if ((mode == L"up" || mode == L"down") && argc >= 7) {
    FtpSettings s;
    s.host = L"127.0.0.1";
    s.port = argv[3];
    s.user = argv[4];
    s.password = argv[5];
    s.dir = argv[6];
    FtpHooks hooks;
    hooks.work = window.Work();
    FtpOutcome out = mode == L"up" ? FtpUpload(s, argv[2], nullptr, hooks) : FtpDownload(s, argv[2], hooks);
    const int stage = static_cast<int>(out.stage);
    std::printf("%ls: %llu bytes, code %d, %.3f s\n", mode.c_str(), out.bytes, stage, Seconds(t0));
    return stage;
  }
  return 2;
}
