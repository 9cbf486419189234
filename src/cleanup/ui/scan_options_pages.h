#pragma once
#include "frame/ui/layer.h"
// The disk scans' pages inside the shared options page: the junk patterns, the large-file
// limit, the old-file age, and how duplicates match with the names they never list.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/duplicates.h"
#include "frame/ui/feature.h"
#include "frame/ui/spin.h"

namespace vtl {

class ScanOptionsPages {
public:
  explicit ScanOptionsPages(FeatureHost& host);
  ScanOptionsPages(const ScanOptionsPages&) = delete;
  ScanOptionsPages& operator=(const ScanOptionsPages&) = delete;

  // Sets the options page's description for the chosen scan.
  void FeatureChosen(std::wstring_view button);

  void ReloadJunkPatterns();
  void btnAddJunkFilesOptionClick();
  void btnDeleteJunkFilesOptionsClick();
  std::vector<std::wstring> JunkPatterns() const;
  std::wstring JunkMaskText() const;

  uint64_t LargeLimit() const;
  int OldAgeDays() const;
  ui::DecimalSpin& LargeValue() { return large_; }
  ui::DecimalSpin& OldValue() { return old_; }

  void ReloadAllowedDuplicates();
  void btnAddAllowedDuplicatesClick();
  void btnDeleteAllowedDuplicatesClick();
  std::vector<std::wstring> AllowedDuplicates() const;
  DuplicateMode ChosenDuplicateMode() const;

private:
  FeatureHost& host_;
  HWND patterns_ = nullptr, allowed_ = nullptr;
  HWND sizeUnits_ = nullptr, agePeriods_ = nullptr;
  HWND matchNameAndSize_ = nullptr, matchNameOnly_ = nullptr, matchContent_ = nullptr;
  ui::DecimalSpin large_, old_;
};

}  // namespace vtl
