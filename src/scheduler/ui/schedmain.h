#pragma once
#include "frame/ui/layer.h"
// The scheduler's main window: hidden in the tray most of the time, it is also the
// configuration window of the five functions. It owns the timer of the check, the tray
// icon and its menu, and the frame of every run.
#include <windows.h>

#include <commctrl.h>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/ui/background_job.h"
#include "frame/ui/flatform.h"
#include "frame/ui/panel.h"
#include "frame/ui/picture_button.h"
#include "frame/ui/waitforms.h"
#include "scheduler/due.h"
#include "scheduler/runlog.h"
#include "scheduler/schedfunc.h"
#include "scheduler/ui/tray.h"

namespace vtl {

// Messages of the scheduler's main window.
inline constexpr UINT kSchedOpenMessage = WM_USER + 2500;  // from vtl: open the window
inline constexpr UINT kSchedPresenceMessage = WM_APP + 101;
inline constexpr UINT kSchedRestoreMessage = WM_APP + 102;
inline constexpr UINT kSchedAtomMessage = WM_APP + 103;
inline constexpr UINT kSchedTrayMessage = WM_APP + 1;
inline constexpr LRESULT kSchedPresenceAnswer = 123456;

// Tray menu commands.
enum SchedMenuId : UINT {
  idStartMST = 101, idEnabled, idConfig, idHideTrayIcon, idDisable, idClose, idRunLog,
};

struct SchedStartOptions {
  bool startup = false;  // "/startup": kind-6 functions run once during the start
  bool enable = false;   // "/enable"
  bool hide = false;     // "/hide" as the first parameter
};
SchedStartOptions ParseSchedCommandLine(int argc, wchar_t** argv);

class TfrmSchedulerMain : public ui::TFlatForm {
public:
  enum class ResultMark { None, Ok, Cancel };

  // settingsPath: "vtsched.ini"; exePath: what the logon entry starts.
  TfrmSchedulerMain(std::wstring settingsPath, std::wstring exePath);
  ~TfrmSchedulerMain() override;

  // Builds the window, reads the settings, handles the start options (the start-up pass
  // of kind-6 functions), and opens the window unless hidden.
  // The tray pictures of the enabled and disabled states (the system's icon when null).
  bool Create(const SchedStartOptions& options, HICON enabledIcon = nullptr,
              HICON disabledIcon = nullptr);
  // Writes the state back: General Enabled, Handle = 0 and every section.
  void SaveAtExit();

  // Tray menu and window actions, by their handler names.
  void mnStartMSTClick();
  void mnEnabledClick();
  void mnConfigClick();
  void HideTrayIcon1Click();
  void mnDisableClick();
  void mnCloseClick();
  void mnRunLogClick();
  void btnFunctionClick(int index);
  void btnRunNowClick();
  void btnOKClick();
  void btnCancelClick();
  void btnDateClick();
  void btnAddFolderClick(HWND list);
  void btnAddLaunchClick();
  void btnDeleteClick(HWND list);
  // The 5-second check, callable directly by tests.
  void TimerTimer();

  // State for tests and screenshots.
  const TSchedFunc& Func(int index) const { return funcs_[index]; }
  TSchedFunc& Func(int index) { return funcs_[index]; }
  int Current() const { return current_; }
  bool SchedulerEnabled() const { return enabled_; }
  bool TimerRunning() const { return timerRunning_; }
  bool Busy() const { return busy_; }
  bool ExitRequested() const { return exit_; }
  ResultMark Result() const { return result_; }
  const TrayIcon& Tray() const { return tray_; }
  HMENU TrayMenu() const { return menu_; }
  const RunLog& Log() const { return log_; }
  int RunsDone() const { return runsDone_; }
  // Runs function index from the given parameters (the run frame): on a worker, after the
  // runs asked for before it have ended. Returns at once; Busy() until the last run ends.
  void RunFunction(int index, const std::wstring& parameters);
  // The parameters the current page shows.
  std::wstring PageParameters(int index) const;
  // The list of a list page (folders, programs, junk folders); null for the others.
  HWND ListOf(int index) const;
  // Shows the tray menu at a point (tests close it themselves).
  void PopupTrayMenu(POINT at);
  // For tests of the run frame: a stand-in for the runners, called on the run's worker.
  std::function<RunReport(int, const std::wstring&)> runOverride;

protected:
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
  void OnClose(ui::CloseAction& action) override;
  void ShowHelp() override;

private:
  void BuildControls();
  void BuildMenu();
  void ApplyCaptions();
  void PutIntoWindow(int index);
  void TakeFromWindow(int index);
  void ShowPage(int index);
  void SetEnabledState(bool on, bool touchRegistry);
  void UpdateTrayIcon();
  void TakeKeptCopy();
  void AddPathRow(HWND list, const std::wstring& path);
  const std::vector<std::wstring>& RowsOf(HWND list) const;
  void ShowRows(HWND list, std::vector<std::wstring> rows);
  // Starts the first run waiting, or ends the busy time when none is.
  void StartNextRun();
  // Stops the run going on, waits for its end and drops the runs waiting.
  void StopRuns();

  SchedSettings settings_;
  std::wstring exePath_;
  RunLog log_;
  std::array<TSchedFunc, kSchedFuncCount> funcs_{}, kept_{};
  std::array<std::vector<std::wstring>, kSchedFuncCount> rows_;  // of the three list pages
  int current_ = 0;
  bool enabled_ = true, hideIcon_ = false, timerRunning_ = false;
  bool busy_ = false, exit_ = false, loaded_ = false, saved_ = false;
  ResultMark result_ = ResultMark::None;
  int runsDone_ = 0;
  struct QueuedRun {
    int index = 0;
    std::wstring parameters;
    bool windowShown = false;  // when it was asked for: a run behind a hidden window shows no wait
  };
  std::deque<QueuedRun> queue_;
  std::shared_ptr<ui::BackgroundJob> job_;  // the run going on
  bool refreshWhenDone_ = false;  // the check ran functions: the window shows the state after them

  TrayIcon tray_;
  HMENU menu_ = nullptr;
  HICON icons_[2] = {};
  ui::Notebook* notebook_ = nullptr;
  HWND funcButtons_[kSchedFuncCount] = {};
  HWND registryList_ = nullptr, privacyTree_ = nullptr;
  HTREEITEM privacyRows_[11] = {};
  HWND foldersTree_ = nullptr, launchTree_ = nullptr, junkFolders_ = nullptr;
  HWND radios_[8] = {};  // rows 1..8 of the interval group: kinds 1-6, 8, 7
  struct Spin { HWND edit = nullptr, arrows = nullptr; };
  Spin time_[5], hour_, min_, dayOfMonth_, onDateHour_, onDateMin_, mb_;
  HWND days_ = nullptr, date_ = nullptr, funcName_ = nullptr, chkEnabled_ = nullptr;
  std::unique_ptr<ui::TfrmPleaseWait> wait_;
};

// The date dialog: a month calendar with OK and Cancel. True and the chosen date on OK.
bool EditDate(HWND owner, SYSTEMTIME& date);

}  // namespace vtl
