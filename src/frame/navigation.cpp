#include "frame/navigation.h"

#include "frame/strings.h"

namespace vtl {

namespace {

struct PageInfo {
  std::wstring_view name;
  std::wstring_view titleKey;  // empty: the Mode's title
};

constexpr PageInfo kPages[kPageCount] = {
    {L"MainForm", L""},
    {L"Drives", L""},
    {L"Scan", L""},
    {L"CleanMyComputer", L"sModCleanMyComputer"},
    {L"CleanOptions", L""},
    {L"ScanResults", L""},
    {L"ScanStatistics", L""},
    {L"RecoveryFiles", L"sModRestoreDeletedFiles"},
    {L"RegistryCleaner", L""},
    {L"AdvancedFeatures", L"sModAdvancedFeatures"},
    {L"InternetPrivacy", L"sModInternetPrivacy"},
    {L"FolderCleaner", L""},
    {L"SplitCombine", L"sModSplitCombine"},
    {L"SplitFiles", L"sModSplitFiles"},
    {L"UnsplitFiles", L"sModCombineFiles"},
    {L"BackupSelectFiles", L""},
    {L"BackupRestore", L"sModBackupMyData"},
    {L"Backup", L"sModBackup"},
    {L"BackupOptions", L""},
    {L"Restore", L"sModBackupRestore"},
    {L"SystemConfiguration", L"sModSystemConfiguration"},
    {L"StartUpManager", L"sModStartupManager"},
    {L"AddRemovePrograms", L"sModUninstallPrograms"},
    {L"ShutdownManager", L"sModShutdownManager"},
    {L"SystemTweak", L"sModSystemTweak"},
};

constexpr std::wstring_view kOptionsPages[kOptionsPageCount] = {
    L"JunkFiles", L"LargeFiles", L"OldFiles", L"DuplicatesFiles", L"RegistryCleaner"};

}  // namespace

std::wstring_view PageName(Page p) { return kPages[static_cast<int>(p)].name; }
std::wstring_view OptionsPageName(OptionsPage p) { return kOptionsPages[static_cast<int>(p)]; }

std::optional<Page> PageByName(std::wstring_view name) {
  for (int i = 0; i < kPageCount; ++i)
    if (EqualsNoCase(kPages[i].name, name)) return static_cast<Page>(i);
  return std::nullopt;
}

std::wstring_view FixedTitleKey(Page p) { return kPages[static_cast<int>(p)].titleKey; }
bool HasFixedTitle(Page p) { return p == Page::MainForm || !FixedTitleKey(p).empty(); }

std::wstring_view ModeTitleKey(uint8_t mode) {
  switch (mode) {
    case mdJunkFiles: return L"sModJunkFiles";
    case mdLargeFiles: return L"sModLargeFiles";
    case mdOldFiles: return L"sModOldFiles";
    case mdBrokenLinks: return L"sModBrokenLinks";
    case mdEmptyFolders: return L"sModEmptyFolders";
    case mdRegistryCleaner: return L"sModRegistryCleaner";
    case mdInternetPrivacy: return L"sModInternetPrivacy";
    case mdFolderCleaner: return L"sModFolderCleaner";
    case mdSplitFiles: return L"sModSplitFiles";
    case mdCombineFiles: return L"sModCombineFiles";
    case mdBackupLocal: return L"sModBackupLocal";
    case mdBackupRemote: return L"sModBackupRemote";
    case mdDuplicateFiles: return L"sModDuplicateFiles";
    default: return L"";
  }
}

int StatisticsCategory(uint8_t mode) {
  switch (mode) {
    case mdJunkFiles: return 1;
    case mdLargeFiles: return 2;
    case mdOldFiles: return 3;
    case mdDuplicateFiles: return 4;
    case mdRegistryCleaner: return 5;
    case mdInternetPrivacy: return 6;
    default: return 1;
  }
}

BackStep BackTarget(Page current, uint8_t mode) {
  auto to = [](Page p) { return BackStep{p, p == Page::MainForm}; };
  switch (current) {
    case Page::ScanStatistics: return to(Page::ScanResults);
    case Page::RegistryCleaner: return to(Page::CleanOptions);
    case Page::StartUpManager:
    case Page::ShutdownManager:
    case Page::SystemTweak:
    case Page::AddRemovePrograms: return to(Page::SystemConfiguration);
    case Page::InternetPrivacy:
    case Page::FolderCleaner: return to(Page::CleanMyComputer);
    case Page::Drives:
    case Page::ScanResults:
      return to(mode == mdDuplicateFiles ? Page::AdvancedFeatures : Page::CleanMyComputer);
    case Page::CleanOptions:
      return to(mode == mdRegistryCleaner ? Page::AdvancedFeatures : Page::Drives);
    case Page::SplitCombine: return to(Page::AdvancedFeatures);
    case Page::SplitFiles:
    case Page::UnsplitFiles: return to(Page::SplitCombine);
    case Page::BackupSelectFiles: return to(Page::Backup);
    case Page::Backup:
    case Page::BackupOptions:
    case Page::Restore: return to(Page::BackupRestore);
    case Page::Scan: return BackStep{};
    case Page::MainForm:
    case Page::SystemConfiguration:
    case Page::CleanMyComputer:
    case Page::RecoveryFiles:
    case Page::AdvancedFeatures:
    case Page::BackupRestore: return to(Page::MainForm);
  }
  return BackStep{};
}

NextAction NextActionFor(Page current, uint8_t mode) {
  switch (current) {
    case Page::BackupSelectFiles: return NextAction::ShowBackupOptions;
    case Page::Drives:
      if (mode == mdBrokenLinks) return NextAction::StartBrokenLinksScan;
      if (mode == mdEmptyFolders) return NextAction::RunEmptyFolderScan;
      return NextAction::ShowCleanOptions;
    case Page::CleanOptions:
      return mode == mdRegistryCleaner ? NextAction::RunRegistryScan : NextAction::StartScan;
    default: return NextAction::None;
  }
}

NavButtons NavButtonsFor(Page p) {
  switch (p) {
    case Page::MainForm:
    case Page::Scan: return {false, false};
    case Page::Drives:
    case Page::CleanOptions:
    case Page::BackupSelectFiles: return {true, true};
    default: return {true, false};
  }
}

bool SideBarVisible(Page p) { return p != Page::MainForm; }
bool StatisticsButtonVisible(uint8_t mode) { return mode != mdEmptyFolders; }

}  // namespace vtl
