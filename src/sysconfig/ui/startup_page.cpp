/*
 * Drives the startup-programs page: a sortable list of the entries read from the configured
 * places, with add, edit, delete and refresh from buttons or a right-click menu. The lParam of
 * each row points at a StartupEntry owned by entries_, so rows and entries are cleared and added
 * together. Add and edit go through the modal TfrmStartUpEdit dialog and then a write to the
 * entry's place, and delete is given the registry backup table. Successful changes go to the
 * host's activity log; failures are shown in a message box unless they carry no text.
 */
#include "sysconfig/ui/startup_page.h"

#include <commctrl.h>

#include <algorithm>

#include "frame/language.h"
#include "frame/strings.h"
#include "frame/ui/gdi.h"
#include "frame/ui/glyphs.h"
#include "frame/ui/listview.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/ui/prompts.h"
#include "sysconfig/sysreg.h"
#include "frame/ui/popup_menu.h"
#include "sysconfig/ui/page_kit.h"
#include "sysconfig/ui/pages.h"

namespace vtl {

using ui::ControlKind;

namespace {

// The ids start at 1, so a menu result of 0 matches none of them.
enum : UINT { idAdd = 1, idEdit, idDelete, idRefresh };

// ListView_SortItemsEx passes item indexes as a and b; ctx carries the list and the column, and
// cells compare case-insensitively, so each click sorts ascending.
int CALLBACK CompareCells(LPARAM a, LPARAM b, LPARAM ctx) {
  const auto* c = reinterpret_cast<const std::pair<HWND, int>*>(ctx);
  return _wcsicmp(ui::CellText(c->first, static_cast<int>(a), c->second).c_str(),
                  ui::CellText(c->first, static_cast<int>(b), c->second).c_str());
}

}  // namespace

// --- The entry dialog ------------------------------------------------------------------

bool TfrmStartUpEdit::Create(HWND owner, const Data& data) {
  // Kept so that Result returns the caption, the editing flag and the other untouched fields along
  // with the edited ones.
  data_ = data;
  const int w = 440, h = 214;
  if (!CreateForm(owner, L"frmStartUpEdit", w, h)) return false;
  SetFormCaption(data.caption);
  ui::Show(HelpButton(), false);
  sysui::PageKit kit(controls());
  const TLanguage& lang = Language();
  kit.Label(L"labProgramName", hwnd(), 20, 53, 110);
  HWND name = name_ = kit.Edit(L"edProgramName", hwnd(), 134, 50, w - 154);
  kit.Label(L"labCommandLine", hwnd(), 20, 85, 110);
  // The command line is 76 pixels narrower than the name to leave room for the browse button at x
  // = w - 90 = 350.
  HWND cmd = commandLine_ = kit.Edit(L"edCommandLine", hwnd(), 134, 82, w - 154 - 76);
  ui::AddButton(controls(), L"btnAdd", hwnd(), w - 90, 81, 70, [this] { btnAddClick(); }, 24);
  kit.Label(L"labLocation", hwnd(), 20, 117, 110);
  HWND where = location_ = kit.Combo(L"cmbLocation", hwnd(), 134, 114, w - 154,
                         {lang.GetMessage(L"sLocationUserRun"), lang.GetMessage(L"sLocationMachineRun"),
                          lang.GetMessage(L"sLocationCommonStartup"), lang.GetMessage(L"sLocationUserStartup")});
  ui::SetText(name, data.name);
  ui::SetText(cmd, data.commandLine);
  sysui::SetComboIndex(where, data.source);
  ::EnableWindow(name, !data.editing);
  ::EnableWindow(where, !data.editing);
  // Places a dialog button whose click closes the dialog with `result`; its caption falls back to
  // `fallback` when the language has no section for it.
  auto button = [&](const wchar_t* id, const wchar_t* fallback, int x, int result, DWORD style) {
    auto& b = controls().Add({.kind = ControlKind::Button, .name = id, .parent = hwnd(), .x = x,
                              .y = h - 42, .w = 84, .h = 25, .text = sysui::Caption(id, fallback),
                              .style = style});
    ::SendMessageW(b.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(ui::UiFont()), FALSE);
    b.onClick = [this, result] { SetModalResult(result); };
  };
  // OK sits at 440 - 196 = 244 and Cancel at 336, 8 pixels apart, with Cancel ending 20 pixels
  // from the right edge.
  button(L"btnOk", L"OK", w - 20 - 84 - 8 - 84, ui::mrOk, BS_DEFPUSHBUTTON);
  button(L"btnCancel", L"Cancel", w - 20 - 84, ui::mrCancel, 0);
  CentreOn(owner);
  ::SetFocus(data.editing ? cmd : name);
  return true;
}

TfrmStartUpEdit::Data TfrmStartUpEdit::Result() const {
  Data d = data_;
  d.name = ui::GetText(name_);
  d.commandLine = ui::GetText(commandLine_);
  // No location chosen counts as 0.
  d.source = std::max(0, sysui::ComboIndex(location_));
  return d;
}

void TfrmStartUpEdit::btnAddClick() {
  ui::FileDialogArgs args;
  args.filter = Language().GetMessage(L"sProgramsFilter");
  // Only the first picked file is used.
  std::vector<std::wstring> picked = ui::Prompts().PickFiles(hwnd(), args);
  if (picked.empty()) return;
  const std::wstring& path = picked.front();
  ui::SetText(commandLine_, path);
  // The name is filled from the file part only when it is empty: C:\Tools\app.exe gives app.exe,
  // and a path with no slash stays whole because npos + 1 is 0.
  if (ui::GetText(name_).empty())
    ui::SetText(name_, path.substr(path.find_last_of(L"\\/") + 1));
}

bool EditStartupEntry(HWND owner, TfrmStartUpEdit::Data& data) {
  TfrmStartUpEdit dlg;
  // On Cancel or a failed create, `data` is left untouched.
  if (!dlg.Create(owner, data) || dlg.FlatShowModal() != ui::mrOk) return false;
  data = dlg.Result();
  return true;
}

// --- The page --------------------------------------------------------------------------

StartupPage::StartupPage(FeatureHost& host) : host_(host) {
  HWND page = host_.PageHandle(sysconfig_page::StartUpManager);
  ui::ControlSet& controls = host_.Controls();
  auto& list = controls.Add({.kind = ControlKind::ListView, .name = L"lvStartupManager",
                             .parent = page, .x = 16, .y = 8, .w = 541, .h = 316,
                             .style = LVS_SINGLESEL});
  list_ = list.hwnd;
  ui::PrepareListView(list_, true);
  const TLanguage& lang = Language();
  ui::SetColumns(list_, {{lang.GetMessage(L"headerProgramName"), 100},
                         {lang.GetMessage(L"headerCommandLine"), 250},
                         {lang.GetMessage(L"headerLocation"), 150}});
  // A check-box change also selects its row so that edit and delete act on it.
  list.onNotify = [this](NMHDR* hdr) -> LRESULT {
    int row = -1;
    if (ui::IsCheckChange(hdr, &row)) {
      ui::SelectRow(list_, row);
    } else if (hdr->code == NM_RCLICK) {
      ShowMenu();
    } else if (hdr->code == LVN_COLUMNCLICK) {
      // ctx only has to outlive the sort, which finishes inside this call.
      std::pair<HWND, int> ctx{list_, reinterpret_cast<NMLISTVIEW*>(hdr)->iSubItem};
      ListView_SortItemsEx(list_, CompareCells, reinterpret_cast<LPARAM>(&ctx));
    }
    return 0;
  };
  ui::SetGlyph(ui::AddButton(controls, L"btnRefreshStartup", page, 16, 332, 90, [this] { btnRefreshStartupClick(); }), ui::kGlyphRefresh);
  ui::SetGlyph(ui::AddButton(controls, L"btnAddStartup", page, 273, 332, 90, [this] { btnAddStartupClick(); }), ui::kGlyphAdd);
  ui::SetGlyph(ui::AddButton(controls, L"btnEditStartup", page, 370, 332, 90, [this] { btnEditStartupClick(); }), ui::kGlyphEdit);
  ui::SetGlyph(ui::AddButton(controls, L"btnDeleteStartup", page, 467, 332, 90, [this] { btnDeleteStartupClick(); }), ui::kGlyphDelete);
}

const StartupEntry* StartupPage::EntryOf(int row) const {
  return reinterpret_cast<const StartupEntry*>(ui::RowData(list_, row));
}

int StartupPage::AddEntryRow(StartupEntry entry) {
  // Entries are held by unique_ptr so their addresses, stored in the rows, stay put when the
  // vector grows.
  entries_.push_back(std::make_unique<StartupEntry>(std::move(entry)));
  const StartupEntry& e = *entries_.back();
  const int row = ui::AddRow(list_, e.name, -1, reinterpret_cast<LPARAM>(&e));
  ui::SetCell(list_, row, 1, e.commandLine);
  ui::SetCell(list_, row, 2, e.location);
  return row;
}

const StartupPlaces& StartupPage::Places() {
  // The system's places are fetched on first use unless SetPlaces has already supplied some.
  if (!placesSet_) SetPlaces(StartupPlaces::System());
  return places_;
}

StartupEntry* StartupPage::SelectedEntry(int& row) const {
  row = ui::SelectedRow(list_);
  // No selection gives row -1 and nullptr.
  return row >= 0 ? reinterpret_cast<StartupEntry*>(ui::RowData(list_, row)) : nullptr;
}

void StartupPage::btnRefreshStartupClick() {
  const StartupPlaces& places = Places();
  ui::ListUpdate update(list_);
  // Rows are cleared before entries_, so no row is left pointing at a freed entry.
  ui::ClearRows(list_);
  entries_.clear();
  for (StartupEntry& e : ReadStartupEntries(places)) AddEntryRow(std::move(e));
}

void StartupPage::btnAddStartupClick() {
  TfrmStartUpEdit::Data d;
  d.caption = Language().GetMessage(L"sAddStartupProgram");
  if (!EditStartupEntry(host_.Owner(), d)) return;
  // The dialog's source and name decide where the new entry is written.
  StartupChange change = WriteStartupEntry(Places(), d.source, d.name, d.commandLine);
  if (!change.ok) {
    // A shortcut that could not be saved says why; a registry failure stays silent.
    if (!change.error.empty()) ui::FlatMessageBox(host_.Owner(), ui::AppTitle(), change.error, ui::bsOk, ui::iconStop);
    return;
  }
  // The new row is selected so an edit or delete can follow at once.
  ui::SelectRow(list_, AddEntryRow(std::move(change.entry)));
  host_.AddActivityLine(FormatText(Language().GetMessage(L"S_Log_StartUpManagerAddItem"), {d.name}));
}

void StartupPage::btnEditStartupClick() {
  int row = -1;
  StartupEntry* entry = SelectedEntry(row);
  if (!entry) return;
  TfrmStartUpEdit::Data d;
  d.caption = Language().GetMessage(L"sEditStartupItem");
  d.name = entry->name;
  d.commandLine = entry->commandLine;
  d.source = entry->source;
  d.editing = true;
  if (!EditStartupEntry(host_.Owner(), d)) return;
  // OK on an untouched dialog is not a change: nothing is rewritten and nothing logged.
  if (d.commandLine == entry->commandLine) return;
  StartupChange change = ChangeStartupEntry(*entry, d.commandLine);
  if (!change.ok) {
    if (!change.error.empty()) ui::FlatMessageBox(host_.Owner(), ui::AppTitle(), change.error, ui::bsOk, ui::iconStop);
    return;
  }
  *entry = change.entry;
  // The entry is replaced in place, so the row's pointer still holds; only the command-line column
  // needs updating, since name and location cannot change here.
  ui::SetCell(list_, row, 1, d.commandLine);
  host_.AddActivityLine(FormatText(Language().GetMessage(L"S_Log_StartUpManagerEditItem"), {entry->name}));
}

void StartupPage::btnDeleteStartupClick() {
  int row = -1;
  StartupEntry* entry = SelectedEntry(row);
  if (!entry) return;
  if (!ui::Confirm(host_.Owner(), Language().GetMessage(L"DeleteStartupConfirm"))) return;
  // The delete is given the registry backup table and the StartupManager source.
  door::RegBackupBook book(host_.Tables().RegistryBackups());
  const door::Outcome o = DeleteStartupEntry(*entry, {door::RegSource::StartupManager, &book, {}, {}});
  if (!door::RegResult::Gone(o)) {
    // The row stays, and the user hears why.
    ui::FlatMessageBox(host_.Owner(), ui::AppTitle(),
                       FormatText(Language().GetMessage(L"sStartupNotRemoved"), {entry->name, door::RegReasonText(o)}),
                       ui::bsOk, ui::iconStop);
    return;
  }
  host_.AddActivityLine(FormatText(Language().GetMessage(L"S_Log_StartUpManagerDeleteItem"), {entry->name}));
  // The row goes, but its entry stays in entries_ until the next refresh.
  ui::DeleteRow(list_, row);
}

void StartupPage::ShowMenu() {
  const unsigned id = ui::PopupMenu(host_.Owner(), {{idAdd, L"sAdd"}, {idEdit, L"sEdit"}, {idDelete, L"sDelete"},
                                                      {0, nullptr}, {idRefresh, L"sRefresh"}});
  // Any other id, including 0, does nothing.
  switch (id) {
    case idAdd: btnAddStartupClick(); break;
    case idEdit: btnEditStartupClick(); break;
    case idDelete: btnDeleteStartupClick(); break;
    case idRefresh: btnRefreshStartupClick(); break;
    default: break;
  }
}

}  // namespace vtl
