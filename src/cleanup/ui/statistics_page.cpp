/*
 * Puts four picture bars with their labels on the ScanStatistics page, and sets them from the
 * drives page's targets and the results rows. Bar 1's scale is the total size of the drives behind
 * the targets. In the junk-file and broken-link modes only bar 2 shows, with the found bytes
 * measured against that capacity. In other modes all four show: bar 1 holds the found bytes
 * against capacity, and bars 2 to 4 split those bytes by safety class.
 */
#include "cleanup/ui/statistics_page.h"

#include <algorithm>
#include <memory>
#include <string>

#include "cleanup/modes.h"
#include "cleanup/ui/drives_page.h"
#include "cleanup/ui/page_labels.h"
#include "cleanup/ui/pages.h"
#include "frame/appfolder.h"
#include "frame/classify.h"
#include "frame/language.h"
#include "frame/ui/gdi.h"

namespace vtl {

StatisticsPage::StatisticsPage(FeatureHost& host, const DrivesPage& drives) : host_(host), drives_(drives) {
  ui::ControlSet& controls = host_.Controls();
  HWND page = host_.PageHandle(cleanup_page::ScanStatistics);
  AddPageLabel(controls, L"labScanStatisticsTitle", page, 16, 10, 400, 20, true);
  const std::wstring folder = AppFolder() + L"Data\\Buttons\\Main\\";
  // The bars are 64 pixels apart from y 48, each with its label 22 pixels below. All four share
  // Progress0.bmp, and bar n also gets Progress<n>.bmp.
  for (int i = 0; i < 4; ++i) {
    auto bar = std::make_unique<ui::PictureBar>();
    bar->Create(page, 16, 48 + i * 64, 400, 18);
    bar->SetPictures(ui::LoadBitmapFile(folder + L"Progress0.bmp"),
                     ui::LoadBitmapFile(folder + L"Progress" + std::to_wstring(i + 1) + L".bmp"));
    // bars_ keeps a plain pointer for Refresh, while the bar itself is handed to the control set.
    bars_[static_cast<size_t>(i)] = bar.get();
    controls.Adopt(ui::ControlKind::Other, L"Progress" + std::to_wstring(i + 1), std::move(bar));
    const std::wstring label = L"labProgress" + std::to_wstring(i + 1);
    barLabels_[static_cast<size_t>(i)] = AddPageLabel(controls, label.c_str(), page, 16, 70 + i * 64, 400, 18);
  }
}

// n counts from 1, as it does in Bar.
void StatisticsPage::ShowBar(int n, bool on) {
  ui::Show(bars_[static_cast<size_t>(n - 1)]->hwnd(), on);
  ui::Show(barLabels_[static_cast<size_t>(n - 1)], on);
}

void StatisticsPage::Refresh(const ResultsList& results) {
  // Scanned capacity: each drive letter of the target list once, ticked or not.
  long long capacity = 0;
  std::wstring seen;
  for (const ScanTarget& t : drives_.Targets()) {
    // Empty paths and paths that start with a backslash have no drive letter and are skipped.
    // Letters already counted are skipped too, so targets C:\a and C:\b add drive C once.
    if (t.path.empty() || t.path[0] == L'\\' || seen.find(t.path[0]) != std::wstring::npos) continue;
    seen += t.path[0];
    ULARGE_INTEGER total{};
    const std::wstring root = std::wstring(1, t.path[0]) + L":\\";
    // A drive whose size cannot be read adds nothing.
    if (::GetDiskFreeSpaceExW(root.c_str(), nullptr, &total, nullptr))
      capacity += static_cast<long long>(total.QuadPart);
  }
  bars_[0]->SetMax(capacity);

  // One sum per safety class, up to sfCritical. A Safety above sfCritical is added to the critical
  // sum.
  long long all = 0, bySafety[sfCritical + 1] = {0, 0, 0};
  for (size_t i = 0; i < results.Size(); ++i) {
    const TFile& f = *results.RowAt(i).file;
    all += static_cast<long long>(f.Size);
    bySafety[std::min<int>(f.Safety, sfCritical)] += static_cast<long long>(f.Size);
  }
  const ModeId mode = host_.Mode();
  if (mode == mdJunkFiles || mode == mdBrokenLinks) {
    bars_[1]->SetMax(capacity);
    bars_[1]->SetPosition(all);
    ShowBar(1, false);
    ShowBar(2, true);
    ShowBar(3, false);
    ShowBar(4, false);
    // Only bar 2's label is replaced; the hidden labels keep their text.
    ui::SetText(barLabels_[1], Language().GetMessage(L"sSafeToDeleteOfTotalSpace"));
  } else {
    // Bars 2 to 4 are scaled to the total found. With 100 MB found, 60 MB of it safe, bar 2 stands
    // at 60%. Bar 1 keeps the capacity scale.
    for (int n = 2; n <= 4; ++n) bars_[static_cast<size_t>(n - 1)]->SetMax(all);
    bars_[0]->SetPosition(all);
    bars_[1]->SetPosition(bySafety[sfSafe]);
    bars_[2]->SetPosition(bySafety[sfWarning]);
    bars_[3]->SetPosition(bySafety[sfCritical]);
    for (int n = 1; n <= 4; ++n) ShowBar(n, true);
    ui::SetText(barLabels_[0], PageCaption(L"labProgress1"));
    ui::SetText(barLabels_[1], PageCaption(L"labProgress2"));
  }
}

}  // namespace vtl
