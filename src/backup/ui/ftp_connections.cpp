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
  font(controls().Add(ControlKind::Other, L"labFTPConnections", hwnd(), 20, 40, 400, 18,
                      lang.GetMessage(L"sFTPConnections")).hwnd);
  auto& list = controls().Add(ControlKind::ListView, L"lvConnections", hwnd(), 20, 62, w - 40, h - 62 - 52,
                              L"", LVS_SINGLESEL, WS_EX_CLIENTEDGE);
  list_ = list.hwnd;
  ui::PrepareListView(list_, false);
  ui::SetColumns(list_, {{lang.GetMessage(L"FTPSession"), 100},
                         {lang.GetMessage(L"FTPHost"), 100},
                         {lang.GetMessage(L"FTPUsername"), 100},
                         {lang.GetMessage(L"FTPRemoteDir"), 200}});
  auto button = [&](const wchar_t* name, int x, std::function<void()> click, DWORD style = 0) {
    auto& b = controls().Add(ControlKind::Button, name, hwnd(), x, h - 40, 84, 25,
                             lang.HasSection(name) ? lang.GetText(name, L"Caption") : name + 3, style);
    font(b.hwnd);
    b.onClick = std::move(click);
  };
  button(L"btnRemove", 20, [this] { btnRemoveClick(); });
  button(L"btnOK", w - 20 - 84 - 8 - 84, [this] { btnOKClick(); }, BS_DEFPUSHBUTTON);
  button(L"btnCancel", w - 20 - 84, [this] { btnCancelClick(); });
  CentreOn(owner);
  FillList();
  return true;
}

void TfrmFTPConnections::FillList() {
  ui::ListUpdate update(list_);
  ui::ClearRows(list_);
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
  if (i >= rows_.size()) return;
  chosen_ = rows_[i];
  SetModalResult(ui::mrOk);
}

void TfrmFTPConnections::btnRemoveClick() {
  const int row = ui::SelectedRow(list_);
  if (row < 0) return;
  RemoveFtpConnection(table_, ui::CellText(list_, row, 0));
  FillList();
}

std::optional<FtpSettings> ChooseFtpConnection(HWND owner, Table& connections) {
  TfrmFTPConnections dlg(connections);
  if (!dlg.Create(owner) || dlg.FlatShowModal() != ui::mrOk) return std::nullopt;
  return dlg.Chosen();
}

}  // namespace vtl
