// What the user does with the found files: delete, secure delete, shred, zip, back up,
// move, open and show properties, for the focused row or for every checked row.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include "backup/archive.h"
#include "cleanup/disposal.h"
#include "cleanup/ui/cleanup_pages.h"
#include "frame/appfolder.h"
#include "frame/fsutil.h"
#include "frame/language.h"
#include "frame/strings.h"
#include "frame/shellutil.h"
#include "frame/ui/listview.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/ui/prompts.h"

namespace vtl {

namespace {

enum MenuId : UINT {
  idSecureDelete = 100, idDelete, idShred, idZip, idBackup, idMove, idProperties,
  idSecureDeleteAll = 200, idDeleteAll, idShredAll,
};

using ui::Confirm;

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

void CleanupPages::DisposeFocused(const wchar_t* confirmKey, bool secure, bool shred) {
  TFile* file = FocusedFile();
  if (!file) return;
  if (Confirm(host_.Owner(), FormatText(Language().GetMessage(confirmKey), {RowFullPath(*file)})) &&
      !DisposeFile(RowFullPath(*file), secure, shred, host_.Tables().RecoveryFiles(), Disposal()))
    RemoveFocusedRow();
  RefreshStatistics();
}

CheckedRows CleanupPages::CheckedRowAccess() {
  return {[this] { return results_.Size(); },
          [this](size_t i) { return results_.RowAt(i).checked; },
          [this](size_t i) { results_.RemoveQuietly(i); }};
}

void CleanupPages::DisposeChecked(const wchar_t* confirmKey, const wchar_t* progressKey, bool secure,
                                  bool shred) {
  if (!Confirm(host_.Owner(), Language().GetMessage(confirmKey))) {
    RefreshStatistics();
    return;
  }
  KeepOneCopy();
  ui::TfrmProgress& progress = host_.Progress();
  progress.SetFileText(Language().GetMessage(progressKey));
  progress.SetMax(100);
  progress.SetPosition(0);
  progress.SetCancelVisible(false);
  progress.SetAnimationVisible(true);
  progress.ShowProgress(host_.Owner());
  const DisposalEnv env = Disposal();
  ForEachCheckedRow(CheckedRowAccess(), [&](size_t index, int percent) {
    const TFile& f = *results_.RowAt(index).file;
    progress.SetPosition(percent);
    progress.SetFileText(f.Name);
    ui::ProcessMessages();
    return !DisposeFile(RowFullPath(f), secure, shred, host_.Tables().RecoveryFiles(), env);
  });
  progress.CloseProgress();
  results_.Refresh();
  RefreshStatistics();
}

std::optional<std::wstring> CleanupPages::AskArchiveName() {
  ui::FileDialogArgs args;
  args.title = Language().GetText(L"ZipOpenDialog", L"Caption");
  args.filter = L"ZIP Files(*.zip)|*.zip";
  args.defaultExt = L"zip";
  args.save = true;
  auto picked = ui::Prompts().PickFiles(host_.Owner(), args);
  if (picked.empty()) return std::nullopt;
  return picked.front();
}

int CleanupPages::MakeArchive(std::wstring& archive, const std::vector<std::wstring>& files,
                              bool withList, const wchar_t* progressKey) {
  ui::TfrmProgress& progress = host_.Progress();
  progress.SetFileText(Language().GetMessage(progressKey));
  progress.SetPosition(0);
  progress.SetCancelVisible(true);
  progress.SetAnimationVisible(false);
  progress.ShowProgress(host_.Owner());
  bool cancel = false;
  progress.cancelArchive = [&cancel] { cancel = true; };
  ArchiveHooks hooks;
  hooks.work = WorkControl{[] { ui::ProcessMessages(); }, &cancel};
  hooks.progress = &progress;
  hooks.onFile = [&progress](const std::wstring& path) { progress.SetFileText(path); };
  int result = 1;
  try {
    result = CreateArchive(WithTrailingBackslash(AppFolder() + L"Temp"), archive, withList, files,
                           L"", 9, hooks);
  } catch (...) {
    result = 1;  // the archive actions swallow every error
  }
  if (progress.Cancelled()) result = 1;
  progress.cancelArchive = nullptr;
  progress.CloseProgress();
  return result;
}

void CleanupPages::mnZipFileClick() {
  TFile* file = FocusedFile();
  if (!file) return;
  auto name = AskArchiveName();
  if (!name) return;
  MakeArchive(*name, {RowFullPath(*file)}, false, L"sCreatingZip");
}

void CleanupPages::mnZipFilesClick() {
  std::vector<std::wstring> files;
  for (size_t i = 0; i < results_.Size(); ++i)
    if (results_.RowAt(i).checked) files.push_back(RowFullPath(*results_.RowAt(i).file));
  if (files.empty()) return;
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
  r.SetDateTime(L"Date", today).Set(L"FileName", *name);
  host_.Tables().LocalBackup().Append(r);
  ui::FlatShowMessage(host_.Owner(), Language().GetMessage(L"BackupOK"));
}

void CleanupPages::mnBackupFilesClick() {
  bool any = false;
  for (size_t i = 0; i < results_.Size() && !any; ++i) any = results_.RowAt(i).checked;
  if (!any) return;
  host_.SetBackupFromResults(true);
  host_.ShowPage(Page::Backup);
}

void CleanupPages::mnMoveFileClick() {
  TFile* file = FocusedFile();
  if (!file) return;
  const std::optional<std::wstring> folder = organize_.AskFolder();
  if (!folder) return;
  if (MoveFileToFolder(RowFullPath(*file), *folder, MoveMethod::ShellThenPlain))
    RemoveFocusedRow();
  RefreshStatistics();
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
  ui::TfrmProgress& progress = host_.Progress();
  progress.SetFileText(Language().GetMessage(L"sOrganizingFile"));
  progress.SetPosition(0);
  progress.SetCancelVisible(false);
  progress.SetAnimationVisible(true);
  progress.ShowProgress(host_.Owner());
  ForEachCheckedRow(CheckedRowAccess(), [&](size_t index, int percent) {
    const TFile& f = *results_.RowAt(index).file;
    progress.SetPosition(percent);
    progress.SetFileText(f.Name);
    ui::ProcessMessages();
    return MoveFileToFolder(RowFullPath(f), folder, MoveMethod::Plain);
  });
  progress.CloseProgress();
  results_.Refresh();
  RefreshStatistics();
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
  bool any = false;
  for (size_t i = 0; i < results_.Size() && !any; ++i) any = results_.RowAt(i).checked;
  if (!any) {
    ui::FlatShowMessage(host_.Owner(), Language().GetMessage(L"sNoSelectedFiles"));
    return;
  }
  const TLanguage& lang = Language();
  HMENU menu = ::CreatePopupMenu();
  ::AppendMenuW(menu, MF_STRING, idSecureDeleteAll, lang.GetMessage(L"mnSecureDeleteFiles").c_str());
  ::AppendMenuW(menu, MF_STRING, idDeleteAll, lang.GetMessage(L"mnDeleteFiles").c_str());
  ::AppendMenuW(menu, MF_STRING, idShredAll, lang.GetMessage(L"mnSchredFiles").c_str());
  POINT pt;
  ::GetCursorPos(&pt);
  ::SetForegroundWindow(host_.Owner());
  const UINT id = ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, 0, host_.Owner(), nullptr);
  ::DestroyMenu(menu);
  RunMenuCommand(id);
}

void CleanupPages::ShowRowMenu(POINT screen) {
  if (!FocusedFile()) return;
  const TLanguage& lang = Language();
  const bool archive = OffersArchiveActions(host_.Mode());
  HMENU menu = ::CreatePopupMenu();
  ::AppendMenuW(menu, MF_STRING, idSecureDelete, lang.GetMessage(L"mnSecureDeleteFile").c_str());
  ::AppendMenuW(menu, MF_STRING, idDelete, lang.GetMessage(L"mnDeleteFile").c_str());
  ::AppendMenuW(menu, MF_STRING, idShred, lang.GetMessage(L"mnSchredFile").c_str());
  if (archive) {
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, idZip, lang.GetMessage(L"mnZipFile").c_str());
    ::AppendMenuW(menu, MF_STRING, idBackup, lang.GetMessage(L"mnBackupFile").c_str());
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, idMove, lang.GetMessage(L"mnMoveFile").c_str());
  }
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, idProperties, lang.GetMessage(L"sProperties").c_str());
  ::SetForegroundWindow(host_.Owner());
  const UINT id = ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0,
                                   host_.Owner(), nullptr);
  ::DestroyMenu(menu);
  RunMenuCommand(id);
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
  for (const wchar_t* name : {L"btnScanResultsPack", L"btnScanResultsBackup", L"btnScanResultsOrganize"})
    ui::Show(controls_[name], show);
}

}  // namespace vtl
