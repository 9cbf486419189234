#pragma once
#include "frame/ui/layer.h"
// The duplicate groups at the left of the results page: one row per group with its count
// and size; choosing a row shows the group's files in the results list.
#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "cleanup/duplicates.h"
#include "cleanup/tfile.h"
#include "frame/ui/controls.h"
#include "frame/ui/waitforms.h"

namespace vtl {

class DuplicateGroupList {
public:
  static constexpr int kWidth = 205;

  // Made hidden on `page`, with the splitter beside it; `onChoose` hears the group the user
  // chose.
  DuplicateGroupList(ui::ControlSet& controls, HWND page, std::function<void(TFile& group)> onChoose);
  DuplicateGroupList(const DuplicateGroupList&) = delete;
  DuplicateGroupList& operator=(const DuplicateGroupList&) = delete;

  void Show(bool show);
  void SetColumns();
  void Clear();
  // Lists what a comparison by `comparison` grouped, counting on `progress`, and chooses the
  // first group.
  void List(std::vector<std::unique_ptr<TFile>> groups, DuplicateMode comparison, ui::TfrmProgress& progress);
  // The chosen group; nullptr when none is.
  TFile* Chosen() const;
  // The chosen group's count and size, after some of its files went.
  void RefreshChosen();
  // How the listed groups were compared: only a content group is known to hold copies of
  // one file.
  DuplicateMode Comparison() const { return comparison_; }
  const std::vector<std::unique_ptr<TFile>>& Groups() const { return groups_; }

private:
  void SetCells(int row, const TFile& group);

  HWND list_ = nullptr, splitter_ = nullptr;
  std::vector<std::unique_ptr<TFile>> groups_;
  DuplicateMode comparison_ = DuplicateMode::NameAndSize;
  std::function<void(TFile&)> onChoose_;
};

}  // namespace vtl
