/*
 * Builds the AddRemovePrograms page: a list of uninstall entries read from the registry places in
 * keys_, with buttons and a right-click menu to refresh, uninstall or delete an entry, plus a
 * properties view. Each row's data is its index into entries_, so EntryOf maps rows back even
 * after sorting, and every refresh rebuilds entries_ and the rows together. Uninstalling runs the
 * entry's own command through RunAndWaitPumped while the host is busy. Deleting is offered only
 * for entries whose command cannot start. Both removals go through RemoveEntry, which saves the
 * key to a registry backup first and reports any refusal.
 */
#include "sysconfig/ui/uninstall_page.h"

#include "frame/language.h"
#include "frame/ui/dpi.h"
#include "frame/ui/gdi.h"
#include "frame/ui/glyphs.h"
#include "frame/ui/listview.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/regfile.h"
#include "frame/strings.h"
#include "frame/ui/prompts.h"
#include "frame/win/handles.h"
#include "frame/ui/row_images.h"
#include "sysconfig/sysreg.h"
#include "frame/ui/popup_menu.h"
#include "sysconfig/ui/page_kit.h"
#include "sysconfig/ui/pages.h"

namespace vtl {

using ui::ControlKind;

namespace {

// Menu command ids, all nonzero; any other result of the menu falls to the default case in
// ShowMenu.
enum : UINT { idUninstall = 1, idDelete, idRefresh, idProperties };
// Image indexes in the "Recovery" strip used for startable and broken entries.
constexpr int kImageValid = 4, kImageBroken = 5;

// ListView_SortItemsEx passes item positions, not row data, so the first-column texts are read by
// position and compared without regard to case. Sorting moves rows only; their row data still
// points at the same entries_ elements.
int CALLBACK CompareNames(LPARAM a, LPARAM b, LPARAM list) {
  HWND lv = reinterpret_cast<HWND>(list);
  return _wcsicmp(ui::CellText(lv, static_cast<int>(a), 0).c_str(), ui::CellText(lv, static_cast<int>(b), 0).c_str());
}

}  // namespace

// Returns the process exit code, or (DWORD)-1 when the process cannot be started.
DWORD RunAndWaitPumped(const std::wstring& commandLine) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into its command-line buffer, so it gets a writable copy.
  std::wstring cmd = commandLine;
  if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS | CREATE_NEW_CONSOLE,
                        nullptr, nullptr, &si, &pi))
    return static_cast<DWORD>(-1);
  win::KernelHandle process(pi.hProcess), thread(pi.hThread);
  // The window keeps painting while the uninstaller runs; input is held off by the caller.
  for (;;) {
    // Wakes when the process ends or when input arrives. WAIT_OBJECT_0 + 1 means messages are
    // waiting; any other result, such as the process ending, ends the loop.
    const DWORD w = ::MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, INFINITE, QS_ALLINPUT);
    if (w != WAIT_OBJECT_0 + 1) break;
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // The quit message is posted again so that the caller's message loop still receives it.
      if (msg.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  // The final wait makes sure the process has ended before its exit code is read; if reading
  // fails, -1 remains.
  DWORD code = static_cast<DWORD>(-1);
  ::WaitForSingleObject(pi.hProcess, INFINITE);
  ::GetExitCodeProcess(pi.hProcess, &code);
  return code;
}

