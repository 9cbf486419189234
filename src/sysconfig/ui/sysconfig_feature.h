#pragma once
#include "frame/ui/layer.h"
// System configuration on the main window: start-up programs, the scheduled shutdown, tweaks and the list of installed programs.
#include "frame/ui/feature.h"

namespace vtl {

class SysConfigFeature final : public Feature {
public:
  std::span<const HubButton> HubButtons() const override;
  std::span<const FeatureTarget> Targets() const override;
  void Build(FeatureHost& host) override;

private:
  FeatureHost* host_ = nullptr;
};

}  // namespace vtl
