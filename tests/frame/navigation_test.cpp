/*
 * Checks the wizard navigation that AddFeatures registers on a TfrmMain. Routes::Back picks the
 * page that Back leads to, with a route for the current Mode taking precedence over the general
 * one. Page declarations carry a title key and the Back/Next buttons, and ModeTitleKey maps each
 * Mode to its title. Further tests check that Routes refuses duplicate declarations and how
 * StatisticsCategory groups the cleanup Modes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "app/features.h"
#include "backup/ui/backup_feature.h"
#include "backup/ui/split_feature.h"
#include "cleanup/modes.h"
#include "cleanup/ui/pages.h"
#include "frame/main/mainform.h"
#include "privacy/ui/pages.h"
#include "sysconfig/ui/pages.h"

using namespace vtl;
using namespace vtl::host_page;

namespace {

// The wizard as the program's features declare it; no window is made.
class Navigation : public ::testing::Test {
protected:
  // Every feature is registered on the same main form, so all routes are collected in one Routes
  // table.
  void SetUp() override { AddFeatures(main_); }
  const Routes& routes() const { return main_.routes(); }

  // Presses Back until nothing changes or MainForm is reached; returns the pages visited.
  std::vector<std::wstring_view> BackChain(Page start, ModeId& mode) const {
    std::vector<std::wstring_view> seen;
    Page p = start;
    // At most ten steps, so a cycle between pages ends the walk instead of hanging the test.
    for (int guard = 0; guard < 10; ++guard) {
      BackStep step = routes().Back(p, mode);
      // No target means the page has no Back route, which gives the empty chain for Scan.
      if (!step.target) break;
      // Clearing the Mode here makes the following lookups use only routes that are not tied to a
      // Mode.
      if (step.resetGroups) mode = mdNone;
      seen.push_back(step.target->Name());
      // MainForm leads back to itself, which is why every chain ends with "MainForm" twice.
      if (*step.target == p) break;
      p = *step.target;
    }
    return seen;
  }

  TfrmMain main_;
};

}  // namespace

TEST_F(Navigation, BackChainsFollowTheModeAndResetOnMainForm) {
  struct Case {
    Page start;
    ModeId mode;
    std::vector<std::wstring_view> chain;
  };
  // The same page can lead to different places by Mode: ScanResults goes to AdvancedFeatures for
  // duplicate files but to CleanMyComputer for junk files.
  const Case cases[] = {
      {backup_page::BackupSelectFiles, mdBackupLocal, {L"Backup", L"BackupRestore", L"MainForm", L"MainForm"}},
      {cleanup_page::ScanResults, mdDuplicateFiles, {L"AdvancedFeatures", L"MainForm", L"MainForm"}},
      {cleanup_page::ScanResults, mdJunkFiles, {L"CleanMyComputer", L"MainForm", L"MainForm"}},
      {cleanup_page::ScanStatistics, mdLargeFiles,
       {L"ScanResults", L"CleanMyComputer", L"MainForm", L"MainForm"}},
      {privacy_page::RegistryCleaner, mdRegistryCleaner,
       {L"CleanOptions", L"AdvancedFeatures", L"MainForm", L"MainForm"}},
      {CleanOptions, mdOldFiles, {L"Drives", L"CleanMyComputer", L"MainForm", L"MainForm"}},
      {CleanOptions, mdDuplicateFiles, {L"Drives", L"AdvancedFeatures", L"MainForm", L"MainForm"}},
      {split_page::UnsplitFiles, mdCombineFiles, {L"SplitCombine", L"AdvancedFeatures", L"MainForm", L"MainForm"}},
      {sysconfig_page::SystemTweak, mdNone, {L"SystemConfiguration", L"MainForm", L"MainForm"}},
      {cleanup_page::FolderCleaner, mdFolderCleaner, {L"CleanMyComputer", L"MainForm", L"MainForm"}},
      {cleanup_page::RecoveryFiles, mdNone, {L"MainForm", L"MainForm"}},
      {cleanup_page::Scan, mdJunkFiles, {}},
  };
  for (const auto& c : cases) {
    ModeId mode = c.mode;
    EXPECT_EQ(BackChain(c.start, mode), c.chain) << std::wstring(c.start.Name());
    // With an empty chain no step ran and the Mode is left untouched, so it is not checked.
    if (!c.chain.empty()) {
      EXPECT_EQ(mode, mdNone) << "reaching MainForm resets the Mode";
    }
  }
  // A step that does not land on MainForm keeps the Mode.
  EXPECT_FALSE(routes().Back(cleanup_page::ScanResults, mdDuplicateFiles).resetGroups);
}

// Every page a feature leads to, returns to or puts hub buttons on is one that some feature
// or the host declared, and every Mode it sets has a title: a feature cannot point at a
// page nobody builds.
TEST_F(Navigation, EveryRouteTargetAndHubNamesADeclaredPageAndMode) {
  // A page counts as declared when Find returns a PageDecl for it.
  auto declared = [&](Page p) { return routes().Find(p) != nullptr; };
  for (const BackRoute& r : routes().BackRoutes()) {
    EXPECT_TRUE(declared(r.from)) << std::wstring(r.from.Name());
    EXPECT_TRUE(declared(r.to)) << std::wstring(r.to.Name());
  }
  // An options page named by a target must be one of the form's options pages.
  const auto options = main_.optionsPages();
  for (const auto& f : main_.AddedFeatures()) {
    for (const FeatureTarget& t : f->Targets()) {
      EXPECT_TRUE(declared(t.page)) << t.button;
      // The Mode is optional, but when a target sets one it needs a non-empty title key.
      if (t.mode) {
        EXPECT_FALSE(routes().ModeTitleKey(*t.mode).empty()) << t.button;
      }
      if (t.optionsPage) {
        EXPECT_NE(std::find(options.begin(), options.end(), *t.optionsPage), options.end()) << t.button;
      }
    }
    // Hub buttons must also sit on declared pages.
    for (const HubButton& b : f->HubButtons()) EXPECT_TRUE(declared(b.hub)) << b.button;
  }
}

TEST_F(Navigation, TitlesAndButtonsComeWithThePages) {
  struct Case {
    Page page;
    std::wstring_view titleKey;
    bool back, next;
  };
  const Case cases[] = {
      {MainForm, L"", false, false},
      {CleanMyComputer, L"sModCleanMyComputer", true, false},
      {cleanup_page::Drives, L"", true, true},
      {cleanup_page::Scan, L"", false, false},
      {cleanup_page::RecoveryFiles, L"sModRestoreDeletedFiles", true, false},
      {backup_page::BackupSelectFiles, L"", true, true},
      {sysconfig_page::StartUpManager, L"sModStartupManager", true, false},
      {split_page::UnsplitFiles, L"sModCombineFiles", true, false},
  };
  for (const auto& c : cases) {
    const PageDecl* d = routes().Find(c.page);
    ASSERT_NE(d, nullptr) << std::wstring(c.page.Name());
    EXPECT_EQ(d->titleKey, c.titleKey) << std::wstring(c.page.Name());
    EXPECT_EQ(d->nav.back, c.back) << std::wstring(c.page.Name());
    EXPECT_EQ(d->nav.next, c.next) << std::wstring(c.page.Name());
  }
  EXPECT_EQ(routes().ModeTitleKey(mdDuplicateFiles), L"sModDuplicateFiles");
  EXPECT_EQ(routes().ModeTitleKey(mdBackupRemote), L"sModBackupRemote");
  EXPECT_EQ(routes().ModeTitleKey(mdNone), L"");
  // An undeclared Mode number gives an empty key, just as mdNone does.
  EXPECT_EQ(routes().ModeTitleKey(6), L"");
}

TEST(Routes, APageOrModeDeclaredTwiceIsRefused) {
  // HostRoutes already declares CleanMyComputer, so declaring it again throws.
  Routes r = HostRoutes();
  const PageDecl again[] = {{CleanMyComputer, L"", {}}};
  EXPECT_THROW(r.Add(again, {}, {}), std::logic_error);
  const ModeDecl mode[] = {{40, L"sModX"}};
  // The first declaration of Mode 40 is accepted; the second one throws.
  r.Add({}, {}, mode);
  EXPECT_THROW(r.Add({}, {}, mode), std::logic_error);
  const ModeDecl none[] = {{mdNone, L"sModX"}};
  // mdNone itself cannot be given a title.
  EXPECT_THROW(r.Add({}, {}, none), std::logic_error);
}

TEST(Routes, ARouteForTheModeGoesBeforeTheGeneralOne) {
  const Page a{L"A"}, b{L"B"}, c{L"C"};
  Routes r;
  const BackRoute general[] = {{a, b, {}}};
  const BackRoute special[] = {{a, c, ModeId{5}}};
  r.Add({}, general, {});
  r.Add({}, special, {});  // declared later, still first for its Mode
  // The route tied to Mode 5 wins even though it was added after the general route.
  EXPECT_EQ(r.Back(a, 5).target, c);
  EXPECT_EQ(r.Back(a, 4).target, b);
  // A page with no Back route gives an empty optional.
  EXPECT_FALSE(r.Back(c, 5).target.has_value());
}

TEST(Statistics, CategoryFollowsTheCleanupMode) {
  EXPECT_EQ(StatisticsCategory(mdJunkFiles), 1);
  EXPECT_EQ(StatisticsCategory(mdLargeFiles), 2);
  EXPECT_EQ(StatisticsCategory(mdOldFiles), 3);
  EXPECT_EQ(StatisticsCategory(mdDuplicateFiles), 4);
  // Broken links and empty folders share category 1 with junk files.
  EXPECT_EQ(StatisticsCategory(mdBrokenLinks), 1);
  EXPECT_EQ(StatisticsCategory(mdEmptyFolders), 1);
}
