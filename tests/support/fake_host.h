#pragma once
// A host for one feature without the main window: a hidden window with a plain panel per
// page, the shared progress and please-wait windows, and tables in a folder of the test's.
// A feature built on it shows that it needs nothing of the main window but the host.
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/runstate.h"
#include "frame/settings.h"
#include "frame/tables.h"
#include "frame/ui/controls.h"
#include "frame/ui/feature.h"
#include "frame/ui/panel.h"
#include "frame/ui/waitforms.h"

namespace vtl::test {

class FakeHost final : public FeatureHost {
public:
  // Tables and settings live in `folder` (made by the test, removed by it).
  explicit FakeHost(const std::wstring& folder) : settings_(folder + L"\\vt.ini") {
    owner_ = ::CreateWindowExW(0, L"STATIC", L"fake host", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                               ::GetModuleHandleW(nullptr), nullptr);
    tables_.Open({folder + L"\\Data", folder + L"\\Recycled"});
    progress_.Create(owner_);
    pleaseWait_.Create(owner_);
  }
  ~FakeHost() {
    pages_.clear();
    if (owner_) ::DestroyWindow(owner_);
  }
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  HWND Owner() const override { return owner_; }
  HWND PageHandle(Page p) const override { return PanelOf(L"page:" + std::wstring(p.Name())); }
  HWND OptionsPageHandle(OptionsPage p) const override { return PanelOf(L"options:" + std::wstring(p.Name())); }
  Page CurrentPage() const override { return page_; }
  void ShowPage(Page p) override { page_ = p; }
  OptionsPage CurrentOptionsPage() const override { return options_; }
  void ShowOptionsPage(OptionsPage p) override { options_ = p; }
  ModeId Mode() const override { return mode_; }
  void SetOptionsDescription(const std::wstring&) override {}
  ui::ControlSet& Controls() override { return controls_; }
  ScanPage* SharedScanPage() const override { return scanPage_; }
  void SetSharedScanPage(ScanPage* page) override { scanPage_ = page; }
  const ui::Background& PageBackground() const override { return background_; }
  void SetHint(HWND, const std::wstring&) override {}
  ui::TfrmPleaseWait& PleaseWait() override { return pleaseWait_; }
  ui::TfrmProgress& Progress() override { return progress_; }
  void SetBusy(bool busy) override { ::EnableWindow(owner_, !busy); }
  TableStore& Tables() override { return tables_; }
  const Settings& AppSettings() const override { return settings_; }
  const std::vector<std::wstring>& ProtectedFolders() const override { return protected_; }
  void AddCleaned(int, long long, long long) override {}
  void AddActivityLine(const std::wstring& text) override { activity.push_back(text); }
  const RunState& Run() const override { return run_; }
  void SetReportViewer(std::function<void()>) override {}
  bool HandOverFiles(const FileSelection& files) override {
    handedOver = &files;
    return true;
  }

  void SetMode(uint8_t mode) { mode_ = mode; }
  std::vector<std::wstring> activity;  // the lines the feature added to the activity log
  const FileSelection* handedOver = nullptr;

private:
  HWND PanelOf(const std::wstring& key) const {
    auto& panel = pages_[key];
    if (!panel) {
      panel = std::make_unique<ui::Panel>();
      panel->Create(owner_, 0, 0, 721, 535, background_);
    }
    return panel->hwnd();
  }

  HWND owner_ = nullptr;
  mutable std::map<std::wstring, std::unique_ptr<ui::Panel>> pages_;
  ui::ControlSet controls_;
  ui::Background background_;
  ui::TfrmProgress progress_;
  ui::TfrmPleaseWait pleaseWait_;
  TableStore tables_;
  Settings settings_;
  RunState run_;
  std::vector<std::wstring> protected_;
  ScanPage* scanPage_ = nullptr;
  Page page_ = host_page::MainForm;
  OptionsPage options_;
  ModeId mode_ = mdNone;
};

}  // namespace vtl::test
