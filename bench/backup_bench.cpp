// Backup figures without a window: our archive routine (with its read-back check) and
// restore on a tree, and the FTP transfer of one file, each timed from inside the program.
//   backup_bench zip <folder> <archive> <level>
//   backup_bench restore <archive>
//   backup_bench up|down <local file> <port> <user> <password> <remote folder>
// With VTL_BENCH_WINDOW set, the work runs on a worker thread while the window thread serves
// a window's messages, as the backup page's runs do, and a probe prints how long the window
// waited for an answer meanwhile (pump_probe.h).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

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
  // Runs `work` here, or with a window on a worker while this thread serves the window.
  template <typename Work>
  void Run(Work work) const {
    if (!wnd) {
      work();
      return;
    }
    HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread worker([&] {
      work();
      ::SetEvent(done);
    });
    for (;;) {
      MSG m;
      while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&m);
        ::DispatchMessageW(&m);
      }
      if (::MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0) break;
    }
    worker.join();
    ::CloseHandle(done);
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
    BackupResult r;
    window.Run([&] { r = MakeBackupArchive(temp, archive, files, L"", _wtoi(argv[4]), {}); });
    std::printf("zip with read-back: %zu entries, %s, %.3f s\n", files.size(), r.Made() ? "ok" : "FAILED",
                Seconds(t0));
    return r.Made() ? 0 : 1;
  }
  if (mode == L"restore") {
    RestoreHooks hooks;
    hooks.askOverwrite = [](const std::wstring&) { return OverwriteAnswer::YesToAll; };
    RestoreOutcome out;
    BackupRestoreResult r{};
    window.Run([&] { r = RestoreBackup(argv[2], L"", hooks, out); });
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
    FtpOutcome out;
    window.Run([&] { out = mode == L"up" ? FtpUpload(s, argv[2], nullptr) : FtpDownload(s, argv[2]); });
    const int stage = static_cast<int>(out.stage);
    std::printf("%ls: %llu bytes, code %d, %.3f s\n", mode.c_str(), out.bytes, stage, Seconds(t0));
    return stage;
  }
  return 2;
}
