/*
 * Declares the clean-up feature to the host as constant tables: its pages, its scan modes with
 * their message keys, the routes the Back button takes, its options pages, its hub buttons and the
 * buttons that lead to a mode and a first page. It also builds the three page objects that do the
 * work. The host reads the tables through the span accessors. Build must run before FeatureChosen,
 * Next or PageShown, because those go through the page objects it creates.
 */
#include "cleanup/ui/cleanup_feature.h"

#include "cleanup/modes.h"
#include "cleanup/ui/pages.h"
#include "frame/strings.h"

namespace vtl {

namespace {

using namespace cleanup_page;
using host_page::AdvancedFeatures;
using host_page::CleanMyComputer;
using host_page::CleanOptions;

// Each page is paired with a caption key, and an empty key gives no caption; only the drives page
// sets both flags, and the scan page gives them false.
constexpr PageDecl kPages[] = {
    {Drives, L"", {true, true}},
    {Scan, L"", {false, false}},
    {ScanResults, L"", {}},
    {ScanStatistics, L"", {}},
    {RecoveryFiles, L"sModRestoreDeletedFiles", {}},
    {FolderCleaner, L"", {}},
};

// Each scan mode is paired with the message key that names it.
constexpr ModeDecl kModes[] = {
    {mdJunkFiles, L"sModJunkFiles"},       {mdLargeFiles, L"sModLargeFiles"},
    {mdOldFiles, L"sModOldFiles"},         {mdBrokenLinks, L"sModBrokenLinks"},
    {mdEmptyFolders, L"sModEmptyFolders"}, {mdFolderCleaner, L"sModFolderCleaner"},
    {mdDuplicateFiles, L"sModDuplicateFiles"},
};

// The duplicate finder sits on the advanced hub, the other scans on the clean-up hub.
constexpr BackRoute kBack[] = {
    {Drives, AdvancedFeatures, mdDuplicateFiles},
    {Drives, CleanMyComputer, {}},
    {ScanResults, AdvancedFeatures, mdDuplicateFiles},
    {ScanResults, CleanMyComputer, {}},
    {ScanStatistics, ScanResults, {}},
    {FolderCleaner, CleanMyComputer, {}},
    {RecoveryFiles, host_page::MainForm, {}},
    {CleanOptions, Drives, mdJunkFiles},
    {CleanOptions, Drives, mdLargeFiles},
    {CleanOptions, Drives, mdOldFiles},
    {CleanOptions, Drives, mdDuplicateFiles},
};

// The pages with options, in the order they are offered; broken links, empty folders and the
// folder cleaner have none, which matches the nullopt options entries in kTargets.
constexpr OptionsPage kOptionsPages[] = {JunkFiles, LargeFiles, OldFiles, DuplicatesFiles};

// Each entry ties a hub button to its label, picture, hub page and help topic; only the duplicate
// finder sits on the advanced hub, as in kBack.
constexpr HubButton kButtons[] = {
    {L"btnJunkFiles", L"labJunkFiles", L"junk files.bmp", CleanMyComputer, 5,
     L"RoundedFlatSpeedButton6", L"::/Functions/Clean_My_Computer.htm"},
    {L"btnLargeFiles", L"labLargeFiles", L"large files.bmp", CleanMyComputer, 6,
     L"RoundedFlatSpeedButton7", L"::/Functions/Large_Files.htm"},
    {L"btnOldFiles", L"labOldFiles", L"old files.bmp", CleanMyComputer, 7,
     L"RoundedFlatSpeedButton8", L"::/Functions/Old_Files.htm"},
    {L"btnEmptyFolders", L"labEmptyFolders", L"empty folders.bmp", CleanMyComputer, 8,
     L"RoundedFlatSpeedButton9", L"::/Functions/Empty_Folders.htm"},
    {L"btnBrokenLinks", L"labBrokenLinks", L"broken links.bmp", CleanMyComputer, 9,
     L"RoundedFlatSpeedButton10", L"::/Functions/Broken_Links.htm"},
    {L"btnFolderCleaner", L"labFolderCleaner", L"quickly temporary folder cleaner.bmp", CleanMyComputer, 10,
     L"RoundedFlatSpeedButton11", L"::/Functions/Folder_Cleaner.htm"},
    {L"btnDuplicateFiles", L"labDuplicateFiles", L"duplicate files.bmp", AdvancedFeatures, 12,
     L"RoundedFlatSpeedButton49", L"::/Functions/Duplicate_Files.htm"},
};

// Maps a pressed button to the mode it sets, the page it opens and the options page that follows
// the targets; the folder cleaner skips the target list and opens its own page.
constexpr FeatureTarget kTargets[] = {
    {L"btnJunkFiles", mdJunkFiles, Drives, JunkFiles},
    {L"btnLargeFiles", mdLargeFiles, Drives, LargeFiles},
    {L"btnOldFiles", mdOldFiles, Drives, OldFiles},
    {L"btnBrokenLinks", mdBrokenLinks, Drives, std::nullopt},
    {L"btnEmptyFolders", mdEmptyFolders, Drives, std::nullopt},
    {L"btnFolderCleaner", mdFolderCleaner, FolderCleaner, std::nullopt},
    {L"btnDuplicateFiles", mdDuplicateFiles, Drives, DuplicatesFiles},
    // The side bar's restore group leads here.
    {L"btnRestoreDeletedFiles", std::nullopt, RecoveryFiles, std::nullopt},
};

}  // namespace

// Each accessor returns a view of a constant table in this file, so the spans stay valid for as
// long as the program runs.
std::span<const PageDecl> CleanupFeature::Pages() const { return kPages; }
std::span<const ModeDecl> CleanupFeature::Modes() const { return kModes; }
std::span<const BackRoute> CleanupFeature::BackRoutes() const { return kBack; }
std::span<const OptionsPage> CleanupFeature::OptionsPages() const { return kOptionsPages; }
std::span<const HubButton> CleanupFeature::HubButtons() const { return kButtons; }
std::span<const FeatureTarget> CleanupFeature::Targets() const { return kTargets; }

// Constructing CleanupPages also builds all of its pages and fills the target list with the fixed
// drives, so the host's page handles must exist by now.
void CleanupFeature::Build(FeatureHost& host) {
  pages_ = std::make_unique<CleanupPages>(host);
  recovery_ = std::make_unique<RecoveryPage>(host);
  folderCleaner_ = std::make_unique<FolderCleanerPage>(host);
}

// Every button goes to the scan pages first, which set the focus flag and the options description;
// the recovery list and the folder list are filled only when their own button was pressed.
void CleanupFeature::FeatureChosen(std::wstring_view button) {
  pages_->FeatureChosen(button);
  if (EqualsNoCase(button, L"btnRestoreDeletedFiles")) recovery_->ShowRecoveryList();
  if (EqualsNoCase(button, L"btnFolderCleaner")) folderCleaner_->ShowFolderList();
}


}  // namespace vtl
