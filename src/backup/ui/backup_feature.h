#pragma once
#include "frame/ui/layer.h"
// Backups on the main window: choosing files, local and remote backups, and restoring them.
#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backup/backup_job.h"
#include "backup/ftp.h"
#include "backup/restore.h"
#include "frame/ui/background_job.h"
#include "frame/ui/feature.h"

namespace vtl {

inline constexpr ModeId mdBackupLocal = 12;
inline constexpr ModeId mdBackupRemote = 13;

namespace backup_page {
inline constexpr Page Backup{L"Backup"};
inline constexpr Page BackupSelectFiles{L"BackupSelectFiles"};
inline constexpr Page BackupOptions{L"BackupOptions"};
inline constexpr Page Restore{L"Restore"};
}  // namespace backup_page

class BackupFeature final : public Feature {
public:
  std::span<const PageDecl> Pages() const override;
  std::span<const ModeDecl> Modes() const override;
  std::span<const BackRoute> BackRoutes() const override;
  std::span<const HubButton> HubButtons() const override;
  std::span<const FeatureTarget> Targets() const override;
  void Build(FeatureHost& host) override;
  void FeatureChosen(std::wstring_view button) override;
  bool Next(Page current, ModeId mode) override;
  void PageShown(Page page) override;
  // Ticked files of another feature's list: they are backed up instead of the selection
  // list, and the backup returns to the page they came from.
  bool TakeFiles(const FileSelection& files) override;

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
  // What a backup run packs, read from the page before the run leaves the window thread.
  struct ArchiveRequest {
    std::wstring archive;
    std::wstring password;
    int level = 7;
    std::optional<std::vector<std::wstring>> chosen;  // files handed over by another feature
    std::vector<BackupEntry> entries;                  // else the selection list's entries
  };
  // What a backup run found, handed from its worker to its end.
  struct BackupRun {
    BackupEnd end = BackupEnd::Cancelled;
    std::vector<std::wstring> leftOut;  // chosen files that are not in the archive
    std::optional<FtpOutcome> upload;
    std::wstring error;                 // an unexpected failure, as traced
  };
  ArchiveRequest ArchiveRequestFor(std::wstring archive) const;
  // Each starts its run on a worker and returns true, or false when nothing was started.
  bool LocalBackup();
  bool RemoteBackup();
  bool Running() const;
  // On the worker: the list, then the checked archive.
  void MakeArchiveOnWorker(const ui::BackgroundJob::Context& job, ArchiveRequest& request, BackupRun& run);
  bool SayArchiveEnd(const BackupRun& run) const;
  void SayBackupMade(const std::vector<std::wstring>& leftOut) const;
  void AddSelectionRow(const BackupEntry& e);
  void FillSelection();
  void ReturnFromBackup();
  void FillRestoreLists();
  // Restores the archive on a worker, the progress window shown; `shown` is held until the
  // end (what keeps the main window from input).
  void StartRestore(const std::wstring& archive, std::shared_ptr<void> shown);
  void SayRestoreEnd(const std::wstring& archive, bool finished, const RestoreOutcome& out);
  OverwriteAnswer AskOverwrite(const std::wstring& path) const;
  std::optional<std::wstring> AskPassword() const;
  void RemoveRegisterRows(Table& table, HWND list);
  void Say(const wchar_t* key) const;
  void SayFtpFailure(const FtpOutcome& out, bool upload) const;

  FeatureHost* host_ = nullptr;
  // Files another feature handed over for this backup, and the page they came from.
  const FileSelection* handedOver_ = nullptr;
  Page handedFrom_;
  std::vector<BackupEntry> entries_;
  HWND lvSelect_ = nullptr, lvLocal_ = nullptr, lvRemote_ = nullptr;
  HWND localPanel_ = nullptr, remotePanel_ = nullptr;
  HWND edLocalZip_ = nullptr, cmbLevel_ = nullptr, chkPassword_ = nullptr, edPassword_ = nullptr;
  HWND edSession_ = nullptr, edHost_ = nullptr, edPort_ = nullptr, edUser_ = nullptr, edFtpPassword_ = nullptr,
       edRemoteDir_ = nullptr, edArchive_ = nullptr;
  bool updatingPassword_ = false;
  std::shared_ptr<ui::BackgroundJob> job_;  // the backup, download or restore while it runs
};

}  // namespace vtl
