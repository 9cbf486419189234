#pragma once
#include "frame/ui/layer.h"
// Backups on the main window: choosing files, local and remote backups, and restoring them.
#include "frame/ui/feature.h"

namespace vtl {

class BackupFeature final : public Feature {
public:
  std::span<const HubButton> HubButtons() const override;
  std::span<const FeatureTarget> Targets() const override;
  void Build(FeatureHost& host) override;

private:
  FeatureHost* host_ = nullptr;
};

}  // namespace vtl
