#pragma once
#include "frame/ui/layer.h"
// The Scan page and the disk scans shown on it: the walk of the junk, large-file, old-file,
// broken-link and duplicate scans (with the duplicates' comparison after it) and the
// empty-folder scan. They read their targets and options from those pages and hand what
// they found to the results page. Other features run their scans on the page through the
// host (ScanPage).
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cleanup/duplicates.h"
#include "cleanup/tfile.h"
#include "cleanup/walker.h"
#include "frame/ui/background_job.h"
#include "frame/ui/feature.h"
#include "frame/ui/waitforms.h"

namespace vtl {

class DrivesPage;
class ScanOptionsPages;
class ResultsPage;

class DiskScanPage final : public ScanPage {
public:
  DiskScanPage(FeatureHost& host, const DrivesPage& drives, const ScanOptionsPages& options,
               ResultsPage& results);
  DiskScanPage(const DiskScanPage&) = delete;
  DiskScanPage& operator=(const DiskScanPage&) = delete;

  // Both return at once; the scan runs on a worker and shows the results page at its end.
  void StartScan();
  void RunEmptyFolderScan();
  void btnStopScanClick();
  bool Scanning() const { return scanning_; }
  // Told of every file the walk lists, as it is found (on the walk's worker).
  std::function<void(const TFile&)> onFound;

  void SetTitle(const std::wstring& title) override;
  void Begin(const std::wstring& title, std::function<void()> onStop) override;
  void SetCurrent(const std::wstring& text) override;
  void End() override;

private:
  // The comparison of the files a duplicates walk found, on the scan's worker; a failure
  // while grouping is put into `failure` unless it already holds the walk's own.
  std::vector<std::unique_ptr<TFile>> CompareDuplicates(const ui::BackgroundJob::Context& job,
                                                        std::wstring& failure);

  FeatureHost& host_;
  const DrivesPage& drives_;
  const ScanOptionsPages& options_;
  ResultsPage& results_;
  ui::ActivityIndicator* indicator_ = nullptr;
  HWND title_ = nullptr, fileLabel_ = nullptr, current_ = nullptr;
  std::function<void()> onStop_;  // a borrowing scan's, between Begin and End
  TTreeSearchEngine walker_;
  DuplicateFinder finder_;
  bool scanning_ = false;
  bool stopEmptyScan_ = false;
  std::shared_ptr<ui::BackgroundJob> job_;  // the scan while it runs
};

}  // namespace vtl
