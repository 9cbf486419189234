/*
 * Lists the duplicate groups to the left of the results list, with a splitter beside it. groups_
 * owns the groups, and each row holds a raw pointer to its group as row data. Selecting a row
 * hands that group to onChoose_. List replaces all the groups while driving the progress window,
 * then selects the first row. RefreshChosen recounts the selected group after some of its files
 * went.
 */
#include "cleanup/ui/duplicate_groups.h"

#include <commctrl.h>

#include <cstdint>
#include <string>
#include <utility>

#include "frame/format.h"
#include "frame/language.h"
#include "frame/ui/folderrow_list.h"
#include "frame/ui/listview.h"

namespace vtl {

using ui::ControlKind;

DuplicateGroupList::DuplicateGroupList(ui::ControlSet& controls, HWND page, std::function<void(TFile&)> onChoose)
    : onChoose_(std::move(onChoose)) {
  auto& list = controls.Add({.kind = ControlKind::ListView, .name = L"lvDuplicatesScanResults",
                             .parent = page, .x = 8, .y = 30, .w = kWidth, .h = 262,
                             .style = LVS_SINGLESEL | LVS_SHAREIMAGELISTS | LVS_SHOWSELALWAYS});
  list_ = list.hwnd;
  ui::PrepareListView(list_, false);
  ui::UseSystemSmallIcons(list_);
  list.onNotify = [this](NMHDR* hdr) -> LRESULT {
    if (hdr->code == LVN_ITEMCHANGED) {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
      // Only a row turning selected counts, so repeated state notices and deselection do not call
      // onChoose_ again.
      if ((nm->uChanged & LVIF_STATE) && (nm->uNewState & LVIS_SELECTED) && !(nm->uOldState & LVIS_SELECTED))
        if (auto* group = reinterpret_cast<TFile*>(ui::RowData(list_, nm->iItem))) onChoose_(*group);
    }
    return 0;
  };
  // The splitter is the gap between the two lists.
  splitter_ = controls.Add({.kind = ControlKind::Other, .name = L"spScanResultsSplitter", .parent = page,
                            .x = 8 + kWidth, .y = 30, .w = 4, .h = 262}).hwnd;
}

void DuplicateGroupList::Show(bool show) {
  ui::Show(list_, show);
  ui::Show(splitter_, show);
}

void DuplicateGroupList::SetColumns() {
  const TLanguage& lang = Language();
  ui::SetColumns(list_, {{lang.GetMessage(L"sFilename"), 100}, {lang.GetMessage(L"sCount"), 45},
                         {lang.GetMessage(L"sSize"), 56}});
}

void DuplicateGroupList::Clear() {
  groups_.clear();
  ui::ClearRows(list_);
}

void DuplicateGroupList::List(std::vector<std::unique_ptr<TFile>> groups, DuplicateMode comparison,
                              ui::TfrmProgress& progress) {
  // The previous Cancel handler stopped the scan job. Listing cannot be cancelled, so it is
  // dropped.
  progress.onCancel = nullptr;
  groups_ = std::move(groups);
  comparison_ = comparison;
  progress.SetFileText(Language().GetMessage(L"sDuplicateFilesPreparing"));
  // One step per group; for example, with 3 groups the bar moves 1, 2, 3 out of 3.
  progress.SetMax(static_cast<long long>(groups_.size()));
  ui::ListUpdate update(list_);
  ui::ClearRows(list_);
  long long done = 0;
  for (const auto& g : groups_) {
    const int row = ui::AddRow(list_, g->Name, GetFileTypeInfo(g->Path + g->Name).icon,
                               reinterpret_cast<LPARAM>(g.get()));
    SetCells(row, *g);
    progress.SetPosition(++done);
  }
  progress.CloseProgress();
  // The selection raises LVN_ITEMCHANGED, so onChoose_ fills the results list with the first
  // group.
  if (!groups_.empty()) ui::SelectRow(list_, 0);  // fills the results list
}

TFile* DuplicateGroupList::Chosen() const {
  return reinterpret_cast<TFile*>(ui::RowData(list_, ui::SelectedRow(list_)));
}

void DuplicateGroupList::SetCells(int row, const TFile& group) {
  ui::SetCell(list_, row, 1, std::to_wstring(group.DuplicateCount));
  ui::SetCell(list_, row, 2, FormatSize(group.DuplicateSize, Language().GetMessage(L"sBytes")));
}

void DuplicateGroupList::RefreshChosen() {
  const int row = ui::SelectedRow(list_);
  auto* group = reinterpret_cast<TFile*>(ui::RowData(list_, row));
  if (!group) return;
  // What is left of the group on the disk, as the results list shows it.
  const std::vector<TFile> files = GroupFiles(*group);
  std::uint64_t bytes = 0;
  for (const TFile& f : files) bytes += f.Size;
  group->DuplicateCount = static_cast<std::uint32_t>(files.size());
  group->DuplicateSize = bytes;
  SetCells(row, *group);
}

}  // namespace vtl
