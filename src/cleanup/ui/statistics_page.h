#pragma once
#include "frame/ui/layer.h"
// The statistics of a scan's results (ScanStatistics): bars of the found bytes against the
// scanned drives' capacity, or of each safety class's share of them.
#include <windows.h>

#include <array>

#include "cleanup/ui/results_list.h"
#include "frame/ui/feature.h"
#include "frame/ui/picturebar.h"

namespace vtl {

class DrivesPage;

class StatisticsPage {
public:
  // The capacity counted is that of the drives among `drives`' targets.
  StatisticsPage(FeatureHost& host, const DrivesPage& drives);
  StatisticsPage(const StatisticsPage&) = delete;
  StatisticsPage& operator=(const StatisticsPage&) = delete;

  void Refresh(const ResultsList& results);
  const ui::PictureBar& Bar(int n) const { return *bars_[static_cast<size_t>(n - 1)]; }

private:
  void ShowBar(int n, bool on);

  FeatureHost& host_;
  const DrivesPage& drives_;
  std::array<ui::PictureBar*, 4> bars_{};
  std::array<HWND, 4> barLabels_{};
};

}  // namespace vtl
