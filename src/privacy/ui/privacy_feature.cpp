#include "privacy/ui/privacy_feature.h"

#include "frame/strings.h"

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

void PrivacyFeature::Build(FeatureHost& host) { host_ = &host; }

void PrivacyFeature::FeatureChosen(std::wstring_view button) {
  // The registry options page has no description line.
  if (EqualsNoCase(button, L"btnRegistryCleaner")) host_->SetOptionsDescription(L"");
}

}  // namespace vtl
