#pragma once
// The main window's wizard rules: the Mode, the pages of MainNotebook, and where Back and
// Next lead from each page. Pure data and decisions, so the window only carries them out.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vtl {

enum TMode : uint8_t {
  mdNone = 0,
  mdJunkFiles = 1,
  mdLargeFiles = 2,
  mdOldFiles = 3,
  mdBrokenLinks = 4,
  mdEmptyFolders = 5,
  mdRegistryCleaner = 7,
  mdInternetPrivacy = 8,
  mdFolderCleaner = 9,
  mdSplitFiles = 10,
  mdCombineFiles = 11,
  mdBackupLocal = 12,
  mdBackupRemote = 13,
  mdDuplicateFiles = 14,
};
inline constexpr int kModeCount = 15;

enum class Page : int {
  MainForm = 0,
  Drives,
  Scan,
  CleanMyComputer,
  CleanOptions,
  ScanResults,
  ScanStatistics,
  RecoveryFiles,
  RegistryCleaner,
  AdvancedFeatures,
  InternetPrivacy,
  FolderCleaner,
  SplitCombine,
  SplitFiles,
  UnsplitFiles,
  BackupSelectFiles,
  BackupRestore,
  Backup,
  BackupOptions,
  Restore,
  SystemConfiguration,
  StartUpManager,
  AddRemovePrograms,
  ShutdownManager,
  SystemTweak,
};
inline constexpr int kPageCount = 25;

enum class OptionsPage : int { JunkFiles = 0, LargeFiles, OldFiles, DuplicatesFiles, RegistryCleaner };
inline constexpr int kOptionsPageCount = 5;

// The page's name, by which code selects it (also its language section).
std::wstring_view PageName(Page p);
std::wstring_view OptionsPageName(OptionsPage p);
std::optional<Page> PageByName(std::wstring_view name);

// Message key of the page's fixed title; empty when the page shows the Mode's title.
// MainForm's fixed title is a single blank (no key), reported by FixedPageTitleText.
std::wstring_view FixedTitleKey(Page p);
bool HasFixedTitle(Page p);
// Message key of a Mode's title; empty for mdNone and the unused 6.
std::wstring_view ModeTitleKey(uint8_t mode);

// Statistics category that clean-ups in a Mode add to.
int StatisticsCategory(uint8_t mode);

struct BackStep {
  std::optional<Page> target;  // nothing: Back does nothing on this page
  bool resetGroups = false;    // target is MainForm: Mode := mdNone, side-bar frames hidden
};
BackStep BackTarget(Page current, uint8_t mode);

enum class NextAction {
  None,
  ShowBackupOptions,    // default archive name, then BackupOptions
  StartBrokenLinksScan,
  RunEmptyFolderScan,
  ShowCleanOptions,
  RunRegistryScan,      // Scan page with animation, then RegistryCleaner
  StartScan,
};
NextAction NextActionFor(Page current, uint8_t mode);

struct NavButtons {
  bool back = true;
  bool next = false;
};
NavButtons NavButtonsFor(Page p);
bool SideBarVisible(Page p);
bool StatisticsButtonVisible(uint8_t mode);  // on ScanResults

}  // namespace vtl
