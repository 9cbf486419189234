#pragma once
#include "frame/ui/layer.h"
// A feature of the main window (disk clean-up, privacy, configuration, backups…) and the
// narrow host it talks to. A feature brings its hub buttons and where they lead, builds its
// controls on the host's pages, and takes the Next steps and page changes that are its own;
// the main window knows none of its pages. Adding a feature is its folder, one
// registration line in the program's entry point and its CMake module.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/navigation.h"
#include "frame/runstate.h"
#include "frame/settings.h"
#include "frame/tables.h"
#include "frame/ui/controls.h"
#include "frame/ui/panel.h"
#include "frame/ui/waitforms.h"

namespace vtl {

// A picture button with its link and description on a hub page.
struct HubButton {
  const wchar_t* button;       // component name: language section and hint
  const wchar_t* label;        // the link beside the picture
  const wchar_t* picture;      // file under Data\Buttons\Big
  Page hub;
  int order;                   // place on its hub page, in reading order
  const wchar_t* topicButton;  // the small help button; nullptr: none
  const wchar_t* topic;        // its help topic; nullptr: the help file's default topic
};

// Where a feature button leads.
struct FeatureTarget {
  const wchar_t* button;
  std::optional<ModeId> mode;              // nothing: the Mode stays
  Page page;
  std::optional<OptionsPage> optionsPage;  // nothing: the options notebook stays
};

// The shared Scan page: its title, the line naming what is being looked at, the moving
// picture and Stop. The disk clean-up makes it; other features run their scans on it.
class ScanPage {
public:
  virtual void SetTitle(const std::wstring& title) = 0;
  // A scan starts: the title, an empty current line and the picture moving. Until End,
  // Stop calls `onStop` as well as stopping the page's own scans.
  virtual void Begin(const std::wstring& title, std::function<void()> onStop) = 0;
  virtual void SetCurrent(const std::wstring& text) = 0;
  virtual void End() = 0;

protected:
  ~ScanPage() = default;
};

// Files ticked in one feature's list and handed to another feature's job (the results list
// hands its ticked rows to a backup). Asked when the job starts, so later ticks count; the
// list that hands them over keeps the selection alive while the program runs.
class FileSelection {
public:
  virtual std::vector<std::wstring> Files() const = 0;

protected:
  ~FileSelection() = default;
};

class FeatureHost {
public:
  virtual HWND Owner() const = 0;  // owner of the feature's dialogs
  virtual HWND PageHandle(Page p) const = 0;
  virtual HWND OptionsPageHandle(OptionsPage p) const = 0;
  virtual Page CurrentPage() const = 0;
  virtual void ShowPage(Page p) = 0;
  virtual OptionsPage CurrentOptionsPage() const = 0;
  virtual void ShowOptionsPage(OptionsPage p) = 0;
  virtual ModeId Mode() const = 0;
  // The line under the title of CleanOptions.
  virtual void SetOptionsDescription(const std::wstring& text) = 0;
  // Where a feature makes its controls on the main window (they carry their component
  // names for the language texts).
  virtual ui::ControlSet& Controls() = 0;
  // The Scan page once its owner has built it; nullptr before. A feature asks for it when
  // it scans, so the order in which features are built does not matter.
  virtual ScanPage* SharedScanPage() const = 0;
  virtual void SetSharedScanPage(ScanPage* page) = 0;
  virtual const ui::Background& PageBackground() const = 0;
  // The tooltip of a control of the main window.
  virtual void SetHint(HWND control, const std::wstring& text) = 0;

  virtual ui::TfrmPleaseWait& PleaseWait() = 0;
  virtual ui::TfrmProgress& Progress() = 0;
  // While busy, the main window takes no input (only the please-wait and progress
  // windows do), so a loop over rows cannot be disturbed by a click elsewhere.
  virtual void SetBusy(bool busy) = 0;

  virtual TableStore& Tables() = 0;
  virtual const Settings& AppSettings() const = 0;
  // The folders whose files a scan never offers for removal.
  virtual const std::vector<std::wstring>& ProtectedFolders() const = 0;

  virtual void AddCleaned(int category, long long files, long long bytes) = 0;
  virtual void AddActivityLine(const std::wstring& text) = 0;
  virtual const RunState& Run() const = 0;
  // Who shows the report of this run when the user asks for it at close.
  virtual void SetReportViewer(std::function<void()> show) = 0;

  // Hands ticked files to the feature whose job takes them (the backup); it shows its
  // page. False when no feature takes files.
  virtual bool HandOverFiles(const FileSelection& files) = 0;

protected:
  ~FeatureHost() = default;
};

class Feature {
public:
  virtual ~Feature() = default;
  // What the feature adds to the wizard, read when it is added: its pages (the host makes
  // them, empty, before any feature builds), its Modes, where Back leads from its pages,
  // its pages inside the shared options page, its hub buttons and where they lead.
  virtual std::span<const PageDecl> Pages() const { return {}; }
  virtual std::span<const ModeDecl> Modes() const { return {}; }
  virtual std::span<const BackRoute> BackRoutes() const { return {}; }
  virtual std::span<const OptionsPage> OptionsPages() const { return {}; }
  virtual std::span<const HubButton> HubButtons() const { return {}; }
  virtual std::span<const FeatureTarget> Targets() const { return {}; }
  // Makes the feature's controls on the host's pages; called once, before the language
  // is applied to the window.
  virtual void Build(FeatureHost& host) = 0;
  // A hub or group button was pressed: the host has set the Mode and options page and is
  // about to show the target page.
  virtual void FeatureChosen(std::wstring_view button) {}
  // A hub button of this feature that leads to no page was pressed (its picture or link);
  // true when the feature acted on it.
  virtual bool HubButtonPressed(std::wstring_view button) { return false; }
  // Next was pressed on `current` while `mode` is set; true when this feature took it.
  virtual bool Next(Page current, ModeId mode) { return false; }
  virtual void PageShown(Page page) {}
  // Another feature hands over ticked files for this one's job; true when it takes them
  // (and shows its page for them).
  virtual bool TakeFiles(const FileSelection& files) { return false; }
};

// RAII for FeatureHost::SetBusy.
class BusyScope {
public:
  explicit BusyScope(FeatureHost& host) : host_(host) { host_.SetBusy(true); }
  ~BusyScope() { host_.SetBusy(false); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

private:
  FeatureHost& host_;
};

}  // namespace vtl
