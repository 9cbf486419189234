#pragma once
#include "frame/ui/layer.h"
// Page "ShutdownManager": when the computer shuts itself down, kept in the settings file
// and carried out by a job of the system's task scheduler.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/ui/background_job.h"
#include "frame/ui/feature.h"
#include "sysconfig/shutdown_job.h"
#include "sysconfig/ui/page_kit.h"

namespace vtl {

class ShutdownPage {
public:
  explicit ShutdownPage(FeatureHost& host);
  ShutdownPage(const ShutdownPage&) = delete;
  ShutdownPage& operator=(const ShutdownPage&) = delete;

  // Loads the settings into the controls and brings the job up to date with them.
  void btnShutDownManagerClick();
  void cmbShutdownManagerWhenClick();
  void chkShutdownManagerEnableClick();
  void btnShutdownManOkClick();

  ShutdownSettings SettingsFromControls() const;
  // Tests keep the system's scheduler service as it is and name a job of their own.
  void SetStartsSchedulerService(bool on) { startsService_ = on; }
  void SetJobName(std::wstring name) { jobName_ = std::move(name); }
  void SetSchedulerServiceName(std::wstring name) { serviceName_ = std::move(name); }

private:
  void LoadControls(const ShutdownSettings& s);
  // False (and the user told, the field focused) when a typed number is out of its range.
  bool FieldsInRange();
  void UpdateJob(bool saveSettings);
  // Calls `then` once the scheduler service runs: at once when it does, else after a wait
  // on a worker (the main window busy, the please-wait window with Cancel on top). When it
  // does not come up the user is told, and when the wait is cancelled nothing is said;
  // `then` is not called either way.
  void WhenSchedulerReady(std::function<void()> then);
  // Gives the scheduler's job the request and shows what came of it.
  void SaveJob(const ShutdownJobRequest& rq, bool fromOk);
  // The field of a number of the settings.
  HWND NumberField(int ShutdownSettings::*field) const;

  FeatureHost& host_;
  HWND enable_ = nullptr, when_ = nullptr, ask_ = nullptr, user_ = nullptr, password_ = nullptr,
       nextRunTime_ = nullptr;
  sysui::PageKit::NumberField hour_, minute_, every_, monthDay_, day_, month_, year_;
  HWND everyLabel_ = nullptr, everyUnit_ = nullptr, runOnLabel_ = nullptr, weekDay_ = nullptr,
       monthDayLabel_ = nullptr, dayLabel_ = nullptr, monthLabel_ = nullptr, yearLabel_ = nullptr;
  std::vector<HWND> schedule_;  // everything that follows the enable box
  std::wstring loadedUser_;  // the account the job was last given
  bool startsService_ = true;
  std::wstring jobName_ = kShutdownJobName;
  std::wstring serviceName_ = kSchedulerServiceName;
  std::shared_ptr<ui::BackgroundJob> wait_;  // the wait for the service while it runs
};

}  // namespace vtl
