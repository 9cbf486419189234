// What the user does with the found files: delete, secure delete, shred, zip, back up,
// move, open and show properties, for the focused row or for every checked row.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <unordered_map>

#include "backup/archive.h"
#include "cleanup/disposal.h"
#include "cleanup/leftovers.h"
#include "cleanup/ui/cleanup_pages.h"
#include "frame/appfolder.h"
#include "frame/door.h"
#include "frame/fsutil.h"
#include "frame/language.h"
#include "frame/shellutil.h"
#include "frame/strings.h"
#include "frame/trace.h"
#include "frame/ui/listview.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/ui/popup_menu.h"
#include "frame/ui/prompts.h"

namespace vtl {

namespace {

enum MenuId : UINT {
  idSecureDelete = 100, idDelete, idShred, idZip, idBackup, idMove, idProperties,
  idSecureDeleteAll = 200, idDeleteAll, idShredAll,
};

using ui::Confirm;

// How many checked rows a secure deletion hands to the store at once: their records are
// one write to disk, and a Cancel waits for at most these files.
constexpr size_t kSecureDeleteAhead = 128;

bool OffersArchiveActions(uint8_t mode) {
  return mode == mdLargeFiles || mode == mdOldFiles || mode == mdDuplicateFiles;
}

}  // namespace

DisposalEnv CleanupPages::Disposal() const {
  DisposalEnv env;
  env.category = StatisticsCategory(host_.Mode());
  env.addCleaned = [this](int category, long long files, long long bytes) {
    host_.AddCleaned(category, files, bytes);
  };
  return env;
}

TFile* CleanupPages::FocusedFile() {
  return results_.VisibleFile(results_.SelectedDisplayRow());
}

void CleanupPages::RemoveFocusedRow() {
  const int row = results_.SelectedDisplayRow();
  if (row >= 0) results_.Remove(results_.Visible()[static_cast<size_t>(row)]);
}

ui::TfrmProgress& CleanupPages::StartProgress(const wchar_t* textKey, bool animation) {
  ui::TfrmProgress& progress = host_.Progress();
  progress.SetFileText(Language().GetMessage(textKey));
  progress.SetMax(100);
  progress.SetPosition(0);
  progress.SetCancelVisible(true);
  progress.SetAnimationVisible(animation);
  progress.ShowProgress(host_.Owner());
  return progress;
}

void CleanupPages::TellDisposeNotes(const std::vector<std::pair<std::wstring, DisposeNote>>& notes) {
  for (const DisposeNote kind : {DisposeNote::LinkLeftAlone, DisposeNote::NameOnly}) {
    std::wstring text = Language().GetMessage(kind == DisposeNote::LinkLeftAlone ? L"sLinksLeftAlone" : L"sShredNameOnly");
    size_t listed = 0, more = 0;
    for (const auto& [path, note] : notes) {
      if (note != kind) continue;
      // A message box holds a few lines: the first ones name the case.
      if (listed++ < 10) text += L"\n" + path;
      else ++more;
    }
    if (more) text += L"\n... (" + std::to_wstring(more) + L")";
    if (listed) ui::FlatShowMessage(host_.Owner(), text);
  }
}

bool CleanupPages::RowLeavesAfterFailure(const std::wstring& path, DWORD error, bool linksTold,
                                         std::vector<Leftover>& stayed) {
  // Gone since the scan: nothing is left to act on, so the row goes too.
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
  // A stopped shred is the user's own doing; a link has its own message.
  if (error != ERROR_CANCELLED && !(linksTold && error == ERROR_CANT_ACCESS_FILE))
    stayed.push_back({path, ErrorReason(error)});
  return false;
}

void CleanupPages::TellLeftovers(const wchar_t* headerKey, const std::vector<Leftover>& stayed) {
  if (!stayed.empty()) ui::FlatShowMessage(host_.Owner(), LeftoversText(Language().GetMessage(headerKey), stayed));
}

void CleanupPages::DisposeFocused(const wchar_t* confirmKey, bool secure, bool shred) {
  TFile* file = FocusedFile();
  if (!file) return;
  const std::wstring path = RowFullPath(*file);
  if (Confirm(host_.Owner(), FormatText(Language().GetMessage(confirmKey), {path}))) {
    std::vector<std::pair<std::wstring, DisposeNote>> notes;
    DisposalEnv env = Disposal();
    env.note = [&](const std::wstring& p, DisposeNote n) { notes.emplace_back(p, n); };
    DisposeResult result;
    {
      BusyScope busy(host_);
      // A shred of a big file takes seconds: it shows its bytes and can be cancelled.
      ui::TfrmProgress* progress = shred ? &StartProgress(L"sSchredingFiles", true) : nullptr;
      bool stop = false;
      if (progress) {
        progress->SetFileText(file->Name);
        env.progress = progress;
        env.work = {[&] { ui::ProcessMessages(); stop = progress->Cancelled(); }, &stop};
      }
      result = DisposeFile(path, secure, shred, host_.Tables().RecoveryFiles(), env);
      if (progress) progress->CloseProgress();
    }
    std::vector<Leftover> stayed;
    if (result.Done() || RowLeavesAfterFailure(path, result.error, true, stayed)) RemoveFocusedRow();
    TellDisposeNotes(notes);
    TellLeftovers(L"sFilesStayed", stayed);
    if (result.Done()) OfferEmptiedParents({path}, secure, shred);
  }
  RefreshStatistics();
  RefreshGroupRow();
}

CheckedRows CleanupPages::CheckedRowAccess() {
  return {[this] { return results_.Size(); },
          [this](size_t i) { return results_.RowAt(i).checked; },
          [this](size_t i) { results_.RemoveQuietly(i); },
          [this](size_t i) { return reinterpret_cast<std::uintptr_t>(results_.RowAt(i).file.get()); }};
}

void CleanupPages::DisposeChecked(const wchar_t* confirmKey, const wchar_t* progressKey, bool secure,
                                  bool shred) {
  if (!Confirm(host_.Owner(), Language().GetMessage(confirmKey))) {
    RefreshStatistics();
    return;
  }
  KeepOneCopy();
  const CheckedRows rows = CheckedRowAccess();
  const std::vector<std::uintptr_t> snapshot = CheckedKeys(rows);
  std::vector<std::pair<std::wstring, DisposeNote>> notes;
  std::vector<Leftover> stayed;
  std::vector<std::wstring> removed;
  {
    // Nothing else of the window may change the rows while the loop pumps messages.
    BusyScope busy(host_);
    ui::TfrmProgress& progress = StartProgress(progressKey, true);
    bool stop = false;
    DisposalEnv env = Disposal();
    env.note = [&](const std::wstring& p, DisposeNote n) { notes.emplace_back(p, n); };
    env.work = {[&] { ui::ProcessMessages(); stop = progress.Cancelled(); }, &stop};
    if (shred) env.progress = &progress;
    // A secure deletion stores the records of many files in one change of the table: the
    // rows ahead go into the store together, and each takes its outcome on its turn. The
    // walk stops only at a row not handed over yet, so every file moved leaves the list.
    const bool grouped = secure && !shred;
    std::unordered_map<std::uintptr_t, size_t> place;  // row key -> its place in the snapshot
    std::vector<std::wstring> paths;
    if (grouped)
      for (size_t i = 0, n = rows.count(); i < n; ++i)
        if (rows.isChecked(i)) {
          place.emplace(rows.key(i), paths.size());
          paths.push_back(RowFullPath(*results_.RowAt(i).file));
        }
    std::unordered_map<std::uintptr_t, DWORD> outcomes;
    bool walkStop = false;
    ForEachCheckedRow(
        rows, snapshot,
        [&](size_t index, int percent) {
          const TFile f = *results_.RowAt(index).file;  // the pump below may change the list
          const std::uintptr_t key = rows.key(index);
          progress.SetMax(100);
          progress.SetPosition(percent);
          progress.SetFileText(f.Name);
          env.work.Pump();
          const std::wstring path = RowFullPath(f);
          DWORD error = 0;
          if (auto known = outcomes.find(key); known != outcomes.end()) {
            error = known->second;
          } else if (stop) {
            walkStop = true;
            return false;
          } else if (grouped) {
            const size_t first = place.at(key), last = std::min(paths.size(), first + kSecureDeleteAhead);
            const std::vector<std::wstring> ahead(paths.begin() + first, paths.begin() + last);
            const std::vector<DWORD> done = SecureDeleteFiles(ahead, host_.Tables().RecoveryFiles(), env);
            for (size_t i = first; i < last; ++i) outcomes.emplace(snapshot[i], done[i - first]);
            error = done[0];
          } else {
            error = DisposeFile(path, secure, shred, host_.Tables().RecoveryFiles(), env).error;
          }
          if (!error) {
            removed.push_back(path);
            return true;
          }
          return RowLeavesAfterFailure(path, error, true, stayed);
        },
        &walkStop);
    progress.CloseProgress();
    results_.Refresh();
  }
  RefreshStatistics();
  RefreshGroupRow();
  TellDisposeNotes(notes);
  TellLeftovers(L"sFilesStayed", stayed);
  OfferEmptiedParents(removed, secure, shred);
}

void CleanupPages::OfferEmptiedParents(const std::vector<std::wstring>& removed, bool secure, bool shred) {
  if (host_.Mode() != mdEmptyFolders || removed.empty()) return;
  std::vector<std::wstring> roots;
  for (const ScanTarget& t : Targets())
    if (t.ticked) roots.push_back(t.path);
  const std::vector<std::wstring> parents = EmptiedParents(removed, roots, host_.ProtectedFolders());
  if (parents.empty() ||
      !Confirm(host_.Owner(), FormatText(Language().GetMessage(L"sRemoveEmptyParentsConfirm"),
                                         {std::to_wstring(parents.size())})))
    return;
  long long gone = 0;
  std::vector<Leftover> stayed;
  for (const std::wstring& folder : parents) {
    // Deepest first; a folder that gained an entry meanwhile is not empty and stays.
    if (const door::Outcome o = door::RemoveEmptyFolder(folder)) ++gone;
    else stayed.push_back({folder, DoorReason(o)});
  }
  // Counted as the listed folders were: a secure deletion of an empty folder frees nothing.
  if (gone && (shred || !secure)) host_.AddCleaned(StatisticsCategory(host_.Mode()), gone, 0);
  TellLeftovers(L"sFilesStayed", stayed);
}

std::optional<CleanupPages::ArchiveChoice> CleanupPages::AskArchiveName() {
  ui::FileDialogArgs args;
  args.title = Language().GetText(L"ZipOpenDialog", L"Caption");
  args.filter = L"ZIP Files(*.zip)|*.zip";
  args.defaultExt = L"zip";
  args.save = true;
  args.askOverwrite = false;  // the archive routine adds to an existing archive: asked below
  auto picked = ui::Prompts().PickFiles(host_.Owner(), args);
  if (picked.empty()) return std::nullopt;
  const std::wstring& name = picked.front();
  if (::GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) return ArchiveChoice{name};
  const TLanguage& lang = Language();
  switch (ui::FlatMessageBox(host_.Owner(), ui::AppTitle(), FormatText(lang.GetMessage(L"sZipExistsAddOrReplace"), {name}),
                             ui::bsYesNoCancel, ui::iconQuestion)) {
    case ui::mrYes:
      return ArchiveChoice{name};
    case ui::mrNo:
      // Replace: the old archive stays until the new one is complete, then the new one
      // takes its place.
      return ArchiveChoice{name, true};
    default:
      return std::nullopt;
  }
}

int CleanupPages::MakeArchive(ArchiveChoice& archive, const std::vector<std::wstring>& files,
                              bool withList, const wchar_t* progressKey) {
  BusyScope busy(host_);
  ui::TfrmProgress& progress = StartProgress(progressKey, false);
  bool cancel = false;
  progress.onCancel = [&cancel] { cancel = true; };
  ArchiveHooks hooks;
  hooks.work = WorkControl{[] { ui::ProcessMessages(); }, &cancel};
  hooks.progress = &progress;
  hooks.onFile = [&progress](const std::wstring& path) { progress.SetFileText(path); };
  hooks.replace = archive.replace;
  int result = 1;
  ArchiveOutcome outcome;
  try {
    result = CreateArchive(WithTrailingBackslash(AppFolder() + L"Temp"), archive.path, withList, files,
                           L"", 9, hooks, &outcome);
  } catch (...) {
    // The archive actions end quietly on any error, as they always have: the user sees no
    // archive and the files stay in the list. Only the trace hears of it.
    TraceCaught(L"archive action", archive.path);
    result = 1;
  }
  if (progress.Cancelled()) result = 1;
  progress.onCancel = nullptr;
  progress.CloseProgress();
  if (result == 0 && !outcome.skipped.empty()) {
    // An archive that lacks some of the files must not read as a good backup of them: the
    // user may delete the originals next.
    std::wstring text = Language().GetMessage(L"sZipFilesMissing");
    for (const ArchiveSkipped& s : outcome.skipped) text += L"\n" + s.path;
    ui::FlatShowMessage(host_.Owner(), text);
    result = 2;
  }
  return result;
}

void CleanupPages::mnZipFileClick() {
  TFile* file = FocusedFile();
  if (!file) return;
  auto name = AskArchiveName();
  if (!name) return;
  MakeArchive(*name, {RowFullPath(*file)}, false, L"sCreatingZip");
}

bool CleanupPages::CheckedOrSaySo() {
  for (size_t i = 0; i < results_.Size(); ++i)
    if (results_.RowAt(i).checked) return true;
  ui::FlatShowMessage(host_.Owner(), Language().GetMessage(L"sNoSelectedFiles"));
  return false;
}

void CleanupPages::mnZipFilesClick() {
  if (!CheckedOrSaySo()) return;
  std::vector<std::wstring> files;
  for (size_t i = 0; i < results_.Size(); ++i)
    if (results_.RowAt(i).checked) files.push_back(RowFullPath(*results_.RowAt(i).file));
  auto name = AskArchiveName();
  if (!name) return;
  if (MakeArchive(*name, files, false, L"sCreatingBackup") == 0)
    ui::FlatShowMessage(host_.Owner(), Language().GetMessage(L"BackupOK"));
}

void CleanupPages::mnBackupFileClick() {
  TFile* file = FocusedFile();
  if (!file) return;
  auto name = AskArchiveName();
  if (!name) return;
  if (MakeArchive(*name, {RowFullPath(*file)}, true, L"sCreatingBackup") != 0) return;
  SYSTEMTIME today;
  ::GetLocalTime(&today);
  today.wHour = today.wMinute = today.wSecond = today.wMilliseconds = 0;
  Record r;
  r.SetDateTime(L"Date", today).Set(L"FileName", name->path);
  host_.Tables().LocalBackup().Append(r);
  ui::FlatShowMessage(host_.Owner(), Language().GetMessage(L"BackupOK"));
}

std::vector<std::wstring> CleanupPages::CheckedFiles::Files() const {
  std::vector<std::wstring> out;
  for (size_t i = 0; i < results.Size(); ++i)
    if (results.RowAt(i).checked) out.push_back(RowFullPath(*results.RowAt(i).file));
  return out;
}

void CleanupPages::mnBackupFilesClick() {
  if (!CheckedOrSaySo()) return;
  host_.SetBackupSelection(&checkedFiles_);
  host_.ShowPage(Page::Backup);
}

void CleanupPages::mnMoveFileClick() {
  TFile* file = FocusedFile();
  if (!file) return;
  const std::optional<std::wstring> folder = organize_.AskFolder();
  if (!folder) return;
  const std::wstring path = RowFullPath(*file);
  std::vector<Leftover> stayed;
  const DisposeResult moved = MoveFileToFolder(path, *folder, MoveMethod::ShellThenPlain);
  if (moved.Done() || RowLeavesAfterFailure(path, moved.error, false, stayed))
    RemoveFocusedRow();
  RefreshStatistics();
  RefreshGroupRow();
  TellLeftovers(L"sFilesNotMoved", stayed);
}

void CleanupPages::mnMoveFilesClick() {
  const std::optional<std::wstring> chosen = organize_.AskFolder();
  if (!chosen) {
    RefreshStatistics();
    return;
  }
  const std::wstring& folder = *chosen;
  if (::GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (!Confirm(host_.Owner(), Language().GetMessage(L"CreateFolderConfirm"))) return;
    CreateFolderPath(folder);
  }
  const CheckedRows rows = CheckedRowAccess();
  const std::vector<std::uintptr_t> snapshot = CheckedKeys(rows);
  std::vector<Leftover> stayed;
  {
    BusyScope busy(host_);
    ui::TfrmProgress& progress = StartProgress(L"sOrganizingFile", true);
    bool stop = false;
    ForEachCheckedRow(
        rows, snapshot,
        [&](size_t index, int percent) {
          const TFile f = *results_.RowAt(index).file;
          progress.SetPosition(percent);
          progress.SetFileText(f.Name);
          ui::ProcessMessages();
          stop = progress.Cancelled();
          if (stop) return false;
          const std::wstring path = RowFullPath(f);
          const DisposeResult moved = MoveFileToFolder(path, folder, MoveMethod::Plain);
          return moved.Done() || RowLeavesAfterFailure(path, moved.error, false, stayed);
        },
        &stop);
    progress.CloseProgress();
    results_.Refresh();
  }
  RefreshStatistics();
  RefreshGroupRow();
  TellLeftovers(L"sFilesNotMoved", stayed);
}

void CleanupPages::mnPropertiesFileClick() {
  if (TFile* file = FocusedFile()) ShowFileProperties(RowFullPath(*file), host_.Owner());
}

void CleanupPages::lvScanResultsDblClick() {
  TFile* file = FocusedFile();
  if (!file) return;
  const std::wstring path = RowFullPath(*file);
  if (Confirm(host_.Owner(), FormatText(Language().GetMessage(L"LaunchFileConfirm"), {path})))
    ::ShellExecuteW(host_.Owner(), L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void CleanupPages::btnScanResultsCleanAllClick() {
  if (!CheckedOrSaySo()) return;
  RunMenuCommand(ui::PopupMenu(host_.Owner(), {{idSecureDeleteAll, L"mnSecureDeleteFiles"},
                                               {idDeleteAll, L"mnDeleteFiles"},
                                               {idShredAll, L"mnSchredFiles"}}));
}

void CleanupPages::ShowRowMenu(POINT screen) {
  if (!FocusedFile()) return;
  std::vector<ui::MenuItem> items = {
      {idSecureDelete, L"mnSecureDeleteFile"}, {idDelete, L"mnDeleteFile"}, {idShred, L"mnSchredFile"}};
  if (OffersArchiveActions(host_.Mode()))
    items.insert(items.end(), {{}, {idZip, L"mnZipFile"}, {idBackup, L"mnBackupFile"}, {}, {idMove, L"mnMoveFile"}});
  items.insert(items.end(), {{}, {idProperties, L"sProperties"}});
  RunMenuCommand(ui::PopupMenu(host_.Owner(), items, screen));
}

void CleanupPages::RunMenuCommand(unsigned id) {
  switch (id) {
    case idSecureDelete: mnSecureDeleteFileClick(); break;
    case idDelete: mnDeleteFileClick(); break;
    case idShred: mnSchredFileClick(); break;
    case idZip: mnZipFileClick(); break;
    case idBackup: mnBackupFileClick(); break;
    case idMove: mnMoveFileClick(); break;
    case idProperties: mnPropertiesFileClick(); break;
    case idSecureDeleteAll: mnSecureDeleteFilesClick(); break;
    case idDeleteAll: mnDeleteFilesClick(); break;
    case idShredAll: mnSchredFilesClick(); break;
    default: break;
  }
}

void CleanupPages::mnSecureDeleteFileClick() { DisposeFocused(L"SecureDeleteFileConfirm", true, false); }
void CleanupPages::mnDeleteFileClick() { DisposeFocused(L"DeleteFileConfirm", false, false); }
void CleanupPages::mnSchredFileClick() { DisposeFocused(L"ShredFileConfirm", false, true); }
void CleanupPages::mnSecureDeleteFilesClick() {
  DisposeChecked(L"SecureDeleteFilesConfirm", L"sDeletingFiles", true, false);
}
void CleanupPages::mnDeleteFilesClick() {
  DisposeChecked(L"DeleteFilesConfirm", L"sDeletingFiles", false, false);
}
void CleanupPages::mnSchredFilesClick() {
  DisposeChecked(L"ShredFilesConfirm", L"sSchredingFiles", false, true);
}

void CleanupPages::ShowArchiveActions(bool show) {
  for (HWND action : archiveActions_) ui::Show(action, show);
}

}  // namespace vtl
