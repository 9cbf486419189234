/*
 * Manages a list of folders, stored in the host's FolderCleaner table, whose contents can be
 * removed on request. Each row shows the Folder value of one record: adding writes both row and
 * record, and removing deletes both. Emptying a folder runs as a background job behind a
 * please-wait window and a busy scope, and its completion reports the outcome, adds to the host's
 * cleaned totals and writes an activity line.
 */
#include "cleanup/ui/folder_cleaner_page.h"

#include <shellapi.h>

#include "cleanup/foldercleaner.h"
#include "cleanup/leftovers.h"
#include "cleanup/ui/pages.h"
#include "frame//appfolder.h"
#include "frame/format.h"
#include "frame/fsutil.h"
#include "frame/language.h"
#include "frame/strings.h"
#include "frame/ui/folderrow_list.h"
#include "frame/ui/glyphs.h"
#include "frame/ui/listview.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/ui/prompts.h"

namespace vtl {

using ui::ControlKind;

// Builds the list and four buttons on the folder cleaner page; rows are filled later by
// ShowFolderList.
FolderCleanerPage::FolderCleanerPage(FeatureHost& host) : host_(host) {
  HWND page = host_.PageHandle(cleanup_page::FolderCleaner);
  ui::ControlSet& controls = host_.Controls();
  auto& list = controls.Add({.kind = ControlKind::ListView, .name = L"lvFolderCleaner",
                             .parent = page, .x = 16, .y = 8, .w = 541, .h = 316,
                             .style = LVS_SINGLESEL | LVS_SHAREIMAGELISTS});
  list_ = list.hwnd;
  ui::PrepareListView(list_, false);
  ui::UseSystemSmallIcons(list_);
  ui::SetGlyph(ui::AddButton(controls, L"btnFolderCleanerAddFolder", page, 16, 332, 104, [this] { btnFolderCleanerAddFolderClick(); }), ui::kGlyphAdd);
  ui::SetGlyph(ui::AddButton(controls, L"btnFolderCleanerRemoveFolder", page, 124, 332, 90, [this] { btnFolderCleanerRemoveFolderClick(); }), ui::kGlyphRemove);
  ui::SetGlyph(ui::AddButton(controls, L"btnFolderCleanerExploreFolder", page, 218, 332, 90, [this] { btnFolderCleanerExploreFolderClick(); }), ui::kGlyphOpenFolder);
  ui::SetGlyph(ui::AddButton(controls, L"btnFolderCleanerEmptyFolder", page, 447, 332, 110, [this] { btnFolderCleanerEmptyFolderClick(); }), ui::kGlyphDelete);
}

// Reloads every row from the table each time it is called, then focuses the list and selects the
// first row if there is one.
void FolderCleanerPage::ShowFolderList() {
  ui::SetColumns(list_, {{Language().GetText(L"lvFolderCleanerColumnName1", L"Caption"), 350}});
  ui::ListUpdate update(list_);
  ui::ClearRows(list_);
  const int icon = FolderIconIndex();
  for (const Record& r : host_.Tables().FolderCleaner().ReadAll()) ui::AddRow(list_, r.Get(L"Folder"), icon);
  ::SetFocus(list_);
  if (ui::RowCount(list_) > 0) ui::SelectRow(list_, 0);
}

void FolderCleanerPage::btnFolderCleanerAddFolderClick() {
  // This picker's title is fixed text.
  auto folder = ui::PickFolder(host_.Owner(), L"Select Folder");
  if (!folder) return;
  Record r;
  r.Set(L"Folder", *folder);
  host_.Tables().FolderCleaner().Append(r);  // a failure to store still shows the row
  // The new row is the one the buttons act on next.
  ui::SelectRow(list_, ui::AddRow(list_, *folder, FolderIconIndex()));
}

void FolderCleanerPage::btnFolderCleanerRemoveFolderClick() {
  const int row = ui::SelectedRow(list_);
  if (row < 0) return;
  // Removes every record whose folder text equals the row's text exactly, then the row itself.
  host_.Tables().FolderCleaner().DeleteByValue(L"Folder", ui::CellText(list_, row, 0), Match::Exact,
                                               Scope::All);
  ui::DeleteRow(list_, row);
}

void FolderCleanerPage::btnFolderCleanerExploreFolderClick() {
  const int row = ui::SelectedRow(list_);
  if (row < 0) return;
  ::ShellExecuteW(host_.Owner(), L"explore", WithTrailingBackslash(ui::CellText(list_, row, 0)).c_str(),
                  nullptr, nullptr, SW_SHOWNORMAL);
}

void FolderCleanerPage::btnFolderCleanerEmptyFolderClick() {
  const int row = ui::SelectedRow(list_);
  if (row < 0) return;
  const TLanguage& lang = Language();
  if (!ui::Confirm(host_.Owner(), lang.GetMessage(L"FolderCleanerEmptyFolder"))) return;
  // Tested after the confirmation, so a second request while an emptying runs ends silently once
  // confirmed.
  if (ui::BackgroundJob::StillRunning(job_)) return;
  const std::wstring folder = ui::CellText(list_, row, 0);
  // The list and the rest of the window wait while the folder empties on a worker.
  auto busy = std::make_shared<BusyScope>(host_);
  host_.PleaseWait().ShowPleaseWait(lang.GetMessage(L"sCleaningEmptyFolder"), false);
  auto done = std::make_shared<FolderCleanResult>();
  job_ = ui::BackgroundJob::Start(
      [folder, done](const ui::BackgroundJob::Context& job) { *done = EmptyListedFolder(folder, job.Work()); },
      [this, folder, done, busy]() mutable {
        host_.PleaseWait().CloseWait();
        busy.reset();
        ReportEmptied(folder, *done);
      });
}

// A refusal other than cancelling means nothing was touched: only a message is shown, with no
// totals and no activity line. A cancelled run falls through and counts what went before it
// stopped.
void FolderCleanerPage::ReportEmptied(const std::wstring& folder, const FolderCleanResult& done) {
  const TLanguage& lang = Language();
  if (!done.outcome && done.outcome.refusal != door::Refusal::Cancelled) {
    // Nothing was touched: the folder itself may not be emptied.
    ui::FlatShowMessage(host_.Owner(), FormatText(lang.GetMessage(L"sFolderNotEmptied"), {folder, DoorReason(done.outcome)}));
    return;
  }
  // What the folder gave back: files in use stay and are not counted.
  host_.AddCleaned(5, static_cast<long long>(done.files), static_cast<long long>(done.bytes));
  if (done.stayed.empty()) {
    ui::FlatShowMessage(host_.Owner(), lang.GetMessage(L"FolderCleaned"));
  } else {
    // Not "emptied": the user is told what is still there and why.
    std::vector<Leftover> stayed;
    for (const door::LeftItem& f : done.stayed) stayed.push_back({f.path, DoorReason(f.outcome)});
    ui::FlatShowMessage(host_.Owner(), LeftoversText(FormatText(lang.GetMessage(L"sFolderCleanerLeftFiles"), {folder}), stayed));
  }
  host_.AddActivityLine(FormatText(lang.GetMessage(L"S_Log_FolderCleaner_DeleteFolder"), {folder}));
}

}  // namespace vtl
