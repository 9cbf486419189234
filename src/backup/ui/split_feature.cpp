#include "backup/ui/split_feature.h"

namespace vtl {

namespace {

constexpr HubButton kButtons[] = {
    {L"btnSplitCombineFiles", L"labSplitCombineFiles", L"split and combine.bmp", Page::AdvancedFeatures, 15,
     nullptr, nullptr},
    {L"btnSplitFiles", L"labSplitFiles", L"split.bmp", Page::SplitCombine, 21,
     L"RoundedFlatSpeedButton20", L"::/Functions/Split_and_Combine_Files.htm"},
    {L"btnCombineFiles", L"labCombineFiles", L"combine.bmp", Page::SplitCombine, 22,
     L"RoundedFlatSpeedButton21", L"::/Functions/Split_and_Combine_Files.htm"},
};

constexpr FeatureTarget kTargets[] = {
    {L"btnSplitCombineFiles", std::nullopt, Page::SplitCombine, std::nullopt},
    {L"btnSplitFiles", mdSplitFiles, Page::SplitFiles, std::nullopt},
    {L"btnCombineFiles", mdCombineFiles, Page::UnsplitFiles, std::nullopt},
};

}  // namespace

std::span<const HubButton> SplitFeature::HubButtons() const { return kButtons; }
std::span<const FeatureTarget> SplitFeature::Targets() const { return kTargets; }

void SplitFeature::Build(FeatureHost& host) { host_ = &host; }

}  // namespace vtl
