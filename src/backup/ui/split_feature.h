#pragma once
#include "frame/ui/layer.h"
// Splitting a file into volumes and combining them again, on the main window.
#include "frame/ui/feature.h"

namespace vtl {

class SplitFeature final : public Feature {
public:
  std::span<const HubButton> HubButtons() const override;
  std::span<const FeatureTarget> Targets() const override;
  void Build(FeatureHost& host) override;

private:
  FeatureHost* host_ = nullptr;
};

}  // namespace vtl
