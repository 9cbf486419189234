#include "backup/ui/backup_feature.h"

namespace vtl {

namespace {

constexpr HubButton kButtons[] = {
    {L"btnBackupRestoreBackupFiles", L"labBackupRestoreBackupFiles", L"backup files.bmp", Page::BackupRestore, 23,
     L"RoundedFlatSpeedButton22", L"::/Backup_Your_Data.htm"},
    {L"btnBackupRestoreRestoreFiles", L"labBackupRestoreRestoreFiles", L"restore backuped.bmp", Page::BackupRestore, 24,
     L"RoundedFlatSpeedButton23", L"::/Functions/Restore_Files.htm"},
    {L"btnBackupLocal", L"labBackupLocal", L"backup local.bmp", Page::Backup, 25,
     L"RoundedFlatSpeedButton24", L"::/Functions/Backup_Local.htm"},
    {L"btnBackupRemote", L"labBackupRemote", L"backup remote.bmp", Page::Backup, 26,
     L"RoundedFlatSpeedButton25", L"::/Functions/Backup_Remote.htm"},
};

constexpr FeatureTarget kTargets[] = {
    {L"btnBackupRestoreBackupFiles", std::nullopt, Page::Backup, std::nullopt},
    {L"btnBackupRestoreRestoreFiles", std::nullopt, Page::Restore, std::nullopt},
    {L"btnBackupLocal", mdBackupLocal, Page::BackupSelectFiles, std::nullopt},
    {L"btnBackupRemote", mdBackupRemote, Page::BackupSelectFiles, std::nullopt},
};

}  // namespace

std::span<const HubButton> BackupFeature::HubButtons() const { return kButtons; }
std::span<const FeatureTarget> BackupFeature::Targets() const { return kTargets; }

void BackupFeature::Build(FeatureHost& host) { host_ = &host; }

}  // namespace vtl
