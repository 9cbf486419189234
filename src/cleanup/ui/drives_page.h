#pragma once
#include "frame/ui/layer.h"
// The targets of the disk scans (Drives): the drives and folders to walk, each ticked or
// not.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "cleanup/scan.h"
#include "frame/ui/feature.h"

namespace vtl {

class DrivesPage {
public:
  // Lists every fixed drive, ticked.
  explicit DrivesPage(FeatureHost& host);
  DrivesPage(const DrivesPage&) = delete;
  DrivesPage& operator=(const DrivesPage&) = delete;

  void FeatureChosen(std::wstring_view button);
  void PageShown(Page page);

  void btnAllDrivesClick();
  void btnAddScanDriveClick();
  void btnDeleteDriveClick();
  void btnClearAllPathsClick();
  void AddTarget(const std::wstring& path, bool ticked = true);
  // A target that is the whole host under Wine: ticked only after the user agreed.
  bool ConfirmHostRootTarget(const std::wstring& path);
  std::vector<ScanTarget> Targets() const;

private:
  LRESULT OnNotify(NMHDR* hdr);

  FeatureHost& host_;
  HWND drives_ = nullptr;
  bool quietTargets_ = false;  // ticks made by the program itself ask nothing
  bool focusTargets_ = false;
};

}  // namespace vtl
