#pragma once
// The main window: a borderless 721 x 535 wizard. MainNotebook shows one page at a time;
// hub pages choose a feature (setting the Mode), Back and Next walk the feature's pages,
// and a side bar of five groups and a row of top buttons stay available.
#include <windows.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "frame/main/runstate.h"
#include "frame/navigation.h"
#include "frame/settings.h"
#include "frame/tables.h"
#include "frame/ui/controls.h"
#include "frame/ui/gdi.h"
#include "frame/ui/hints.h"
#include "frame/ui/panel.h"
#include "frame/ui/waitforms.h"
#include "frame/ui/window.h"

namespace vtl {

enum class Group { CleanMyComputer, SystemConfiguration, BackupData, AdvancedFeatures, RestoreDeleted };

class TfrmMain : public ui::Window {
public:
  static constexpr int kClientWidth = 721;
  static constexpr int kClientHeight = 535;

  // Builds the window (hidden) with its pages, pictures and texts, makes the program's
  // folders, reads the totals and opens the tables. `status` receives the start-up texts.
  bool Create(const std::function<void(const std::wstring&)>& status = {});
  // The please-wait and progress windows every feature shares, made once after the
  // main window (they are owned by it).
  void CreateSharedDialogs();
  ui::TfrmPleaseWait& PleaseWait() { return pleaseWait_; }
  ui::TfrmProgress& Progress() { return progress_; }
  // Set when the backup feature is to take its files from the checked result rows.
  bool backupFromResults = false;
  // Tells the user, once, about list files that could not be used.
  void ReportStoreProblems();
  void ShowCentred(int show);

  uint8_t Mode() const { return mode_; }
  void SetMode(uint8_t mode) { mode_ = mode; }
  Page CurrentPage() const;
  void ShowPage(Page p);
  std::wstring ActiveTitle() const;
  ui::ControlSet& controls() { return controls_; }
  RunState& run() { return run_; }
  TableStore& tables() { return tables_; }
  const Settings& settings() const { return settings_; }
  // The folders whose files a scan never offers for removal.
  const std::vector<std::wstring>& ProtectedFolders() const { return protectedFolders_; }
  void AddCleaned(int category, long long files, long long bytes) {
    run_.AddCleaned(category, files, bytes);
  }
  void AddActivityLine(const std::wstring& text) { run_.AddActivityLine(text); }
  HWND operator[](std::wstring_view name) const { return controls_[name]; }
  HWND PageHandle(Page p) const;
  HWND OptionsPageHandle(OptionsPage p) const;
  OptionsPage CurrentOptionsPage() const;
  void ShowOptionsPage(OptionsPage p);
  const ui::Background& PageBackground() const { return pageBg_; }

  // Handlers, named after their controls.
  void btnBackClick();
  void btnNextClick();
  void GroupButtonClick(Group g);
  void FeatureButtonClick(std::wstring_view buttonName);
  void btnTellAFriendClick();
  void btnSupportClick();
  void btnSchedulerClick();
  void btnAboutClick();

  // Work that the feature pages provide. Each feature module adds its handlers; a Next
  // action goes to the handlers in turn until one takes it, a feature button's "further"
  // steps go to every handler (each acts on the buttons it knows).
  struct Hooks {
    std::vector<std::function<bool(NextAction)>> next;
    std::vector<std::function<void(std::wstring_view feature)>> feature;
    std::function<void()> showReport;                         // the report of this run
    std::function<void()> destroyed;                          // the program ends its loop
  } hooks;

  // The mailto text of the tell-a-friend button, its parts percent-encoded.
  static std::wstring TellAFriendUri(const std::wstring& subject, const std::wstring& body);

protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
  void BuildHeader();
  void BuildSideBar();
  void BuildPages();
  void BuildHubPage(Page page, int first, int count);
  void BuildBottom();
  void LoadTitles();
  void ApplyTexts();
  void PageChanged(int index);
  void HideGroupFrames();
  void MakeFolders();
  void OfferReport();
  HWND AddPictureButton(std::wstring name, HWND parent, int x, int y, int w, int h,
                        const std::wstring& picture, bool big);
  HWND AddLink(std::wstring name, HWND parent, int x, int y, int w, int h, bool bold,
               std::function<void()> onClick, bool centred = false);

  ui::ControlSet controls_;
  ui::Notebook* mainNotebook_ = nullptr;
  ui::Notebook* optionsNotebook_ = nullptr;
  ui::Bitmap bg_;
  ui::Background pageBg_;
  ui::Brush bgPattern_;
  ui::Font titleFont_, linkFont_, smallFont_;
  ui::Hints hints_;
  uint8_t mode_ = mdNone;
  RunState run_;
  ui::TfrmPleaseWait pleaseWait_;
  ui::TfrmProgress progress_;
  TableStore tables_;
  Settings settings_{Settings::DefaultPath()};
  std::vector<std::wstring> protectedFolders_;
  std::array<std::wstring, kPageCount> pageTitles_;
  std::array<std::wstring, 15> modeTitles_;
};

}  // namespace vtl
