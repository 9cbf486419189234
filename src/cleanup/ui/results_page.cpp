/*
 * Builds the scan results page: count and size labels, the virtual ResultsList, a side list of
 * duplicate groups, filter, selection and archive buttons, and a link to the statistics page. A
 * walking scan calls BeginWalk, which prepares columns and empties the list before handing it over
 * to be filled, and then ShowFindings. An empty-folder scan hands everything over in one
 * ShowEmptyFolders call. scanRunning_ is set when a scan starts and cleared when its findings
 * arrive. Filtering, clearing the filter and picking a duplicate group each rewrite rows and then
 * call Refresh and RefreshStatistics, which count only visible rows.
 */
#include "cleanup/ui/results_page.h"

#include <commctrl.h>

#include "cleanup/modes.h"
#include "cleanup/ui/page_labels.h"
#include "cleanup/ui/pages.h"
#include "cleanup/ui/statistics_page.h"
#include "frame/format.h"
#include "frame/language.h"
#include "frame/matcher.h"
#include "frame/ui/dpi.h"
#include "frame/ui/listview.h"
#include "frame/ui/picture_button.h"
#include "frame/ui/prompts.h"

namespace vtl {

using ui::ControlKind;

ResultsPage::ResultsPage(FeatureHost& host, const DrivesPage& drives, StatisticsPage& statistics)
    : host_(host), drives_(drives), statistics_(statistics) {
  ui::ControlSet& controls = host_.Controls();
  HWND page = host_.PageHandle(cleanup_page::ScanResults);
  AddPageLabel(controls, L"labScanResultsFilesFound", page, 16, 8, 90, 18, true);
  foundValue_ = AddPageLabel(controls, L"labScanResultsFilesFoundValue", page, 108, 8, 90, 18);
  wastingLabel_ = AddPageLabel(controls, L"labScanResultsWasting", page, 210, 8, 70, 18, true);
  wastingValue_ = AddPageLabel(controls, L"labScanResultsWastingValue", page, 282, 8, 150, 18);
  // LVS_OWNERDATA and LVS_SHAREIMAGELISTS are styles ResultsList::Attach needs.
  auto& list = controls.Add({.kind = ControlKind::ListView, .name = L"lvScanResults",
                             .parent = page, .x = 8, .y = 30, .w = 557, .h = 262,
                             .style = LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHAREIMAGELISTS});
  // The state pictures are loaded from the executable's own module.
  results_.Attach(list.hwnd, ::GetModuleHandleW(nullptr));
  // The link to the statistics page, under the list.
  linkFont_.reset(ui::MakeFont(L"Tahoma", 9, true));
  auto stats = std::make_unique<ui::PictureButton>();
  ui::PictureButton::Style style;
  style.layout = ui::PictureButton::Layout::CaptionRight;
  style.font = linkFont_.get();
  style.textColour = RGB(20, 64, 120);
  style.hoverTextColour = RGB(0, 120, 215);
  stats->Create(page, 16, 350, 200, 20, style, PageCaption(L"btnScanStatictics"));
  // controls takes ownership of the button, and its hwnd is kept so the page can show, hide or
  // place it.
  auto& statsControl = controls.Adopt(ControlKind::ImageButton, L"btnScanStatictics", std::move(stats));
  statsButton_ = statsControl.hwnd;
  statsControl.onClick = [this] { host_.ShowPage(cleanup_page::ScanStatistics); };
  // A hint is set only when the language has a section for this button.
  if (Language().HasSection(L"btnScanStatictics"))
    host_.SetHint(statsButton_, Language().GetText(L"btnScanStatictics", L"Hint"));
  // A tick changes neither counter, so there is nothing to update.
  results_.onCheck = [] {};
  results_.onOpen = [this](int) { lvScanResultsDblClick(); };
  results_.onMenu = [this](POINT pt) { ShowRowMenu(pt); };
  list.onNotify = [this](NMHDR* hdr) { return results_.OnNotify(hdr); };
  groups_ = std::make_unique<DuplicateGroupList>(
      controls, page, [this](TFile& group) { lvDuplicatesScanResultsItemSelectedChange(group); });
  // Starts hidden, with the results list at full width.
  ShowDuplicateList(false);
  const auto button = [&](const wchar_t* name, int x, int y, int w, std::function<void()> onClick) {
    return ui::AddButton(controls, name, page, x, y, w, std::move(onClick)).hwnd;
  };
  button(L"btnScanResultsSelectAll", 8, 300, 96, [this] { results_.CheckAllVisible(true); });
  button(L"btnScanResultsUnSelectAll", 108, 300, 96, [this] { results_.CheckAllVisible(false); });
  button(L"btnScaResultsFilter", 208, 300, 84, [this] { btnScaResultsFilterClick(); });
  button(L"btnScaResultsClearFilter", 296, 300, 96, [this] { btnScaResultsClearFilterClick(); });
  // Moves the link away from the position it was created at, next to the filter buttons.
  ui::PlaceWindow(statsButton_, 430, 304, 135, 20);
  button(L"btnScanResultsCleanAll", 8, 332, 96, [this] { btnScanResultsCleanAllClick(); });
  archiveActions_ = {button(L"btnScanResultsPack", 108, 332, 84, [this] { mnZipFilesClick(); }),
                     button(L"btnScanResultsBackup", 196, 332, 84, [this] { mnBackupFilesClick(); }),
                     button(L"btnScanResultsOrganize", 284, 332, 96, [this] { mnMoveFilesClick(); })};
  filter_.Create(host_.Owner());
  organize_.Create(host_.Owner(), host_.Tables().OraganizeToFolders());
}

void ResultsPage::PageShown(Page page) {
  // The statistics link is hidden in empty-folder mode and shown in every other mode.
  if (page == cleanup_page::ScanResults) ui::Show(statsButton_, host_.Mode() != mdEmptyFolders);
}

void ResultsPage::PrepareForMode() {
  const ModeId mode = host_.Mode();
  results_.SetColumns(mode == mdBrokenLinks ? ResultColumns::BrokenLinks
                      : mode == mdEmptyFolders ? ResultColumns::EmptyFolders
                                               : ResultColumns::Files);
  ShowArchiveActions(OffersArchiveActions(mode));
  ShowDuplicateList(mode == mdDuplicateFiles);
  // Group columns are set only when the group list is actually in use.
  if (mode == mdDuplicateFiles) groups_->SetColumns();
  const bool wasting = mode != mdEmptyFolders;
  ui::Show(wastingLabel_, wasting);
  ui::Show(wastingValue_, wasting);
}

void ResultsPage::ShowDuplicateList(bool show) {
  groups_->Show(show);
  // The list's right edge stays at 565. With the group list hidden, x = 8 gives width 557, the
  // width the list was created with.
  const int x = show ? 8 + DuplicateGroupList::kWidth + 4 : 8;
  ui::PlaceWindow(results_.hwnd(), x, 30, 565 - x, 262);
}

void ResultsPage::RefreshStatistics() {
  // The counters: rows the filter shows.
  uint64_t visibleBytes = 0;
  // Adds up each visible file's own Size, even for duplicate rows. Every visible row must have a
  // file.
  for (size_t i : results_.Visible()) visibleBytes += results_.RowAt(i).file->Size;
  ui::SetText(foundValue_, std::to_wstring(results_.VisibleCount()));
  ui::SetText(wastingValue_, FormatSize(visibleBytes, Language().GetMessage(L"sBytes")));
  statistics_.Refresh(results_);
}

// --- What the scans hand over -----------------------------------------------------------

ResultsList& ResultsPage::BeginWalk() {
  scanRunning_ = true;
  // Columns and controls are matched to the mode before the list is emptied. Rows the scan adds
  // stay unseen until ShowFindings calls Refresh.
  PrepareForMode();
  results_.Clear();
  groups_->Clear();
  return results_;
}

// Only sets the flag. The folders themselves arrive together in ShowEmptyFolders.
void ResultsPage::BeginEmptyFolderScan() { scanRunning_ = true; }

void ResultsPage::ListDuplicateGroups(std::vector<std::unique_ptr<TFile>> groups, DuplicateMode comparison) {
  groups_->List(std::move(groups), comparison, host_.Progress());
}

void ResultsPage::ShowFindings(const std::wstring& failure) {
  scanRunning_ = false;
  // This is the first display of the rows added during the walk.
  results_.Refresh();
  RefreshStatistics();
  host_.ShowPage(cleanup_page::ScanResults);
  // A scan that broke off is no proof that there is nothing: the user hears why instead.
  if (!failure.empty())
    ui::ShowStoppedAfterError(host_.Owner(), failure);
  else if (results_.Size() == 0)
    ui::FlatMessageBox(host_.Owner(), ui::AppTitle(), Language().GetMessage(L"sNothingFound"),
                       ui::bsOk, ui::iconInformation);
}

void ResultsPage::ShowEmptyFolders(std::vector<TFile> found, const std::wstring& failure) {
  scanRunning_ = false;
  // Run again, so the list shows the empty-folder layout before the rows go in.
  PrepareForMode();
  results_.Clear();
  // Each found entry is moved into the list, so found is left hollow.
  for (TFile& f : found) results_.Add(std::move(f));
  results_.Refresh();
  RefreshStatistics();
  host_.ShowPage(cleanup_page::ScanResults);
  ::SetFocus(results_.hwnd());
  // A scan that broke off is no proof that there is nothing: the user hears why instead.
  if (!failure.empty())
    ui::ShowStoppedAfterError(host_.Owner(), failure);
  else if (results_.Size() == 0)
    ui::FlatMessageBox(host_.Owner(), ui::AppTitle(), L"No 'empty folders' found.", ui::bsOk,
                       ui::iconInformation);
}

// --- The filter -------------------------------------------------------------------------

void ResultsPage::ApplyFilter(const FilterCriteria& criteria) {
  TMatch names;
  // The mask is compiled once and reused for every row.
  names.SetMask(criteria.nameMask);
  for (size_t i = 0; i < results_.Size(); ++i) {
    ResultsList::Row& row = results_.RowAt(i);
    row.hidden = IsHiddenByFilter(*row.file, criteria, names);
    // A row the filter hides loses its tick, so no hidden row stays ticked.
    if (row.hidden) row.checked = false;
  }
  results_.Refresh();
  RefreshStatistics();
}

void ResultsPage::btnScaResultsFilterClick() {
  // When AskFilter gives no criteria, nothing changes.
  if (std::optional<FilterCriteria> criteria = filter_.AskFilter()) ApplyFilter(*criteria);
}

void ResultsPage::btnScaResultsClearFilterClick() {
  // Clearing the filter also unticks every row, including the ones that were visible.
  for (size_t i = 0; i < results_.Size(); ++i) {
    results_.RowAt(i).hidden = false;
    results_.RowAt(i).checked = false;
  }
  results_.Refresh();
  RefreshStatistics();
}

// --- Duplicate groups -------------------------------------------------------------------

void ResultsPage::lvDuplicatesScanResultsItemSelectedChange(TFile& group) {
  // The list now holds only the chosen group's files, and earlier ticks are lost.
  results_.Clear();
  for (TFile& f : GroupFiles(group)) results_.Add(std::move(f));
  results_.Refresh();
  RefreshStatistics();
}

void ResultsPage::RefreshGroupRow() {
  if (host_.Mode() == mdDuplicateFiles) groups_->RefreshChosen();
}

void ResultsPage::KeepOneCopy() {
  // Only a content group is known to hold copies of one file; never remove its last one.
  if (host_.Mode() != mdDuplicateFiles || groups_->Comparison() != DuplicateMode::SameContent) return;
  const TFile* group = groups_->Chosen();
  // The group is checked against the ticked files. Nothing happens unless those files would remove
  // every copy.
  if (!group || !RemovesEveryCopy(*group, checkedFiles_.Files())) return;
  ui::FlatShowMessage(host_.Owner(), Language().GetMessage(L"sDuplicateKeepOneCopy"));
  // Unticks model row 0, so that at least one file is kept. SetChecked does not call onCheck.
  if (results_.Size() > 0) results_.SetChecked(0, false);
}

}  // namespace vtl