// keys_ starts with the system's uninstall places; SetKeys can replace them before the next
// refresh.
UninstallPage::UninstallPage(FeatureHost& host) : host_(host), keys_(SystemUninstallKeys()) {
  HWND page = host_.PageHandle(sysconfig_page::AddRemovePrograms);
  ui::ControlSet& controls = host_.Controls();
  auto& list = controls.Add({.kind = ControlKind::ListView, .name = L"lvAddRemovePrograms",
                             .parent = page, .x = 16, .y = 8, .w = 541, .h = 316,
                             .style = LVS_SINGLESEL});
  list_ = list.hwnd;
  ui::PrepareListView(list_, true);
  // The image list is made again for each DPI the list is shown at.
  ui::KeepRowImagesAtDpi(list_, LVSIL_SMALL, [](int dpi) { return ui::MakeStripImageList(L"Recovery", RGB(255, 0, 255), dpi); });
  ui::SetColumns(list_, {{Language().GetMessage(L"headerProgramName"), 450}});
  list.onNotify = [this](NMHDR* hdr) -> LRESULT {
    int row = -1;
    // A checkbox change also selects that row, so the actions apply to the entry just clicked.
    if (ui::IsCheckChange(hdr, &row)) {
      ui::SelectRow(list_, row);
    } else if (hdr->code == NM_RCLICK) {
      ShowMenu();
    } else if (hdr->code == LVN_COLUMNCLICK) {
      // A click on any column sorts by program name.
      ListView_SortItemsEx(list_, CompareNames, reinterpret_cast<LPARAM>(list_));
    }
    return 0;
  };
  ui::SetGlyph(ui::AddButton(controls, L"btnAddRemoveProgramsRefresh", page, 16, 332, 90, [this] { btnAddRemoveProgramsRefreshClick(); }), ui::kGlyphRefresh);
  ui::SetGlyph(ui::AddButton(controls, L"btnAddRemoveProgramsUninstall", page, 357, 332, 96, [this] { btnAddRemoveProgramsUninstallClick(); }), ui::kGlyphRemove);
  ui::SetGlyph(ui::AddButton(controls, L"btnAddRemoveProgramsDelete", page, 459, 332, 98, [this] { btnAddRemoveProgramsDeleteClick(); }), ui::kGlyphDelete);
}

// Reads the row data as an index into entries_; row -1 or an index outside entries_ gives nullptr.
const UninstallEntry* UninstallPage::EntryOf(int row) const {
  const auto i = static_cast<size_t>(ui::RowData(list_, row));
  return row >= 0 && i < entries_.size() ? &entries_[i] : nullptr;
}

const UninstallEntry* UninstallPage::Selected() const {
  const int row = ui::SelectedRow(list_);
  return row >= 0 ? EntryOf(row) : nullptr;
}

void UninstallPage::btnAddRemoveProgramsRefreshClick() {
  // Rows and entries_ are replaced together, so each row's index refers to the list just read.
  ui::ListUpdate update(list_);
  ui::ClearRows(list_);
  entries_ = ReadUninstallEntries(keys_);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const UninstallEntry& e = entries_[i];
    // A broken command gets its own image, which also marks the rows that the delete action
    // accepts.
    const int row = ui::AddRow(list_, e.displayName, e.startable ? kImageValid : kImageBroken, static_cast<LPARAM>(i));
    ui::SetCell(list_, row, 1, e.keyName);
  }
}

void UninstallPage::btnAddRemoveProgramsUninstallClick() {
  const UninstallEntry* sel = Selected();
  if (!sel) return;
  // A copy, because the refresh below replaces entries_ and would leave sel pointing into freed
  // storage.
  const UninstallEntry e = *sel;
  const TLanguage& lang = Language();
  // An entry whose command cannot start is never run; the user is told instead.
  if (!e.startable) {
    ui::FlatMessageBox(host_.Owner(), ui::AppTitle(), lang.GetMessage(L"sUninstallInvalidInfo"),
                       ui::bsOk, ui::iconInformation);
    return;
  }
  if (!ui::Confirm(host_.Owner(), FormatText(lang.GetMessage(L"UninstallConfirm"), {e.displayName}))) return;
  DWORD code;
  {
    // The busy scope ends when the uninstaller ends, before the refresh and any messages.
    BusyScope busy(host_);
    code = RunAndWaitPumped(e.command);
  }
  // An uninstaller that left its entry behind has it removed here; when that fails (no
  // administrator rights) the user is told rather than the log claiming it was done.
  if (code == 0 && RemoveEntry(e)) host_.AddActivityLine(FormatText(lang.GetMessage(L"S_Log_AddRemoveUninstallItem"), {e.displayName}));
  // The list is refreshed whatever the result, since the uninstaller may have removed its entry
  // itself.
  btnAddRemoveProgramsRefreshClick();
  // -1 means the command never started; any other nonzero code is shown as a number, for example
  // an exit code of 3 appears as "3".
  if (code != 0) {
    // The entry stays; the user and the report hear how the uninstaller ended.
    const std::wstring how = code == static_cast<DWORD>(-1)
                                 ? lang.GetMessage(L"sUninstallerNotStarted")
                                 : FormatText(lang.GetMessage(L"sUninstallerExitCode"), {std::to_wstring(code)});
    host_.AddActivityLine(FormatText(lang.GetMessage(L"S_Log_AddRemoveUninstallFailed"), {e.displayName, how}));
    ui::FlatMessageBox(host_.Owner(), ui::AppTitle(), FormatText(lang.GetMessage(L"sUninstallFailed"), {e.displayName, how}),
                       ui::bsOk, ui::iconExclamation);
  }
}

