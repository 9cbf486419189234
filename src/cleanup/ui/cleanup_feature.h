#pragma once
#include "frame/ui/layer.h"
// Disk clean-up on the main window: the scans with their targets, options, results and
// statistics, the duplicate finder, the restore of securely deleted files and the folder
// cleaner.
#include <memory>

#include "cleanup/ui/disk_scan_page.h"
#include "cleanup/ui/drives_page.h"
#include "cleanup/ui/folder_cleaner_page.h"
#include "cleanup/ui/pages.h"
#include "cleanup/ui/recovery_page.h"
#include "cleanup/ui/results_page.h"
#include "cleanup/ui/scan_options_pages.h"
#include "cleanup/ui/statistics_page.h"
#include "frame/ui/feature.h"

namespace vtl {

// Owns the pages and wires the scans: the Scan page reads the targets and options pages
// and hands what it found to the results page, whose changes the statistics page follows.
class CleanupFeature final : public Feature {
public:
  std::span<const PageDecl> Pages() const override;
  std::span<const ModeDecl> Modes() const override;
  std::span<const BackRoute> BackRoutes() const override;
  std::span<const OptionsPage> OptionsPages() const override;
  std::span<const HubButton> HubButtons() const override;
  std::span<const FeatureTarget> Targets() const override;
  void Build(FeatureHost& host) override;
  void FeatureChosen(std::wstring_view button) override;
  bool Next(Page current, ModeId mode) override;
  void PageShown(Page page) override;

  DrivesPage& Drives() { return *drives_; }
  ScanOptionsPages& Options() { return *options_; }
  DiskScanPage& Scan() { return *scan_; }
  ResultsPage& Results() { return *results_; }
  StatisticsPage& Statistics() { return *statistics_; }
  RecoveryPage& Recovery() { return *recovery_; }
  FolderCleanerPage& FolderCleaner() { return *folderCleaner_; }

private:
  FeatureHost* host_ = nullptr;
  // In the order they are made, each after the pages it reads.
  std::unique_ptr<DrivesPage> drives_;
  std::unique_ptr<ScanOptionsPages> options_;
  std::unique_ptr<StatisticsPage> statistics_;
  std::unique_ptr<ResultsPage> results_;
  std::unique_ptr<DiskScanPage> scan_;
  std::unique_ptr<RecoveryPage> recovery_;
  std::unique_ptr<FolderCleanerPage> folderCleaner_;
};

}  // namespace vtl
