// The restore page at scale: N files (35,000 by default) securely deleted into the
// recycle store of D:, then the page opened, Select All, and Restore, all through the real
// main window. Prints the time of each step; the last line is "ratio <restore seconds /
// 60>", the goal being the whole restore within a minute.
//   restore_bench.exe [files]
#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/features.h"
#include "cleanup/disposal.h"
#include "cleanup/ui/cleanup_feature.h"
#include "frame/fsutil.h"
#include "frame/main/mainform.h"
#include "frame/ui/prompts.h"
#include "frame/win/handles.h"

namespace {

// Answers Yes to every question: the benchmark is the user who confirms.
class YesPrompts : public vtl::ui::UserPrompts {
public:
  int MessageBox(HWND, const std::wstring&, const std::wstring&, int, int) override { return 6; }
  bool InputQuery(HWND, vtl::ui::InputQueryArgs&) override { return false; }
  std::optional<std::wstring> PickFolder(HWND, const std::wstring&, const std::wstring&) override {
    return std::nullopt;
  }
  std::vector<std::wstring> PickFiles(HWND, const vtl::ui::FileDialogArgs&) override { return {}; }
};

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int count = argc > 1 ? _wtoi(argv[1]) : 35000;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&icc);
  YesPrompts yes;
  vtl::ui::SetPrompts(&yes);

  vtl::TfrmMain main;
  vtl::AddFeatures(main);
  if (!main.Create()) {
    std::puts("the main window could not be made");
    return 1;
  }
  main.CreateSharedDialogs();
  vtl::RecoveryPage& page = main.FeatureOf<vtl::CleanupFeature>()->Recovery();
  vtl::Table& records = main.tables().RecoveryFiles();
  const size_t before = records.ReadAll().size();

  const std::wstring root = L"D:\\vtl-bench-restore";
  std::printf("files                      %d\n", count);
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    const std::wstring folder = root + L"\\" + std::to_wstring(i / 500);
    if (i % 500 == 0) vtl::CreateFolderPath(folder);
    const std::wstring path = folder + L"\\file" + std::to_wstring(i) + L".tmp";
    vtl::win::FileHandle f(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  std::printf("make files                 %8.2f s\n", Since(t0));

  t0 = std::chrono::steady_clock::now();
  auto slice = t0;
  double firstRate = 0, lastRate = 0;
  for (int i = 0; i < count; ++i) {
    const std::wstring path = root + L"\\" + std::to_wstring(i / 500) + L"\\file" + std::to_wstring(i) + L".tmp";
    vtl::DisposeFile(path, true, false, records);
    if ((i + 1) % 1000 == 0) {
      const double rate = 1000 / Since(slice);
      if (firstRate == 0) firstRate = rate;
      lastRate = rate;
      slice = std::chrono::steady_clock::now();
    }
  }
  std::printf("secure delete              %8.2f s  (first 1000: %.0f files/s, last 1000: %.0f files/s)\n",
              Since(t0), firstRate, lastRate);

  t0 = std::chrono::steady_clock::now();
  page.ShowRecoveryList();
  std::printf("open the restore page      %8.2f s\n", Since(t0));

  t0 = std::chrono::steady_clock::now();
  page.btnSelectAllRecoveryFilesClick();
  std::printf("Select All                 %8.2f s\n", Since(t0));

  t0 = std::chrono::steady_clock::now();
  page.btnRecoveryFilesClick();
  const double restore = Since(t0);
  const size_t left = records.ReadAll().size();
  std::printf("restore                    %8.2f s  (%.0f files/s, %zu records left of %zu before)\n",
              restore, count / restore, left, before);
  vtl::EmptyFolder(root, true, true);
  std::printf("ratio %.2f\n", restore / 60.0);
  return 0;
}
