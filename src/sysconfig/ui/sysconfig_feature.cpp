/*
 * Describes the system-configuration feature to its host through four static tables: the pages
 * with their title messages, a back route from each page to the SystemConfiguration hub, the hub
 * buttons with their labels, bitmaps and help topics, and the targets that tie each button to its
 * page. Build must run before FeatureChosen, because it creates the four page objects that
 * FeatureChosen calls. Choosing a hub button makes the matching page read the system again, so the
 * page opens with fresh contents.
 */
#include "sysconfig/ui/sysconfig_feature.h"

#include "frame/strings.h"
#include "sysconfig/ui/pages.h"
#include "sysconfig/ui/shutdown_page.h"
#include "sysconfig/ui/startup_page.h"
#include "sysconfig/ui/tweak_page.h"
#include "sysconfig/ui/uninstall_page.h"

namespace vtl {

namespace {

using namespace sysconfig_page;
using host_page::SystemConfiguration;

// Pairs each page id with the language message used for its title.
constexpr PageDecl kPages[] = {
    {StartUpManager, L"sModStartupManager", {}},
    {AddRemovePrograms, L"sModUninstallPrograms", {}},
    {ShutdownManager, L"sModShutdownManager", {}},
    {SystemTweak, L"sModSystemTweak", {}},
};

constexpr BackRoute kBack[] = {
    {StartUpManager, SystemConfiguration, {}},
    {AddRemovePrograms, SystemConfiguration, {}},
    {ShutdownManager, SystemConfiguration, {}},
    {SystemTweak, SystemConfiguration, {}},
};

// The button names here must agree with kTargets and with the names FeatureChosen tests, which it
// compares without regard to case.
constexpr HubButton kButtons[] = {
    {L"btnStartUpManager", L"labStartUpManager", L"startup manager.bmp", SystemConfiguration, 27,
     L"RoundedFlatSpeedButton26", L"::/Functions/Startup_Manager.htm"},
    {L"btnShutDownManager", L"labShutDownManager", L"shutdown manager.bmp", SystemConfiguration, 28,
     L"RoundedFlatSpeedButton27", L"::/Functions/Shutdown_Manager.htm"},
    {L"btnSystemTweak", L"labSystemTweak", L"system tweak.bmp", SystemConfiguration, 29,
     L"RoundedFlatSpeedButton28", L"::/System_Tweak.htm"},
    {L"btnAddRemovePrograms", L"labAddRemovePrograms", L"uninstall bad programs.bmp", SystemConfiguration, 30,
     L"RoundedFlatSpeedButton30", L"::/Remove_Uninstalled_Programs.htm"},
};

// Sends each hub button to its page; the optional members stay unset.
constexpr FeatureTarget kTargets[] = {
    {L"btnStartUpManager", std::nullopt, StartUpManager, std::nullopt},
    {L"btnShutDownManager", std::nullopt, ShutdownManager, std::nullopt},
    {L"btnSystemTweak", std::nullopt, SystemTweak, std::nullopt},
    {L"btnAddRemovePrograms", std::nullopt, AddRemovePrograms, std::nullopt},
};

}  // namespace

// Each accessor returns a span over a namespace-scope constexpr array, so the host reads the
// tables without copying and they live as long as the program.
std::span<const PageDecl> SysConfigFeature::Pages() const { return kPages; }
std::span<const BackRoute> SysConfigFeature::BackRoutes() const { return kBack; }
std::span<const HubButton> SysConfigFeature::HubButtons() const { return kButtons; }
std::span<const FeatureTarget> SysConfigFeature::Targets() const { return kTargets; }

SysConfigFeature::SysConfigFeature() = default;
SysConfigFeature::~SysConfigFeature() = default;

// Keeps the host and builds each page, whose constructor places its controls on the host's page
// window. Calling Build again replaces all four pages.
void SysConfigFeature::Build(FeatureHost& host) {
  host_ = &host;
  startup_ = std::make_unique<StartupPage>(host);
  shutdown_ = std::make_unique<ShutdownPage>(host);
  tweaks_ = std::make_unique<TweakPage>(host);
  uninstall_ = std::make_unique<UninstallPage>(host);
}

// A name that matches none of the four buttons does nothing. The page pointers are dereferenced
// here, so this must only be called after Build.
void SysConfigFeature::FeatureChosen(std::wstring_view button) {
  // Each page shows the system as it is now.
  if (EqualsNoCase(button, L"btnStartUpManager")) startup_->btnRefreshStartupClick();
  else if (EqualsNoCase(button, L"btnShutDownManager")) shutdown_->btnShutDownManagerClick();
  else if (EqualsNoCase(button, L"btnSystemTweak")) tweaks_->btnSystemTweakClick();
  else if (EqualsNoCase(button, L"btnAddRemovePrograms")) uninstall_->btnAddRemoveProgramsRefreshClick();
}

}  // namespace vtl
