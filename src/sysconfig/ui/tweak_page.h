#pragma once
#include "frame/ui/layer.h"
// Page "SystemTweak": Windows settings by category, read when the page opens and written
// (what changed) when the user applies them.
#include <windows.h>

#include <array>
#include <vector>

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
  // The field that shows a setting of the tweak table, which names its settings after
  // the fields; nullptr when the page has none.
  const ui::Control* Field(const std::wstring& setting) const;

  FeatureHost& host_;
  HWND selector_ = nullptr, title_ = nullptr, logon_ = nullptr, logonPassword_ = nullptr;
  std::vector<const ui::Control*> fields_;
  std::array<HWND, 3> bootRadios_{};
  std::vector<HWND> logonControls_;  // off while the automatic logon is
  ui::Notebook* notebook_ = nullptr;
  TweakEnv env_;
  TweakValues read_;
  TweakWriteReport report_;
};

}  // namespace vtl
