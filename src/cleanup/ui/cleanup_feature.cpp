#include "cleanup/ui/cleanup_feature.h"

#include "frame/strings.h"

namespace vtl {

namespace {

constexpr HubButton kButtons[] = {
    {L"btnJunkFiles", L"labJunkFiles", L"junk files.bmp", Page::CleanMyComputer, 5,
     L"RoundedFlatSpeedButton6", L"::/Functions/Clean_My_Computer.htm"},
    {L"btnLargeFiles", L"labLargeFiles", L"large files.bmp", Page::CleanMyComputer, 6,
     L"RoundedFlatSpeedButton7", L"::/Functions/Large_Files.htm"},
    {L"btnOldFiles", L"labOldFiles", L"old files.bmp", Page::CleanMyComputer, 7,
     L"RoundedFlatSpeedButton8", L"::/Functions/Old_Files.htm"},
    {L"btnEmptyFolders", L"labEmptyFolders", L"empty folders.bmp", Page::CleanMyComputer, 8,
     L"RoundedFlatSpeedButton9", L"::/Functions/Empty_Folders.htm"},
    {L"btnBrokenLinks", L"labBrokenLinks", L"broken links.bmp", Page::CleanMyComputer, 9,
     L"RoundedFlatSpeedButton10", L"::/Functions/Broken_Links.htm"},
    {L"btnFolderCleaner", L"labFolderCleaner", L"quickly temporary folder cleaner.bmp", Page::CleanMyComputer, 10,
     L"RoundedFlatSpeedButton11", L"::/Functions/Folder_Cleaner.htm"},
    {L"btnDuplicateFiles", L"labDuplicateFiles", L"duplicate files.bmp", Page::AdvancedFeatures, 12,
     L"RoundedFlatSpeedButton49", L"::/Functions/Duplicate_Files.htm"},
};

constexpr FeatureTarget kTargets[] = {
    {L"btnJunkFiles", mdJunkFiles, Page::Drives, OptionsPage::JunkFiles},
    {L"btnLargeFiles", mdLargeFiles, Page::Drives, OptionsPage::LargeFiles},
    {L"btnOldFiles", mdOldFiles, Page::Drives, OptionsPage::OldFiles},
    {L"btnBrokenLinks", mdBrokenLinks, Page::Drives, std::nullopt},
    {L"btnEmptyFolders", mdEmptyFolders, Page::Drives, std::nullopt},
    {L"btnFolderCleaner", mdFolderCleaner, Page::FolderCleaner, std::nullopt},
    {L"btnDuplicateFiles", mdDuplicateFiles, Page::Drives, OptionsPage::DuplicatesFiles},
};

}  // namespace

std::span<const HubButton> CleanupFeature::HubButtons() const { return kButtons; }
std::span<const FeatureTarget> CleanupFeature::Targets() const { return kTargets; }

void CleanupFeature::Build(FeatureHost& host) {
  pages_ = std::make_unique<CleanupPages>(host);
  recovery_ = std::make_unique<RecoveryPage>(host);
  folderCleaner_ = std::make_unique<FolderCleanerPage>(host);
}

void CleanupFeature::FeatureChosen(std::wstring_view button) {
  pages_->FeatureChosen(button);
  if (EqualsNoCase(button, L"btnRestoreDeletedFiles")) recovery_->ShowRecoveryList();
  if (EqualsNoCase(button, L"btnFolderCleaner")) folderCleaner_->ShowFolderList();
}


}  // namespace vtl
