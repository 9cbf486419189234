#pragma once
#include "frame/ui/layer.h"
// The main window: a borderless 721 x 535 wizard (at 96 DPI; everything scales with the DPI). MainNotebook shows one page at a time;
// hub pages choose a feature (setting the Mode), Back and Next walk the feature's pages,
// and a side bar of five groups and a row of top buttons stay available.
#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "frame/navigation.h"
#include "frame/runstate.h"
#include "frame/settings.h"
#include "frame/tables.h"
#include "frame/ui/controls.h"
#include "frame/ui/feature.h"
#include "frame/ui/gdi.h"
#include "frame/ui/hints.h"
#include "frame/ui/panel.h"
#include "frame/ui/waitforms.h"
#include "frame/ui/window.h"

namespace vtl {

enum class Group { CleanMyComputer, SystemConfiguration, BackupData, AdvancedFeatures, RestoreDeleted };

class TfrmMain : public ui::Window, public FeatureHost {
public:
  static constexpr int kClientWidth = 721;
  static constexpr int kClientHeight = 535;
  static constexpr size_t kGroupCount = 5;

  // Features are added before Create: their hub buttons are laid out with the pages.
  void AddFeature(std::unique_ptr<Feature> feature);
  // Builds the window (hidden) with its pages, pictures and texts, makes the program's
  // folders, reads the totals, opens the tables and lets every feature build its pages.
  // `status` receives the start-up texts. With `featuresWhenIdle` the features build
  // theirs, and the hub pages other than the first theirs, only once the window is shown,
  // one at a time while nothing else waits, and all at once as soon as anything turns to
  // them (see BuildPendingFeatures).
  bool Create(const std::function<void(const std::wstring&)>& status = {}, bool featuresWhenIdle = false);
  // Builds every hub page and feature page still waiting; true when one was.
  bool BuildPendingFeatures();
  // The please-wait and progress windows every feature shares, made once after the
  // main window (they are owned by it); nothing when they stand or the window does not.
  void CreateSharedDialogs();
  // Tells the user, once, about list files that could not be used.
  void ReportStoreProblems();
  void ShowCentred(int show);

  // FeatureHost.
  HWND Owner() const override { return hwnd(); }
  HWND PageHandle(Page p) const override;
  HWND OptionsPageHandle(OptionsPage p) const override;
  Page CurrentPage() const override;
  void ShowPage(Page p) override;
  OptionsPage CurrentOptionsPage() const override;
  void ShowOptionsPage(OptionsPage p) override;
  ModeId Mode() const override { return mode_; }
  void SetOptionsDescription(const std::wstring& text) override;
  ui::ControlSet& Controls() override { return controls_; }
  ScanPage* SharedScanPage() const override { return scanPage_; }
  void SetSharedScanPage(ScanPage* page) override { scanPage_ = page; }
  const ui::Background& PageBackground() const override { return pageBg_; }
  void SetHint(HWND control, const std::wstring& text) override { hints_.Set(control, text); }
  // Made at their first use when the window was made for the program's own start.
  ui::TfrmPleaseWait& PleaseWait() override {
    CreateSharedDialogs();
    return pleaseWait_;
  }
  ui::TfrmProgress& Progress() override {
    CreateSharedDialogs();
    return progress_;
  }
  void SetBusy(bool busy) override;
  TableStore& Tables() override { return tables_; }
  const Settings& AppSettings() const override { return settings_; }
  const std::vector<std::wstring>& ProtectedFolders() const override { return protectedFolders_; }
  void AddCleaned(int category, long long files, long long bytes) override {
    run_.AddCleaned(category, files, bytes);
  }
  void AddActivityLine(const std::wstring& text) override { run_.AddActivityLine(text); }
  const RunState& Run() const override { return run_; }
  void SetReportViewer(std::function<void()> show) override { showReport_ = std::move(show); }
  bool HandOverFiles(const FileSelection& files) override;

  void SetMode(ModeId mode) { mode_ = mode; }
  // Every page, Mode and Back route of the host and the features added.
  const Routes& routes() const { return routes_; }
  std::span<const OptionsPage> optionsPages() const { return optionsPages_; }
  std::span<const std::unique_ptr<Feature>> AddedFeatures() const { return features_; }
  std::wstring ActiveTitle() const;
  ui::ControlSet& controls() { return controls_; }
  RunState& run() { return run_; }
  TableStore& tables() { return tables_; }
  const Settings& settings() const { return settings_; }
  // The feature of a given type, when it was added (its pages built).
  template <class T> T* FeatureOf() {
    BuildPendingFeatures();
    for (const auto& f : features_)
      if (auto* t = dynamic_cast<T*>(f.get())) return t;
    return nullptr;
  }