void UninstallPage::btnAddRemoveProgramsDeleteClick() {
  const UninstallEntry* sel = Selected();
  // Only entries whose command cannot start may be deleted; startable ones go through their own
  // uninstaller.
  if (!sel || sel->startable) return;
  // Copied for the same reason as in the uninstall action: the refresh replaces entries_.
  const UninstallEntry e = *sel;
  const TLanguage& lang = Language();
  // One program may be registered in both registry views: the question names the very
  // entry that goes.
  const std::wstring question = FormatText(lang.GetMessage(L"DeleteUninstallConfirm"), {e.displayName}) + L"\r\n\r\n" +
                                FormatText(lang.GetMessage(L"sUninstallEntryPlace"), {UninstallEntryPlace(e)});
  if (!ui::Confirm(host_.Owner(), question)) return;
  if (RemoveEntry(e)) host_.AddActivityLine(FormatText(lang.GetMessage(L"S_Log_AddRemoveDeleteItem"), {e.displayName}));
  btnAddRemoveProgramsRefreshClick();
}

bool UninstallPage::RemoveEntry(const UninstallEntry& e) {
  const TLanguage& lang = Language();
  // The backup book writes into the host's registry-backup table.
  door::RegBackupBook book(host_.Tables().RegistryBackups());
  // An empty backupFolder_ is passed as it stands; the message below then names
  // RegistryBackupFolder() as the place the backup was meant to go.
  const door::Outcome o = RemoveUninstallEntry(e, {door::RegSource::UninstallList, &book, backupFolder_, {}});
  // An entry that is gone counts as success, and the caller then writes its log line.
  if (door::RegResult::Gone(o)) return true;
  std::wstring text;
  // A backup that could not be saved names its folder, access denied gets its own message, and
  // every other refusal shows its reason text.
  if (o.refusal == door::Refusal::NotSaved)
    text = FormatText(lang.GetMessage(L"RegistryBackupFailed"), {backupFolder_.empty() ? RegistryBackupFolder() : backupFolder_});
  else if (o.refusal == door::Refusal::SystemError && o.error == ERROR_ACCESS_DENIED)
    text = FormatText(lang.GetMessage(L"sUninstallEntryNotRemoved"), {e.displayName});
  else
    text = FormatText(lang.GetMessage(L"sUninstallEntryRefused"), {e.displayName, door::RegReasonText(o)});
  ui::FlatMessageBox(host_.Owner(), ui::AppTitle(), text, ui::bsOk, ui::iconStop);
  // false tells the callers to skip their log line; the user has already been told why.
  return false;
}

void UninstallPage::Properties1Click() {
  const UninstallEntry* e = Selected();
  if (!e) return;
  // Shows the program name and the command that uninstalling would run.
  ui::FlatShowMessage(host_.Owner(), e->displayName + L"\r\n\r\n" + Language().GetMessage(L"sUninstallPath") + L" " + e->command);
}

void UninstallPage::ShowMenu() {
  // Entries with id 0 and no text are separators; the others name language messages.
  const unsigned id = ui::PopupMenu(host_.Owner(), {{idUninstall, L"sUninstall"}, {idDelete, L"sDelete"}, {0, nullptr},
                                                      {idRefresh, L"sRefresh"}, {0, nullptr}, {idProperties, L"sProperties"}});
  switch (id) {
    case idUninstall: btnAddRemoveProgramsUninstallClick(); break;
    case idDelete: btnAddRemoveProgramsDeleteClick(); break;
    case idRefresh: btnAddRemoveProgramsRefreshClick(); break;
    case idProperties: Properties1Click(); break;
    default: break;
  }
}

}  // namespace vtl
