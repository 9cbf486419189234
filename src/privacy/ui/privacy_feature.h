#pragma once
#include "frame/ui/layer.h"
// Internet privacy cleaners and the registry cleaner on the main window.
#include "frame/ui/feature.h"

namespace vtl {

class PrivacyFeature final : public Feature {
public:
  std::span<const HubButton> HubButtons() const override;
  std::span<const FeatureTarget> Targets() const override;
  void Build(FeatureHost& host) override;
  void FeatureChosen(std::wstring_view button) override;

private:
  FeatureHost* host_ = nullptr;
};

}  // namespace vtl
