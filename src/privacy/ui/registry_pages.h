#pragma once
#include "frame/ui/layer.h"
// The registry cleaner on the main window: its options page (simple or advanced mode), the
// scan on the shared Scan page, and the findings with their safety pictures, removal and
// undo of the last removal.
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "frame/ui/feature.h"
#include "privacy/regclean.h"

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
  void btnStopScanClick() { stop_ = true; }

  const std::vector<RegFinding>& Findings() const { return findings_; }
  HWND List() const { return list_; }
  // Where the scan starts and looks for classes; the three hives unless a test narrows it.
  RegScanOptions& Scope() { return scope_; }
  // Where removal backups go; the program drive's backup folder unless a test moves it.
  std::wstring backupFolder;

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
  std::wstring currentKey_;
  bool stop_ = false;
  bool scanning_ = false;
};

}  // namespace vtl
