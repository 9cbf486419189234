#include "privacy/ui/privacy_feature.h"

#include <shlobj.h>

#include "frame/language.h"
#include "frame/shellutil.h"
#include "frame/strings.h"
#include "frame/ui/prompts.h"
#include "frame/ui/waitforms.h"
#include "frame/ui/window.h"

namespace vtl {

namespace {

constexpr HubButton kButtons[] = {
    {L"btnInternetPrivacy", L"labInternetPrivacy", L"internet privacy.bmp", Page::CleanMyComputer, 11,
     L"RoundedFlatSpeedButton12", L"::/Functions/Internet_Privacy.htm"},
    {L"btnRegistryCleaner", L"labRegistryCleaner", L"registry cleaner.bmp", Page::AdvancedFeatures, 13,
     L"RoundedFlatSpeedButton13", L"::/Functions/Registry_Cleaner.htm"},
    {L"btnCleanInternetCache", L"labCleanInternetCache", L"cache.bmp", Page::InternetPrivacy, 16,
     L"RoundedFlatSpeedButton15", L"::/Functions/Internet_Privacy.htm"},
    {L"btnCleanInternetCookieFiles", L"labCleanInternetCookieFiles", L"cookies.bmp", Page::InternetPrivacy, 17,
     L"RoundedFlatSpeedButton16", L"::/Functions/Internet_Privacy.htm"},
    {L"btnCleanInternetRecentURL", L"labCleanInternetRecentURL", L"url.bmp", Page::InternetPrivacy, 18,
     L"RoundedFlatSpeedButton17", L"::/Functions/Internet_Privacy.htm"},
    {L"btnCleanInternetHistory", L"labCleanInternetHistory", L"history.bmp", Page::InternetPrivacy, 19,
     L"RoundedFlatSpeedButton18", L"::/Functions/Internet_Privacy.htm"},
    {L"btnCleanRecentDocuments", L"labCleanRecentDocuments", L"document.bmp", Page::InternetPrivacy, 20,
     L"RoundedFlatSpeedButton19", L"::/Functions/Internet_Privacy.htm"},
};

constexpr FeatureTarget kTargets[] = {
    {L"btnInternetPrivacy", mdInternetPrivacy, Page::InternetPrivacy, std::nullopt},
    {L"btnRegistryCleaner", mdRegistryCleaner, Page::CleanOptions, OptionsPage::RegistryCleaner},
};

}  // namespace

std::span<const HubButton> PrivacyFeature::HubButtons() const { return kButtons; }
std::span<const FeatureTarget> PrivacyFeature::Targets() const { return kTargets; }

void PrivacyFeature::Build(FeatureHost& host) {
  host_ = &host;
  // Each cleaner runs when its picture or its link is clicked; they lead to no page.
  struct Cleaner { const wchar_t* button; const wchar_t* label; void (PrivacyFeature::*click)(); };
  const Cleaner cleaners[] = {
      {L"btnCleanInternetCache", L"labCleanInternetCache", &PrivacyFeature::btnCleanInternetCacheClick},
      {L"btnCleanInternetCookieFiles", L"labCleanInternetCookieFiles", &PrivacyFeature::btnCleanInternetCookieFilesClick},
      {L"btnCleanInternetRecentURL", L"labCleanInternetRecentURL", &PrivacyFeature::btnCleanInternetRecentURLClick},
      {L"btnCleanInternetHistory", L"labCleanInternetHistory", &PrivacyFeature::btnCleanInternetHistoryClick},
      {L"btnCleanRecentDocuments", L"labCleanRecentDocuments", &PrivacyFeature::btnCleanRecentDocumentsClick},
  };
  for (const Cleaner& c : cleaners)
    for (const wchar_t* name : {c.button, c.label})
      if (ui::Control* control = host.Controls().Find(name)) control->onClick = [this, f = c.click] { (this->*f)(); };
  cookies_.Create(host.Owner());
  registry_ = std::make_unique<RegistryCleanerPages>(host);
}

void PrivacyFeature::FeatureChosen(std::wstring_view button) {
  if (EqualsNoCase(button, L"btnRegistryCleaner")) registry_->btnRegistryCleanerClick();
}

bool PrivacyFeature::Next(NextAction action) {
  if (action != NextAction::RunRegistryScan) return false;
  registry_->ScanRegistry();
  return true;
}

template <typename Work>
void PrivacyFeature::RunCleaner(const wchar_t* waitKey, const wchar_t* doneKey, const wchar_t* logArgument,
                                Work work) {
  const TLanguage& lang = Language();
  {
    BusyScope busy(*host_);
    ui::TfrmPleaseWait& wait = host_->PleaseWait();
    wait.ShowPleaseWait(lang.GetMessage(waitKey), false);
    ui::ProcessMessages();
    // Whatever the system answers, the window closes and the user hears the outcome.
    try {
      work();
    } catch (...) {
    }
    wait.CloseWait();
  }
  ui::FlatShowMessage(host_->Owner(), lang.GetMessage(doneKey));
  std::wstring line = lang.GetMessage(L"S_Log_Privacy_DeleteItem");
  const size_t at = line.find(L"%s");
  if (at != std::wstring::npos) line.replace(at, 2, logArgument);
  host_->AddActivityLine(line);
}

void PrivacyFeature::btnCleanInternetCacheClick() {
  RunCleaner(L"sCleaningInternetCache", L"InternetCacheCleaned", L"Internet Cache", [this] {
    const CacheCleanResult r =
        CleanInternetCache(GetSpecialFolder(CSIDL_INTERNET_CACHE), WorkControl{[] { ui::ProcessMessages(); }});
    host_->AddCleaned(6, static_cast<long long>(r.files), static_cast<long long>(r.bytes));
  });
}

void PrivacyFeature::btnCleanInternetCookieFilesClick() {
  HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_APPSTARTING));
  const std::vector<CookieFile> cookies = ListCookieFiles(GetSpecialFolder(CSIDL_COOKIES));
  ::SetCursor(previous);
  const auto chosen = cookies_.Execute(cookies);
  if (!chosen) return;  // closed without deleting: no message, nothing logged
  RunCleaner(L"sCleaningInternetCookies", L"InternetCookiesCleaned", L"Internet Cookies",
             [&] { DeleteCookieFiles(*chosen); });
}

void PrivacyFeature::btnCleanInternetRecentURLClick() {
  RunCleaner(L"sCleaningRecentURLs", L"InternetRecentURLCleaned", L"Recent URLs", [] { CleanTypedUrls(); });
}

void PrivacyFeature::btnCleanInternetHistoryClick() {
  RunCleaner(L"sCleaningInternetHistory", L"InternetHistoryCleaned", L"Internet History",
             [] { CleanHistory(GetSpecialFolder(CSIDL_HISTORY)); });
}

void PrivacyFeature::btnCleanRecentDocumentsClick() {
  RunCleaner(L"sCleaningRecentDocuments", L"RecentDocumentsCleaned", L"Recent Documents",
             [] { CleanRecentDocuments(GetSpecialFolder(CSIDL_RECENT)); });
}

}  // namespace vtl
