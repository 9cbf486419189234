#pragma once
#include "frame/ui/layer.h"
// Disk clean-up on the main window: the scans with their targets, options, results and
// statistics, the duplicate finder, the restore of securely deleted files and the folder
// cleaner.
#include <memory>

#include "cleanup/ui/cleanup_pages.h"
#include "cleanup/ui/folder_cleaner_page.h"
#include "cleanup/ui/recovery_page.h"
#include "frame/ui/feature.h"

namespace vtl {

class CleanupFeature final : public Feature {
public:
  std::span<const PageDecl> Pages() const override;
  std::span<const ModeDecl> Modes() const override;
  std::span<const BackRoute> BackRoutes() const override;
  std::span<const OptionsPage> OptionsPages() const override;
  std::span<const HubButton> HubButtons() const override;
  std::span<const FeatureTarget> Targets() const override;
  void Build(FeatureHost& host) override;
  void FeatureChosen(std::wstring_view button) override;
  bool Next(Page current, ModeId mode) override { return pages_->Next(current, mode); }
  void PageShown(Page page) override { pages_->PageShown(page); }

  CleanupPages& Scans() { return *pages_; }
  RecoveryPage& Recovery() { return *recovery_; }
  FolderCleanerPage& FolderCleaner() { return *folderCleaner_; }

private:
  std::unique_ptr<CleanupPages> pages_;
  std::unique_ptr<RecoveryPage> recovery_;
  std::unique_ptr<FolderCleanerPage> folderCleaner_;
};

}  // namespace vtl
