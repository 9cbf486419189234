#include "sysconfig/ui/sysconfig_feature.h"

namespace vtl {

namespace {

constexpr HubButton kButtons[] = {
    {L"btnStartUpManager", L"labStartUpManager", L"startup manager.bmp", Page::SystemConfiguration, 27,
     L"RoundedFlatSpeedButton26", L"::/Functions/Startup_Manager.htm"},
    {L"btnShutDownManager", L"labShutDownManager", L"shutdown manager.bmp", Page::SystemConfiguration, 28,
     L"RoundedFlatSpeedButton27", L"::/Functions/Shutdown_Manager.htm"},
    {L"btnSystemTweak", L"labSystemTweak", L"system tweak.bmp", Page::SystemConfiguration, 29,
     L"RoundedFlatSpeedButton28", L"::/System_Tweak.htm"},
    {L"btnAddRemovePrograms", L"labAddRemovePrograms", L"uninstall bad programs.bmp", Page::SystemConfiguration, 30,
     L"RoundedFlatSpeedButton30", L"::/Remove_Uninstalled_Programs.htm"},
};

constexpr FeatureTarget kTargets[] = {
    {L"btnStartUpManager", std::nullopt, Page::StartUpManager, std::nullopt},
    {L"btnShutDownManager", std::nullopt, Page::ShutdownManager, std::nullopt},
    {L"btnSystemTweak", std::nullopt, Page::SystemTweak, std::nullopt},
    {L"btnAddRemovePrograms", std::nullopt, Page::AddRemovePrograms, std::nullopt},
};

}  // namespace

std::span<const HubButton> SysConfigFeature::HubButtons() const { return kButtons; }
std::span<const FeatureTarget> SysConfigFeature::Targets() const { return kTargets; }

void SysConfigFeature::Build(FeatureHost& host) { host_ = &host; }

}  // namespace vtl
