#pragma once
#include "frame/ui/layer.h"
// Internet privacy cleaners and the registry cleaner on the main window.
#include <functional>
#include <memory>

#include "frame/ui/background_job.h"
#include "frame/ui/feature.h"
#include "privacy/privacy.h"
#include "privacy/ui/cookie_list.h"
#include "privacy/ui/registry_pages.h"

namespace vtl {

class PrivacyFeature final : public Feature {
public:
  std::span<const PageDecl> Pages() const override;
  std::span<const ModeDecl> Modes() const override;
  std::span<const BackRoute> BackRoutes() const override;
  std::span<const OptionsPage> OptionsPages() const override;
  std::span<const HubButton> HubButtons() const override;
  std::span<const FeatureTarget> Targets() const override;
  void Build(FeatureHost& host) override;
  void FeatureChosen(std::wstring_view button) override;
  bool HubButtonPressed(std::wstring_view button) override;
  bool Next(Page current, ModeId mode) override;

  void btnCleanInternetCacheClick();
  void btnCleanInternetCookieFilesClick();
  void btnCleanInternetRecentURLClick();
  void btnCleanInternetHistoryClick();
  void btnCleanRecentDocumentsClick();

  TfrmCookieList& CookieList() { return cookies_; }
  RegistryCleanerPages& Registry() { return *registry_; }

  // What a cleaner's work tells: that it did not clean (its registry backup could not be
  // saved, its folder could not be emptied at all, the history store refused), and what
  // stayed.
  struct CleanerNote {
    bool cleaned = true;
    std::wstring problem;  // shown after the done message when not empty
  };
  // A cleaner's work, on the job's worker: it touches no window, and posts whatever the
  // window thread must change.
  using CleanerWork = std::function<CleanerNote(const ui::BackgroundJob::Context&)>;
  // The please-wait window around one cleaner's work, then its done message and log line.
  // A work that throws cleaned nothing the user can count on: no done message and no log
  // line, but the error instead. Returns at once; the main window takes no input until the
  // end. A call while a cleaner runs is ignored.
  void RunCleaner(const wchar_t* waitKey, const wchar_t* doneKey, const wchar_t* logArgument, CleanerWork work);

private:
  CleanerNote NoteOf(const door::RegResult& r) const;
  static CleanerNote NoteOf(const FilesCleaned& files);
  static CleanerNote Joined(CleanerNote first, const CleanerNote& second);
  door::RegOptions RegistryOptions(door::RegBackupBook& book, const WorkControl& work) const;

  FeatureHost* host_ = nullptr;
  std::shared_ptr<ui::BackgroundJob> job_;  // the cleaner while it runs
  TfrmCookieList cookies_;
  std::unique_ptr<RegistryCleanerPages> registry_;
};

}  // namespace vtl