  // Handlers, named after their controls.
  void btnBackClick();
  void btnNextClick();
  void EnterPressed();
  void GroupButtonClick(Group g);
  void FeatureButtonClick(std::wstring_view buttonName);
  void btnTellAFriendClick();
  void btnSupportClick();
  void btnSchedulerClick();
  void btnAboutClick();

  std::function<void()> onDestroyed;  // the program ends its loop

  // The mailto text of the tell-a-friend button, its parts percent-encoded.
  static std::wstring TellAFriendUri(const std::wstring& subject, const std::wstring& body);

protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
  bool BuildNextFeature();
  std::span<const std::unique_ptr<Feature>> BuiltFeatures() const { return {features_.data(), built_}; }
  void BuildHeader();
  // Made when a page first shows it (the main menu does not); again, nothing.
  void BuildSideBar();
  // Every hub, or only the one the window opens on (the others wait in pendingHubs_).
  void BuildPages(bool allHubs);
  std::vector<HubButton> HubButtonsOf(Page page) const;
  void BuildHubPage(Page page);
  // The hub's texts, once it is built after the window's texts were applied.
  void ApplyHubTexts(Page hub);
  // The hints of the picture and speed buttons: all of them, or those of one parent.
  void ApplyHints(HWND parent);
  // A hub button's short description under its link, kept from when it was built.
  struct HubDescription {
    HubButton button;
    HWND text;
  };
  void ApplyHubDescription(const HubDescription& d);
  const FeatureTarget* TargetOf(std::wstring_view button) const;
  std::optional<size_t> OptionsIndexOf(OptionsPage p) const;
  void BuildBottom();
  void LoadTitles();
  void ApplyTexts();
  void PageChanged(int index);
  void HideGroupFrames();
  // The background picture for the window's DPI (resized smoothly from the 96-DPI file).
  void FitBackgroundToDpi();
  void MakeFolders();
  void OfferReport();
  ui::Control& AddPictureButton(std::wstring name, HWND parent, int x, int y, int w, int h,
                                const std::wstring& picture, bool big);
  HWND AddLink(std::wstring name, HWND parent, int x, int y, int w, int h, bool bold,
               std::function<void()> onClick, bool centred = false);

  ui::ControlSet controls_;
  HWND title_ = nullptr, optionsDescription_ = nullptr, back_ = nullptr, next_ = nullptr;
  // Of each side-bar group: its picture, link and frame, and the link of its hub button
  // whose text the side-bar link takes.
  struct GroupControls {
    HWND button = nullptr, link = nullptr, frame = nullptr, hubLink = nullptr;
  };
  std::array<GroupControls, kGroupCount> groups_{};
  // The buttons whose captions the language file gives under their own names.
  std::vector<const ui::Control*> captionedButtons_;
  std::vector<HubDescription> hubDescriptions_;
  ScanPage* scanPage_ = nullptr;
  ui::Notebook* mainNotebook_ = nullptr;
  ui::Notebook* optionsNotebook_ = nullptr;
  ui::Bitmap bg_, bgShown_;
  ui::Background pageBg_;
  ui::Brush bgPattern_;
  ui::Font titleFont_, linkFont_, smallFont_;
  ui::Hints hints_;
  ModeId mode_ = mdNone;
  RunState run_;
  ui::TfrmPleaseWait pleaseWait_;
  ui::TfrmProgress progress_;
  TableStore tables_;
  Settings settings_{Settings::DefaultPath()};
  std::vector<std::wstring> protectedFolders_;
  Routes routes_ = HostRoutes();
  std::vector<OptionsPage> optionsPages_;
  std::vector<std::wstring> pageTitles_;  // by page, empty where the Mode's title shows
  std::vector<std::unique_ptr<Feature>> features_;
  size_t built_ = 0;  // features_[0, built_) have built their pages
  std::vector<Page> pendingHubs_;  // hub pages still to build, built before any feature
  bool created_ = false;
  std::vector<HubButton> hubButtons_;
  std::function<void()> showReport_;
  int busy_ = 0;
  std::array<std::wstring, 256> modeTitles_;  // by Mode
};

}  // namespace vtl
