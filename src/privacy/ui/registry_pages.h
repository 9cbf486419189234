#pragma once
#include "frame/ui/layer.h"
// The registry cleaner on the main window: its options page (simple or advanced mode), the
// scan on the shared Scan page, and the findings with their safety pictures, removal and
// undo of the last removal.
#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/ui/background_job.h"
#include "frame/ui/feature.h"
#include "privacy/regclean.h"
#include "privacy/ui/pages.h"

namespace vtl {

class RegistryCleanerPages {
public:
  explicit RegistryCleanerPages(FeatureHost& host);
  RegistryCleanerPages(const RegistryCleanerPages&) = delete;
  RegistryCleanerPages& operator=(const RegistryCleanerPages&) = delete;

  void btnRegistryCleanerClick();
  void ScanRegistry();
  void btnRegistryCleanerSelectAllClick() { CheckAll(true); }
  void btnRegistryCleanerUnselectAllClick() { CheckAll(false); }
  void btnRegistryCleanerReScanClick();
  void btnRegistryCleanerRemoveClick();
  void btnRegistryCleanerUndoClick();
  void btnStopScanClick() {
    if (job_) job_->Stop();
  }

  const std::vector<RegFinding>& Findings() const { return findings_; }
  HWND List() const { return list_; }
  // Where the scan starts and looks for classes; the three hives unless a test narrows it.
  RegScanOptions& Scope() { return scope_; }
  // Where removal backups go; the program drive's backup folder unless a test moves it.
  std::wstring backupFolder;
  // For tests: called on the scan's worker with each finding as it is found.
  std::function<void(const RegFinding&)> onFound;

private:
  void BuildOptionsPage();
  void BuildFindingsPage();
  void SetColumns();
  void CheckAll(bool on);
  void AddRow(const RegFinding& f);

  FeatureHost& host_;
  HWND list_ = nullptr, simple_ = nullptr, advanced_ = nullptr;
  std::vector<RegFinding> findings_;  // one per row, in row order
  RegScanOptions scope_;
  // The scan or the removal while it runs: the scan on the shared Scan page (whose Stop
  // stops it), the removal behind the please-wait window with the main window busy.
  std::shared_ptr<ui::BackgroundJob> job_;
};

}  // namespace vtl
