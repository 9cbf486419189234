#pragma once
#include "frame/ui/layer.h"
// Page "SystemTweak": Windows settings by category, read when the page opens and written
// (what changed) when the user applies them.
#include <windows.h>

#include "frame/ui/feature.h"
#include "frame/ui/panel.h"
#include "sysconfig/tweaks.h"

namespace vtl {

class TweakPage {
public:
  explicit TweakPage(FeatureHost& host);
  TweakPage(const TweakPage&) = delete;
  TweakPage& operator=(const TweakPage&) = delete;

  // Reads every setting and shows the first category.
  void btnSystemTweakClick();
  void SelectCategory(int item);
  void btnSystemTweakOKClick();
  void chkTweakLogonEnabledClick();

  TweakValues ValuesFromControls() const;
  int CategoryCount() const;
  // Tests give their own family, registry roots and boot options file.
  void SetEnv(TweakEnv env) { env_ = std::move(env); }
  const TweakEnv& Env() const { return env_; }
  const TweakWriteReport& LastReport() const { return report_; }

private:
  void BuildPages();
  void Fill(const TweakValues& values);
  HWND C(const std::wstring& name) const { return host_.Controls()[name]; }

  FeatureHost& host_;
  HWND selector_ = nullptr;
  ui::Notebook* notebook_ = nullptr;
  TweakEnv env_;
  TweakValues read_;
  TweakWriteReport report_;
};

}  // namespace vtl
