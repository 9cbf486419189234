/*
 * Manages the list of scan targets on the Drives page, where each row is a drive or folder with a
 * tick box. The constructor fills it with the fixed drives from C to Z. AddTarget and user ticks
 * both go through the host-root check: ticking such a drive by hand asks the user, and
 * quietTargets_ silences the question while the program sets ticks itself. Each row carries a
 * directory item that is freed when the row is deleted. Targets() turns the rows into ScanTarget
 * values for the scans. FeatureChosen and then PageShown decide whether the list takes keyboard
 * focus.
 */
#include "cleanup/ui/drives_page.h"

#include <commctrl.h>

#include <utility>

#include "cleanup/ui/page_labels.h"
#include "cleanup/ui/pages.h"
#include "frame/fsutil.h"
#include "frame/language.h"
#include "frame/strings.h"
#include "frame/ui/folderrow_list.h"
#include "frame/ui/listview.h"
#include "frame/ui/prompts.h"

namespace vtl {

namespace {

// ListView_SortItemsEx passes row indices as a and b, and data points to the (list, column) pair.
// CompareStringEx returns 1, 2 or 3 for less, equal or greater; subtracting 2 gives the -1, 0 or 1
// the sort expects.
int CALLBACK CompareDriveRows(LPARAM a, LPARAM b, LPARAM data) {
  auto* ctx = reinterpret_cast<std::pair<HWND, int>*>(data);
  const std::wstring ta = ui::CellText(ctx->first, static_cast<int>(a), ctx->second);
  const std::wstring tb = ui::CellText(ctx->first, static_cast<int>(b), ctx->second);
  return ::CompareStringEx(LOCALE_NAME_USER_DEFAULT, NORM_IGNORECASE, ta.c_str(), -1, tb.c_str(), -1,
                           nullptr, nullptr, 0) - 2;
}

}  // namespace

DrivesPage::DrivesPage(FeatureHost& host) : host_(host) {
  ui::ControlSet& controls = host_.Controls();
  HWND page = host_.PageHandle(cleanup_page::Drives);
  auto& list = controls.Add({.kind = ui::ControlKind::ListView, .name = L"DrivesList", .parent = page,
                             .x = 16, .y = 8, .w = 541, .h = 296,
                             .style = LVS_SINGLESEL | LVS_SHAREIMAGELISTS});
  drives_ = list.hwnd;
  ui::PrepareListView(drives_, true);
  ui::UseSystemSmallIcons(drives_);
  const TLanguage& lang = Language();
  ui::SetColumns(drives_, {{lang.GetMessage(L"sDrivePath"), 200}, {lang.GetMessage(L"sFullPath"), 320}});
  list.onNotify = [this](NMHDR* hdr) { return OnNotify(hdr); };
  ui::AddButton(controls, L"btnAllDrives", page, 16, 316, 104, [this] { btnAllDrivesClick(); });
  ui::AddButton(controls, L"btnAddScanDrive", page, 126, 316, 110, [this] { btnAddScanDriveClick(); });
  ui::AddButton(controls, L"btnDeleteDrive", page, 242, 316, 90, [this] { btnDeleteDriveClick(); });
  ui::AddButton(controls, L"btnClearAllPaths", page, 338, 316, 90, [this] { btnClearAllPathsClick(); });
  btnAllDrivesClick();
}

LRESULT DrivesPage::OnNotify(NMHDR* hdr) {
  int row = -1;
  if (hdr->code == LVN_DELETEITEM) {
    // Each row owns its directory item through lParam; it is released here, as the row goes.
    ui::FreeDirItem(reinterpret_cast<NMLISTVIEW*>(hdr)->lParam);
  } else if (ui::IsCheckChange(hdr, &row)) {
    ui::SelectRow(drives_, row);
    if (!quietTargets_ && ui::IsRowChecked(drives_, row)) {
      const TDirItem* item = ui::DirItemOf(drives_, row);
      if (item && !ConfirmHostRootTarget(item->Path)) {
        // Unticking raises another check change. The flag keeps that change from asking a second
        // time.
        quietTargets_ = true;
        ui::SetRowChecked(drives_, row, false);
        quietTargets_ = false;
      }
    }
  } else if (hdr->code == LVN_COLUMNCLICK) {
    // The context lives on the stack, which holds because the sort runs synchronously inside this
    // call.
    std::pair<HWND, int> ctx{drives_, reinterpret_cast<NMLISTVIEW*>(hdr)->iSubItem};
    ListView_SortItemsEx(drives_, CompareDriveRows, reinterpret_cast<LPARAM>(&ctx));
  }
  return 0;
}

void DrivesPage::FeatureChosen(std::wstring_view button) {
  // A scan feature opens on its targets, with the keyboard in the list.
  focusTargets_ = !EqualsNoCase(button, L"btnFolderCleaner") && !EqualsNoCase(button, L"btnRestoreDeletedFiles");
}

void DrivesPage::PageShown(Page page) {
  // The target list always has a row in focus, so the keyboard has somewhere to start.
  if (page == cleanup_page::Drives) {
    if (ui::SelectedRow(drives_) < 0 && ui::RowCount(drives_) > 0) ui::SelectRow(drives_, 0);
    if (focusTargets_) ::SetFocus(drives_);
  }
  // Reset on every page shown, so focus is taken only on the first showing after a feature was
  // chosen.
  focusTargets_ = false;
}

void DrivesPage::AddTarget(const std::wstring& path, bool ticked) {
  // The identifier of a target row is the row count plus 102.
  quietTargets_ = true;
  // A negative row means the add failed, and then no tick is set.
  const int row = ui::AddFolderRow(ui::RowCount(drives_) + 102, drives_, 1, L"", path);
  if (row >= 0) ui::SetRowChecked(drives_, row, ticked);
  quietTargets_ = false;
}

bool DrivesPage::ConfirmHostRootTarget(const std::wstring& path) {
  // Only the drive itself: a folder picked inside it is the user's precise choice.
  if (path.size() < 2 || path.size() > 3 || path[1] != L':' || (path.size() == 3 && path[2] != L'\\') ||
      !IsHostRootDrive(path[0]))
    return true;
  return ui::FlatMessageBox(host_.Owner(), Language().GetText(L"Application", L"Caption"),
                            FormatText(Language().GetMessage(L"sHostRootDriveWarning"), {path}), ui::bsYesNo,
                            ui::iconExclamation) == ui::mrYes;
}

void DrivesPage::btnAllDrivesClick() {
  ui::ListUpdate update(drives_);
  ui::ClearRows(drives_);
  // Letters A and B are skipped; the list is rebuilt from nothing on each press.
  for (wchar_t letter = L'C'; letter <= L'Z'; ++letter) {
    const std::wstring root = std::wstring(1, letter) + L":\\";
    // Under Wine one "fixed" drive is the whole host ("/"): listed, but not ticked.
    if (::GetDriveTypeW(root.c_str()) == DRIVE_FIXED) AddTarget(root, !IsHostRootDrive(letter));
  }
}

void DrivesPage::btnAddScanDriveClick() {
  auto folder = ui::PickFolder(host_.Owner(), PageCaption(L"SelectDirectoryCaption"));
  if (!folder) return;
  // A host-root folder is added either way, ticked only if the user agrees. Selecting the last row
  // assumes the new row was appended at the end.
  AddTarget(*folder, ConfirmHostRootTarget(*folder));
  ui::SelectRow(drives_, ui::RowCount(drives_) - 1);
}

void DrivesPage::btnDeleteDriveClick() {
  const int row = ui::SelectedRow(drives_);
  // With no row selected, nothing happens.
  if (row >= 0) ui::DeleteRow(drives_, row);
}

void DrivesPage::btnClearAllPathsClick() { ui::ClearRows(drives_); }

std::vector<ScanTarget> DrivesPage::Targets() const {
  std::vector<ScanTarget> out;
  for (int i = 0; i < ui::RowCount(drives_); ++i) {
    const TDirItem* item = ui::DirItemOf(drives_, i);
    // The path comes from the full-path column. A row without an item counts as fixed.
    out.push_back({ui::CellText(drives_, i, 1), ui::IsRowChecked(drives_, i),
                   item && item->NotFixed != 0});
  }
  return out;
}

}  // namespace vtl
