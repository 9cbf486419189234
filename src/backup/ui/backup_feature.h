#pragma once
#include "frame/ui/layer.h"
// Backups on the main window: choosing files, local and remote backups, and restoring them.
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "backup/backup_job.h"
#include "backup/ftp.h"
#include "backup/restore.h"
#include "frame/ui/feature.h"

namespace vtl {

class BackupFeature final : public Feature {
public:
  std::span<const HubButton> HubButtons() const override;
  std::span<const FeatureTarget> Targets() const override;
  void Build(FeatureHost& host) override;
  void FeatureChosen(std::wstring_view button) override;
  bool Next(NextAction action) override;
  void PageShown(Page page) override;

  // Handlers, by the names of their controls.
  void btnBackupSelectFilesAddFolderClick();
  void btnBackupSelectFilesAddFileClick();
  void btnBackupSelectFilesRemoveClick();
  void btnBackupSelectFilesBackupClick();
  void btnBackupLocalBrowseZIPFileNameClick();
  void edZipPasswordChange();
  void chkZipPasswordClick();
  void btnBackupClick();
  void btnSaveFTPConnectionClick();
  void btnLoadFTPConnectionClick();
  void btnBackupRestoreRestoreFilesClick();
  void btnLocalBackupRestoreClick();
  void btnLocalBackupRemoveClick();
  void btnFTPBackupRestoreClick();
  void btnFTPBackupRemoveClick();

  // The selection list's entries (tests add them without the pickers).
  void AddEntry(const BackupEntry& e);
  const std::vector<BackupEntry>& Entries() const { return entries_; }
  HWND SelectionList() const { return lvSelect_; }
  HWND LocalList() const { return lvLocal_; }
  HWND RemoteList() const { return lvRemote_; }

private:
  void BuildSelectPage();
  void BuildOptionsPage();
  void BuildRestorePage();
  void ShowDestination(bool remote);
  FtpSettings RemoteSettings() const;
  std::vector<std::wstring> BackupFiles(const WorkControl& work) const;
  void LocalBackup();
  void RemoteBackup();
  // Builds the list and the checked archive at `archive`, with the progress window shown.
  // The chosen files that are not in it come back in leftOut.
  bool MakeArchive(std::wstring& archive, bool& stop, std::vector<std::wstring>& leftOut);
  void SayBackupMade(const std::vector<std::wstring>& leftOut) const;
  void AddSelectionRow(const BackupEntry& e);
  void FillSelection();
  void ReturnFromBackup();
  void FillRestoreLists();
  // True when every listed file came back.
  bool RunRestore(const std::wstring& archive);
  void RemoveRegisterRows(Table& table, HWND list);
  void Say(const wchar_t* key) const;
  void SayFtpFailure(const FtpOutcome& out, bool upload) const;

  FeatureHost* host_ = nullptr;
  std::vector<BackupEntry> entries_;
  HWND lvSelect_ = nullptr, lvLocal_ = nullptr, lvRemote_ = nullptr;
  HWND localPanel_ = nullptr, remotePanel_ = nullptr;
  HWND edLocalZip_ = nullptr, cmbLevel_ = nullptr, chkPassword_ = nullptr, edPassword_ = nullptr;
  HWND edSession_ = nullptr, edHost_ = nullptr, edPort_ = nullptr, edUser_ = nullptr, edFtpPassword_ = nullptr,
       edRemoteDir_ = nullptr, edArchive_ = nullptr;
  bool updatingPassword_ = false;
};

}  // namespace vtl
