#include <gtest/gtest.h>

#include "frame/navigation.h"

using namespace vtl;

namespace {

// Presses Back until nothing changes or MainForm is reached; returns the pages visited.
std::vector<Page> BackChain(Page start, uint8_t& mode) {
  std::vector<Page> seen;
  Page p = start;
  for (int guard = 0; guard < 10; ++guard) {
    BackStep step = BackTarget(p, mode);
    if (!step.target) break;
    if (step.resetGroups) mode = mdNone;
    seen.push_back(*step.target);
    if (*step.target == p) break;
    p = *step.target;
  }
  return seen;
}

}  // namespace

TEST(Navigation, BackChainsFollowTheModeAndResetOnMainForm) {
  struct Case {
    Page start;
    uint8_t mode;
    std::vector<Page> chain;
  };
  const Case cases[] = {
      {Page::BackupSelectFiles, mdBackupLocal,
       {Page::Backup, Page::BackupRestore, Page::MainForm, Page::MainForm}},
      {Page::ScanResults, mdDuplicateFiles, {Page::AdvancedFeatures, Page::MainForm, Page::MainForm}},
      {Page::ScanResults, mdJunkFiles, {Page::CleanMyComputer, Page::MainForm, Page::MainForm}},
      {Page::ScanStatistics, mdLargeFiles,
       {Page::ScanResults, Page::CleanMyComputer, Page::MainForm, Page::MainForm}},
      {Page::RegistryCleaner, mdRegistryCleaner,
       {Page::CleanOptions, Page::AdvancedFeatures, Page::MainForm, Page::MainForm}},
      {Page::CleanOptions, mdOldFiles,
       {Page::Drives, Page::CleanMyComputer, Page::MainForm, Page::MainForm}},
      {Page::UnsplitFiles, mdCombineFiles,
       {Page::SplitCombine, Page::AdvancedFeatures, Page::MainForm, Page::MainForm}},
      {Page::SystemTweak, mdNone, {Page::SystemConfiguration, Page::MainForm, Page::MainForm}},
      {Page::FolderCleaner, mdFolderCleaner, {Page::CleanMyComputer, Page::MainForm, Page::MainForm}},
      {Page::Scan, mdJunkFiles, {}},
  };
  for (const auto& c : cases) {
    uint8_t mode = c.mode;
    EXPECT_EQ(BackChain(c.start, mode), c.chain) << static_cast<int>(c.start);
    if (!c.chain.empty()) {
      EXPECT_EQ(mode, mdNone) << "reaching MainForm resets the Mode";
    }
  }
}

TEST(Navigation, BackKeepsTheModeUntilMainForm) {
  BackStep step = BackTarget(Page::ScanResults, mdDuplicateFiles);
  EXPECT_FALSE(step.resetGroups);
  EXPECT_TRUE(BackTarget(Page::RecoveryFiles, mdNone).resetGroups);
}

TEST(Navigation, NextDependsOnPageAndMode) {
  EXPECT_EQ(NextActionFor(Page::Drives, mdBrokenLinks), NextAction::StartBrokenLinksScan);
  EXPECT_EQ(NextActionFor(Page::Drives, mdEmptyFolders), NextAction::RunEmptyFolderScan);
  EXPECT_EQ(NextActionFor(Page::Drives, mdJunkFiles), NextAction::ShowCleanOptions);
  EXPECT_EQ(NextActionFor(Page::Drives, mdDuplicateFiles), NextAction::ShowCleanOptions);
  EXPECT_EQ(NextActionFor(Page::CleanOptions, mdRegistryCleaner), NextAction::RunRegistryScan);
  EXPECT_EQ(NextActionFor(Page::CleanOptions, mdLargeFiles), NextAction::StartScan);
  EXPECT_EQ(NextActionFor(Page::BackupSelectFiles, mdBackupRemote), NextAction::ShowBackupOptions);
  EXPECT_EQ(NextActionFor(Page::ScanResults, mdJunkFiles), NextAction::None);
}

TEST(Navigation, TitlesAndButtons) {
  EXPECT_TRUE(HasFixedTitle(Page::MainForm));
  EXPECT_EQ(FixedTitleKey(Page::RecoveryFiles), L"sModRestoreDeletedFiles");
  EXPECT_FALSE(HasFixedTitle(Page::ScanResults));
  EXPECT_EQ(ModeTitleKey(mdNone), L"");
  EXPECT_EQ(ModeTitleKey(6), L"");
  EXPECT_EQ(ModeTitleKey(mdDuplicateFiles), L"sModDuplicateFiles");

  EXPECT_FALSE(NavButtonsFor(Page::MainForm).back);
  EXPECT_FALSE(NavButtonsFor(Page::Scan).back);
  EXPECT_TRUE(NavButtonsFor(Page::Drives).next);
  EXPECT_TRUE(NavButtonsFor(Page::BackupSelectFiles).next);
  EXPECT_FALSE(NavButtonsFor(Page::CleanMyComputer).next);
  EXPECT_TRUE(NavButtonsFor(Page::CleanMyComputer).back);
  EXPECT_FALSE(SideBarVisible(Page::MainForm));
  EXPECT_TRUE(SideBarVisible(Page::Drives));
  EXPECT_FALSE(StatisticsButtonVisible(mdEmptyFolders));
  EXPECT_TRUE(StatisticsButtonVisible(mdJunkFiles));
}

TEST(Navigation, PagesAreFoundByName) {
  for (int i = 0; i < kPageCount; ++i) {
    auto p = static_cast<Page>(i);
    EXPECT_EQ(PageByName(PageName(p)), p);
  }
  EXPECT_EQ(PageByName(L"scanresults"), Page::ScanResults);
  EXPECT_FALSE(PageByName(L"Nope").has_value());
}

TEST(Navigation, StatisticsCategoryFollowsTheMode) {
  EXPECT_EQ(StatisticsCategory(mdJunkFiles), 1);
  EXPECT_EQ(StatisticsCategory(mdLargeFiles), 2);
  EXPECT_EQ(StatisticsCategory(mdOldFiles), 3);
  EXPECT_EQ(StatisticsCategory(mdDuplicateFiles), 4);
  EXPECT_EQ(StatisticsCategory(mdRegistryCleaner), 5);
  EXPECT_EQ(StatisticsCategory(mdInternetPrivacy), 6);
  EXPECT_EQ(StatisticsCategory(mdBrokenLinks), 1);
  EXPECT_EQ(StatisticsCategory(mdEmptyFolders), 1);
}
