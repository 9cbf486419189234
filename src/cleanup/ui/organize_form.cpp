/*
 * Shows a dialog listing the folders stored in a table, where the user can add or remove folders
 * and pick one with OK. Create keeps the table and must run first, since the later calls read and
 * write it. OnFirstShow fills the rows from the table, the buttons keep rows and records in step,
 * and the OK handler stores the chosen path, which AskFolder returns. Each row carries item data
 * that is freed when the row is deleted.
 */
#include "cleanup/ui/organize_form.h"

#include "frame/fsutil.h"
#include "frame/language.h"
#include "frame/strings.h"
#include "frame/tables.h"
#include "frame/ui/folderrow_list.h"
#include "frame/ui/listview.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/ui/prompts.h"

namespace vtl {

using ui::ControlKind;

bool TfrmOrganize::Create(HWND owner, Table& folders) {
  table_ = &folders;
  const int w = 440, h = 330;
  if (!CreateForm(owner, L"frmOrganize", w, h)) return false;
  const TLanguage& lang = Language();
  SetFormCaption(lang.GetText(L"frmOrganize", L"Caption"));
  auto font = [](HWND c) { ::SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(ui::UiFont()), FALSE); };
  auto& label = controls().Add({.kind = ControlKind::Other, .name = L"labFolders", .parent = hwnd(),
                                .x = 16, .y = 36, .w = w - 32, .h = 18,
                                .text = lang.GetMessage(L"sFolders")});
  font(label.hwnd);
  auto& list = controls().Add({.kind = ControlKind::ListView, .name = L"lvFolders",
                               .parent = hwnd(), .x = 16, .y = 58, .w = w - 32 - 96, .h = h - 74,
                               .style = LVS_SINGLESEL | LVS_SHAREIMAGELISTS});
  list_ = list.hwnd;
  ui::PrepareListView(list_, false);
  ui::UseSystemSmallIcons(list_);
  // Column 0 holds the folder's name and column 1 its path; the path is what removal and OK read.
  ui::SetColumns(list_, {{lang.GetMessage(L"sFolder"), 120}, {lang.GetMessage(L"sPath"), 180}});
  list.onNotify = [](NMHDR* hdr) -> LRESULT {
    if (hdr->code == LVN_DELETEITEM) ui::FreeDirItem(reinterpret_cast<NMLISTVIEW*>(hdr)->lParam);
    return 0;
  };
  auto button = [&](const wchar_t* name, const wchar_t* fallback, int y,
                    std::function<void()> click, DWORD style = 0) {
    auto& b =
        controls().Add({.kind = ControlKind::Button, .name = name, .parent = hwnd(),
                        .x = w - 16 - 86, .y = y, .w = 86, .h = 25,
                        .text = lang.HasSection(name) ? lang.GetText(name, L"Caption") : fallback,
                        .style = style});
    font(b.hwnd);
    b.onClick = std::move(click);
  };
  button(L"btnAdd", L"Add...", 58, [this] { btnAddClick(); });
  button(L"btnRemove", L"Remove", 88, [this] { btnRemoveClick(); });
  button(L"btnOK", L"OK", h - 72, [this] { btnOKClick(); }, BS_DEFPUSHBUTTON);
  button(L"btnCancel", L"Cancel", h - 42, [this] { SetModalResult(ui::mrCancel); });
  return true;
}

// Forgets any earlier choice and rebuilds the rows from the table.
void TfrmOrganize::OnFirstShow() {
  chosen_.clear();
  ui::ClearRows(list_);
  for (const Record& r : table_->ReadAll()) ui::AddFolderRow(ui::RowCount(list_), list_, 0, L"", r.Get(L"Folder"));
  if (ui::RowCount(list_) > 0) ui::SelectRow(list_, 0);
}

bool TfrmOrganize::Execute() {
  CentreOn(::GetWindow(hwnd(), GW_OWNER));
  return FlatShowModal() == ui::mrOk;
}

std::optional<std::wstring> TfrmOrganize::AskFolder() {
  return ui::AskDialog<std::wstring>(L"frmOrganize", [this]() -> std::optional<std::wstring> {
    if (!Execute()) return std::nullopt;
    return ChosenFolder();
  });
}

void TfrmOrganize::ShowHelp() { ui::OpenHelp(); }

void TfrmOrganize::btnAddClick() {
  // The folder picker's title here is the plain word "Folder".
  auto folder = ui::PickFolder(hwnd(), L"Folder");
  if (!folder) return;
  // The added folder is the one OK takes next.
  const int row = ui::AddFolderRow(ui::RowCount(list_), list_, 0, L"", *folder);
  if (row >= 0) ui::SelectRow(list_, row);
  Record r;
  r.Set(L"Folder", *folder);
  table_->Append(r);
}

// The table is matched by path with a trailing backslash and without regard to case, so "C:\Data"
// matches "c:\data\"; only the first matching record is deleted.
void TfrmOrganize::btnRemoveClick() {
  const int row = ui::SelectedRow(list_);
  if (row < 0) return;
  const std::wstring path = WithTrailingBackslash(ui::CellText(list_, row, 1));
  ui::DeleteRow(list_, row);
  for (const Record& r : table_->ReadAll()) {
    if (EqualsNoCase(WithTrailingBackslash(r.Get(L"Folder")), path)) {
      table_->Delete(r.RowId);
      break;
    }
  }
}

// With no row selected the user is told and the dialog stays open.
void TfrmOrganize::btnOKClick() {
  const int row = ui::SelectedRow(list_);
  if (row < 0) {
    ui::FlatMessageBox(hwnd(), ui::AppTitle(), Language().GetMessage(L"sOrganizeNoFolders"), ui::bsOk,
                       ui::iconInformation);
    return;
  }
  chosen_ = ui::CellText(list_, row, 1);
  SetModalResult(ui::mrOk);
}

}  // namespace vtl
