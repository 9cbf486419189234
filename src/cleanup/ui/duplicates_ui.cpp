// The duplicate groups on the results page: the group list at the left, the files of the
// chosen group in the results list, and the rule that a content group keeps one copy.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include "cleanup/ui/cleanup_pages.h"
#include "frame/format.h"
#include "frame/language.h"
#include "frame/ui/background_job.h"
#include "frame/ui/dpi.h"
#include "frame/ui/folderrow_list.h"
#include "frame/ui/listview.h"
#include "frame/ui/prompts.h"

namespace vtl {

using ui::ControlKind;

namespace {
constexpr int kGroupListWidth = 205;
}

// Builds the group list and the splitter on the results page, both hidden until a duplicate scan
// lists its groups; the results list keeps its full width until then.
void CleanupPages::BuildDuplicateList() {
  HWND page = host_.PageHandle(cleanup_page::ScanResults);
  auto& list = controls_.Add({.kind = ControlKind::ListView, .name = L"lvDuplicatesScanResults",
                              .parent = page, .x = 8, .y = 30, .w = kGroupListWidth, .h = 262,
                              .style = LVS_SINGLESEL | LVS_SHAREIMAGELISTS | LVS_SHOWSELALWAYS});
  groupList_ = list.hwnd;
  ui::PrepareListView(groupList_, false);
  ui::UseSystemSmallIcons(groupList_);
  // Only a row that turns selected refills the results list; deselection and other state changes
  // pass through unanswered.
  list.onNotify = [this](NMHDR* hdr) -> LRESULT {
    if (hdr->code == LVN_ITEMCHANGED) {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
      if ((nm->uChanged & LVIF_STATE) && (nm->uNewState & LVIS_SELECTED) && !(nm->uOldState & LVIS_SELECTED))
        lvDuplicatesScanResultsItemSelectedChange(nm->iItem);
    }
    return 0;
  };
  // The splitter is the gap between the two lists.
  splitter_ = controls_.Add({.kind = ControlKind::Other, .name = L"spScanResultsSplitter", .parent = page,
                             .x = 8 + kGroupListWidth, .y = 30, .w = 4, .h = 262}).hwnd;
  ShowDuplicateList(false);
}

void CleanupPages::ShowDuplicateList(bool show) {
  ui::Show(groupList_, show);
  ui::Show(splitter_, show);
  // With the list shown the results list starts right of the 4-wide splitter: x = 8 + 205 + 4 =
  // 217, width 565 - 217 = 348; hidden, it spans x = 8, width 557.
  const int x = show ? 8 + kGroupListWidth + 4 : 8;
  ui::PlaceWindow(results_.hwnd(), x, 30, 565 - x, 262);
}

// The content button is tested first, so it wins if both are ticked; with neither ticked the
// comparison is by name and size.
DuplicateMode CleanupPages::ChosenDuplicateMode() const {
  if (ui::IsChecked(matchContent_)) return DuplicateMode::SameContent;
  if (ui::IsChecked(matchNameOnly_)) return DuplicateMode::NameOnly;
  return DuplicateMode::NameAndSize;
}

// Runs inside the background job, so the progress window is only touched through job.Post and the
// PostedProgress wrapper. Cancelling stops the whole job.
std::vector<std::unique_ptr<TFile>> CleanupPages::CompareDuplicates(const ui::BackgroundJob::Context& job,
                                                                     std::wstring& failure) {
  ui::TfrmProgress& progress = host_.Progress();
  const bool content = finder_.Mode() == DuplicateMode::SameContent;
  job.Post([this, content, &progress] {
    const TLanguage& lang = Language();
    progress.SetFileText(lang.GetMessage(content ? L"sDuplicateFilesComparing" : L"sDuplicateFilesSelecting"));
    progress.SetAnimationVisible(false);
    progress.SetCancelVisible(content);  // reading contents can take a while: it can be stopped
    progress.SetPosition(0);
    progress.ShowProgress(host_.Owner());
    progress.onCancel = [job = job_] { job->Stop(); };
  });
  ui::PostedProgress shown(job, progress);
  std::wstring completing;
  auto groups = finder_.Complete(job.Work(), &shown, &completing);
  // A failure reported earlier in the job is kept; the comparison's own message fills it only when
  // it is still empty.
  if (failure.empty()) failure = std::move(completing);
  return groups;
}

// Takes ownership of the groups: each row keeps a raw pointer to its group as row data, so groups_
// must outlive the rows. The comparison is over, so its cancel handler is dropped first.
void CleanupPages::ListDuplicateGroups(std::vector<std::unique_ptr<TFile>> groups) {
  ui::TfrmProgress& progress = host_.Progress();
  progress.onCancel = nullptr;
  groups_ = std::move(groups);
  progress.SetFileText(Language().GetMessage(L"sDuplicateFilesPreparing"));
  progress.SetMax(static_cast<long long>(groups_.size()));
  ui::ListUpdate update(groupList_);
  ui::ClearRows(groupList_);
  long long done = 0;
  for (const auto& g : groups_) {
    const int row = ui::AddRow(groupList_, g->Name, GetFileTypeInfo(g->Path + g->Name).icon,
                               reinterpret_cast<LPARAM>(g.get()));
    SetGroupCells(row, *g);
    progress.SetPosition(++done);
  }
  progress.CloseProgress();
  // Selecting the first row fires the list's change notification, which fills the results list
  // with that group's files.
  if (!groups_.empty()) ui::SelectRow(groupList_, 0);  // fills the results list
}

void CleanupPages::SetGroupCells(int row, const TFile& group) {
  ui::SetCell(groupList_, row, 1, std::to_wstring(group.DuplicateCount));
  ui::SetCell(groupList_, row, 2, FormatSize(group.DuplicateSize, Language().GetMessage(L"sBytes")));
}

// Recounts the chosen group from the files still on disk, e.g. three left of 10, 10 and 20 bytes
// give count 3 and size 40.
void CleanupPages::RefreshGroupRow() {
  if (host_.Mode() != mdDuplicateFiles) return;
  const int row = ui::SelectedRow(groupList_);
  auto* group = reinterpret_cast<TFile*>(ui::RowData(groupList_, row));
  if (!group) return;
  // What is left of the group on the disk, as the results list shows it.
  const std::vector<TFile> files = GroupFiles(*group);
  std::uint64_t bytes = 0;
  for (const TFile& f : files) bytes += f.Size;
  group->DuplicateCount = static_cast<std::uint32_t>(files.size());
  group->DuplicateSize = bytes;
  SetGroupCells(row, *group);
}

void CleanupPages::lvDuplicatesScanResultsItemSelectedChange(int row) {
  auto* group = reinterpret_cast<TFile*>(ui::RowData(groupList_, row));
  if (!group) return;
  results_.Clear();
  for (TFile& f : GroupFiles(*group)) results_.Add(std::move(f));
  results_.Refresh();
  RefreshStatistics();
}

// Applies only to a content comparison. When the ticked files would remove every copy of the
// chosen group, the user is told and the first row of the results list is unticked, so one copy
// stays.
bool CleanupPages::KeepOneCopy() {
  // Only a content group is known to hold copies of one file; never remove its last one.
  if (host_.Mode() != mdDuplicateFiles || finder_.Mode() != DuplicateMode::SameContent) return true;
  auto* group = reinterpret_cast<TFile*>(ui::RowData(groupList_, ui::SelectedRow(groupList_)));
  if (!group) return true;
  if (!RemovesEveryCopy(*group, checkedFiles_.Files())) return true;
  ui::FlatShowMessage(host_.Owner(), Language().GetMessage(L"sDuplicateKeepOneCopy"));
  if (results_.Size() > 0) results_.SetChecked(0, false);
  return true;
}

}  // namespace vtl
