/*
 * Declares the feature that hands the host its system-configuration tables and owns the four page
 * objects. The pages are held through unique_ptr to forward-declared classes, so the constructor
 * and destructor are defined in the .cpp file, where those classes are complete.
 */
#pragma once
#include "frame/ui/layer.h"
// System configuration on the main window: start-up programs, the scheduled shutdown, tweaks and the list of installed programs.
#include <memory>

#include "frame/ui/feature.h"

namespace vtl {

class StartupPage;
class ShutdownPage;
class TweakPage;
class UninstallPage;

class SysConfigFeature final : public Feature {
public:
  SysConfigFeature();
  ~SysConfigFeature() override;
  std::span<const PageDecl> Pages() const override;
  std::span<const BackRoute> BackRoutes() const override;
  std::span<const HubButton> HubButtons() const override;
  std::span<const FeatureTarget> Targets() const override;
  void Build(FeatureHost& host) override;
  void FeatureChosen(std::wstring_view button) override;

  // These dereference without a check and are valid only after Build.
  StartupPage& Startup() { return *startup_; }
  ShutdownPage& Shutdown() { return *shutdown_; }
  TweakPage& Tweaks() { return *tweaks_; }
  UninstallPage& Uninstall() { return *uninstall_; }

private:
  // Set by Build to the host it was given.
  FeatureHost* host_ = nullptr;
  std::unique_ptr<StartupPage> startup_;
  std::unique_ptr<ShutdownPage> shutdown_;
  std::unique_ptr<TweakPage> tweaks_;
  std::unique_ptr<UninstallPage> uninstall_;
};

}  // namespace vtl
