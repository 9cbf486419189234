/*
 * Runs a modal dialog over a table of saved FTP connections. Create builds the form, its list and
 * three buttons, then fills the list from the table. Each list row stores its index into rows_ as
 * item data, so OK maps the selected row back to the settings read by the last fill, while Remove
 * deletes by the session text and refills. ChooseFtpConnection shows the dialog and returns the
 * chosen settings only when it closes with OK.
 */
#include "backup/ui/ftp_connections.h"

#include "frame/language.h"
#include "frame/tables.h"
#include "frame/ui/listview.h"

namespace vtl {

using ui::ControlKind;

bool TfrmFTPConnections::Create(HWND owner) {
  const int w = 560, h = 330;
  if (!CreateForm(owner, L"frmFTPConnections", w, h)) return false;
  const TLanguage& lang = Language();
  SetFormCaption(lang.GetMessage(L"sFTPConnections"));
  ui::Show(HelpButton(), false);
  auto font = [](HWND c) { ::SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(ui::UiFont()), FALSE); };
  font(controls().Add({.kind = ControlKind::Other, .name = L"labFTPConnections", .parent = hwnd(),
                       .x = 20, .y = 40, .w = 400, .h = 18,
                       .text = lang.GetMessage(L"sFTPConnections")}).hwnd);
  auto& list = controls().Add({.kind = ControlKind::ListView, .name = L"lvConnections",
                               .parent = hwnd(), .x = 20, .y = 62, .w = w - 40, .h = h - 62 - 52,
                               .style = LVS_SINGLESEL, .exStyle = WS_EX_CLIENTEDGE});
  list_ = list.hwnd;
  ui::PrepareListView(list_, false);
  ui::SetColumns(list_, {{lang.GetMessage(L"FTPSession"), 100},
                         {lang.GetMessage(L"FTPHost"), 100},
                         {lang.GetMessage(L"FTPUsername"), 100},
                         {lang.GetMessage(L"FTPRemoteDir"), 200}});
  // A button's caption comes from the language section named after the control when that section
  // exists; otherwise it is the name past its first three characters, so "btnRemove" shows
  // "Remove".
  auto button = [&](const wchar_t* name, int x, std::function<void()> click, DWORD style = 0) {
    auto& b = controls().Add({.kind = ControlKind::Button, .name = name, .parent = hwnd(), .x = x,
                              .y = h - 40, .w = 84, .h = 25,
                              .text = lang.HasSection(name) ? lang.GetText(name, L"Caption") : name + 3,
                              .style = style});
    font(b.hwnd);
    b.onClick = std::move(click);
  };
  button(L"btnRemove", 20, [this] { btnRemoveClick(); });
  // OK sits one button width and an 8-pixel gap left of Cancel: with w = 560, OK lands at x = 364
  // and Cancel at x = 456.
  button(L"btnOK", w - 20 - 84 - 8 - 84, [this] { btnOKClick(); }, BS_DEFPUSHBUTTON);
  button(L"btnCancel", w - 20 - 84, [this] { btnCancelClick(); });
  CentreOn(owner);
  FillList();
  return true;
}

void TfrmFTPConnections::FillList() {
  ui::ListUpdate update(list_);
  ui::ClearRows(list_);
  // rows_ is replaced on every fill after the rows are cleared, so each row's item data indexes
  // the current rows_.
  rows_ = ReadFtpConnections(table_);
  for (size_t i = 0; i < rows_.size(); ++i) {
    const FtpSettings& s = rows_[i];
    int row = ui::AddRow(list_, s.session, -1, static_cast<LPARAM>(i));
    ui::SetCell(list_, row, 1, s.host);
    ui::SetCell(list_, row, 2, s.user);
    ui::SetCell(list_, row, 3, s.dir);
  }
}

void TfrmFTPConnections::btnOKClick() {
  const int row = ui::SelectedRow(list_);
  if (row < 0) return;  // the dialog stays open until a connection is chosen
  const size_t i = static_cast<size_t>(ui::RowData(list_, row));
  // An index beyond rows_ leaves the dialog open, just as having no selection does.
  if (i >= rows_.size()) return;
  chosen_ = rows_[i];
  SetModalResult(ui::mrOk);
}

void TfrmFTPConnections::btnRemoveClick() {
  const int row = ui::SelectedRow(list_);
  if (row < 0) return;
  // Removal goes by the session name shown in the first column; the list is then reread so the
  // indices match the table again.
  RemoveFtpConnection(table_, ui::CellText(list_, row, 0));
  FillList();
}

std::optional<FtpSettings> ChooseFtpConnection(HWND owner, Table& connections) {
  TfrmFTPConnections dlg(connections);
  if (!dlg.Create(owner) || dlg.FlatShowModal() != ui::mrOk) return std::nullopt;
  return dlg.Chosen();
}

}  // namespace vtl
