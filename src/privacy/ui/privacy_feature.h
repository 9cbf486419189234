#pragma once
#include "frame/ui/layer.h"
// Internet privacy cleaners and the registry cleaner on the main window.
#include <memory>

#include "frame/ui/feature.h"
#include "privacy/privacy.h"
#include "privacy/ui/cookie_list.h"
#include "privacy/ui/registry_pages.h"

namespace vtl {

class PrivacyFeature final : public Feature {
public:
  std::span<const HubButton> HubButtons() const override;
  std::span<const FeatureTarget> Targets() const override;
  void Build(FeatureHost& host) override;
  void FeatureChosen(std::wstring_view button) override;
  bool Next(NextAction action) override;

  void btnCleanInternetCacheClick();
  void btnCleanInternetCookieFilesClick();
  void btnCleanInternetRecentURLClick();
  void btnCleanInternetHistoryClick();
  void btnCleanRecentDocumentsClick();

  TfrmCookieList& CookieList() { return cookies_; }
  RegistryCleanerPages& Registry() { return *registry_; }

private:
  // The please-wait window around one cleaner's work, then its done message and log line.
  // A work that returns a RegistryNote can say that nothing was cleaned (its backup could
  // not be saved) or name what stayed.
  struct RegistryNote {
    bool cleaned = true;
    std::wstring problem;  // shown after the done message when not empty
  };
  RegistryNote NoteOf(const door::RegResult& r) const;
  door::RegOptions RegistryOptions(door::RegBackupBook& book) const;
  template <typename Work>
  void RunCleaner(const wchar_t* waitKey, const wchar_t* doneKey, const wchar_t* logArgument, Work work);

  FeatureHost* host_ = nullptr;
  TfrmCookieList cookies_;
  std::unique_ptr<RegistryCleanerPages> registry_;
};

}  // namespace vtl
