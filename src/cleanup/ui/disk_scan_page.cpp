/*
 * Builds the Scan page and runs the disk scans that show on it. The constructor creates the
 * activity indicator, the title, the file labels and the stop button, then registers the page with
 * the host so other features can borrow it through Begin and End. StartScan and RunEmptyFolderScan
 * each snapshot their targets and options on the window thread, walk on a BackgroundJob worker,
 * and hand the outcome to the results page in the job's end callback on the window thread.
 * scanning_ keeps a second scan from starting until that callback clears it. The stop flags,
 * walker_.StopRequested and stopEmptyScan_, are set by the stop button and polled by the worker.
 */
#include "cleanup/ui/disk_scan_page.h"

#include <utility>

#include "cleanup/scan.h"
#include "cleanup/ui/drives_page.h"
#include "cleanup/ui/page_labels.h"
#include "cleanup/ui/pages.h"
#include "cleanup/ui/results_page.h"
#include "cleanup/ui/scan_options_pages.h"
#include "frame/language.h"
#include "frame/matcher.h"
#include "frame/trace.h"
#include "frame/ui/gdi.h"

namespace vtl {

namespace {

// How often the scan page's folder label may change during a walk.
constexpr DWORD kFolderLabelMs = 50;

}  // namespace

DiskScanPage::DiskScanPage(FeatureHost& host, const DrivesPage& drives, const ScanOptionsPages& options,
                           ResultsPage& results)
    : host_(host), drives_(drives), options_(options), results_(results) {
  ui::ControlSet& controls = host_.Controls();
  HWND page = host_.PageHandle(cleanup_page::Scan);
  auto indicator = std::make_unique<ui::ActivityIndicator>();
  indicator->Create(page, 40, 40, 48);
  indicator_ = indicator.get();
  // Ownership of the indicator passes to the control set; indicator_ is only a borrowed pointer
  // and stays valid while the control set keeps it.
  controls.Adopt(ui::ControlKind::Animation, L"ScanAnimate", std::move(indicator));
  title_ = AddPageLabel(controls, L"labScanTitle", page, 104, 52, 420, 22, true);
  fileLabel_ = AddPageLabel(controls, L"labScanFile", page, 40, 120, 300, 18);
  auto& name = controls.Add({.kind = ui::ControlKind::Other, .name = L"labScanningFileName",
                             .parent = page, .x = 40, .y = 142, .w = 500, .h = 18,
                             .style = SS_NOPREFIX | SS_PATHELLIPSIS});
  current_ = name.hwnd;
  ui::UseFont(name.hwnd, ui::UiFont());
  // The button serves both kinds of scan. It first runs a borrowing scan's stop callback, if one
  // is set, and then always raises this page's own stop flags.
  ui::AddButton(controls, L"btnStopScan", page, 40, 190, 96, [this] {
    if (onStop_) onStop_();
    btnStopScanClick();
  });
  // Registration comes last, so a feature borrowing the page through the host finds every control
  // already created.
  host_.SetSharedScanPage(this);
}

// --- The page, as other features borrow it ------------------------------------------

void DiskScanPage::SetTitle(const std::wstring& text) { ui::SetText(title_, text); }

// Clears the previous scan's folder text before showing the page. The stop callback is kept only
// until End, which drops it so a later press cannot reach a scan that has finished.
void DiskScanPage::Begin(const std::wstring& text, std::function<void()> stop) {
  SetTitle(text);
  SetCurrent(L"");
  indicator_->Start();
  onStop_ = std::move(stop);
  host_.ShowPage(cleanup_page::Scan);
}

void DiskScanPage::SetCurrent(const std::wstring& text) { ui::SetText(current_, text); }

void DiskScanPage::End() {
  indicator_->Stop();
  SetCurrent(L"");
  onStop_ = nullptr;
}

// Sets both flags whichever scan runs; each worker polls only its own. The results still arrive
// through the job's end callback.
void DiskScanPage::btnStopScanClick() {
  indicator_->Stop();
  walker_.StopRequested = true;
  stopEmptyScan_ = true;
}

// --- The disk scans ---------------------------------------------------------------------

void DiskScanPage::StartScan() {
  // Ignored while a scan runs; scanning_ turns false only in the end callback on the window
  // thread.
  if (scanning_) return;
  scanning_ = true;
  const ModeId mode = host_.Mode();
  // The walk fills the results list on its worker: the window thread does not look at it
  // while the scan page is up.
  ResultsList& rows = results_.BeginWalk();

  // Options are copied here on the window thread, so changing them during the walk does not affect
  // it. The date is also fixed once, here.
  ScanSettings settings;
  settings.mode = mode;
  settings.junkPatterns = options_.JunkPatterns();
  settings.allowedDuplicates = options_.AllowedDuplicates();
  settings.sizeLimit = options_.LargeLimit();
  settings.ageDays = options_.OldAgeDays();
  ::GetLocalTime(&settings.today);
  settings.protectedFolders = host_.ProtectedFolders();
  auto scanner = std::make_shared<FileScanner>(settings);

  indicator_->Start();
  SetTitle(Language().GetMessage(L"sScanningDrives"));
  SetCurrent(L"");
  host_.ShowPage(cleanup_page::Scan);

  // The finder is reset and configured before the worker starts. From then until the end callback
  // it belongs to the worker.
  finder_.Clear();
  finder_.SetMode(options_.ChosenDuplicateMode());
  finder_.SetAllowed(options_.AllowedDuplicates());
  const bool duplicates = mode == mdDuplicateFiles;
  // Cleared first, otherwise a stop pressed during an earlier scan would end this walk at once.
  walker_.StopRequested = false;
  walker_.Workers = TTreeSearchEngine::SuggestedWorkers();
  struct Run {
    std::wstring failure;
    std::vector<std::unique_ptr<TFile>> groups;
  };
  // Shared by the worker, which writes to it, and the end callback, which reads it after the
  // worker has finished.
  auto run = std::make_shared<Run>();
  // The walk, and the duplicates' comparison, run on a worker. The results and the
  // duplicate finder are the worker's until the end. Stop ends the walk (a comparison of
  // what was found still follows, with its own Cancel).
  job_ = ui::BackgroundJob::Start(
      [this, scanner, duplicates, run, rows = &rows, targets = drives_.Targets()](
          const ui::BackgroundJob::Context& job) {
        // shownAt 0 means nothing is shown yet. For example, with a folder shown at tick 1000, one
        // at 1030 is skipped (30 < 50) and one at 1060 is shown. The unsigned subtraction also
        // copes with the tick count wrapping.
        DWORD shownAt = 0;
        const auto showFolder = [this, &job, &shownAt](const std::wstring& folder) {
          // The label changes at a pace a person can read, not at every folder.
          const DWORD now = ::GetTickCount();
          if (shownAt != 0 && now - shownAt < kFolderLabelMs) return;
          shownAt = now;
          // The label is a window control, so the text is posted to the window thread, carrying
          // its own copy of the folder.
          job.Post([this, folder] { SetCurrent(folder); });
        };
        try {
          RunFileScan(targets, *scanner, walker_,
                      [this, duplicates, rows](TFile&& f) {
                        // Runs on the worker thread, before the file is moved away.
                        if (onFound) onFound(f);
                        // A duplicates walk feeds only the finder and leaves the rows empty; every
                        // other mode fills the rows.
                        if (duplicates) finder_.Add(std::move(f));
                        else rows->Add(std::move(f));
                      },
                      WorkControl{{}, &walker_.StopRequested}, showFolder, &run->failure);
        } catch (...) {
          // A failure around the walk ends it; what was found stays listed.
          run->failure = TraceCaught(L"file scan");
        }
        // Runs even after Stop or a walk failure, so what was found still gets grouped.
        if (duplicates) run->groups = CompareDuplicates(job, run->failure);
      },
      [this, duplicates, run] {
        indicator_->Stop();
        // The groups are listed before ShowFindings, which reports run->failure.
        if (duplicates) results_.ListDuplicateGroups(std::move(run->groups), finder_.Mode());
        results_.ShowFindings(run->failure);
        scanning_ = false;
      });
}

// The progress window is set up by posting to the window thread. Cancel is offered only for
// content comparison, and it stops the job held in job_. The completion's own error is kept only
// when the walk reported none, so the walk's failure wins.
std::vector<std::unique_ptr<TFile>> DiskScanPage::CompareDuplicates(const ui::BackgroundJob::Context& job,
                                                                    std::wstring& failure) {
  ui::TfrmProgress& progress = host_.Progress();
  const bool content = finder_.Mode() == DuplicateMode::SameContent;
  job.Post([this, content, &progress] {
    const TLanguage& lang = Language();
    progress.SetFileText(lang.GetMessage(content ? L"sDuplicateFilesComparing" : L"sDuplicateFilesSelecting"));
    progress.SetAnimationVisible(false);
    progress.SetCancelVisible(content);  // reading contents can take a while: it can be stopped
    progress.SetPosition(0);
    progress.ShowProgress(host_.Owner());
    progress.onCancel = [job = job_] { job->Stop(); };
  });
  // Progress reported by the finder reaches the window through posts made by this job.
  ui::PostedProgress shown(job, progress);
  std::wstring completing;
  auto groups = finder_.Complete(job.Work(), &shown, &completing);
  if (failure.empty()) failure = std::move(completing);
  return groups;
}

// Same pattern as StartScan, but this walk reports no folders, so both file labels are hidden and
// then shown again in the end callback for the next scan.
void DiskScanPage::RunEmptyFolderScan() {
  if (scanning_) return;
  scanning_ = true;
  results_.BeginEmptyFolderScan();
  indicator_->Start();
  SetTitle(Language().GetMessage(L"sScanningDrives"));
  host_.ShowPage(cleanup_page::Scan);
  ui::Show(fileLabel_, false);
  ui::Show(current_, false);
  // The junk mask is built on the window thread and shared with the worker.
  auto junk = std::make_shared<TMatch>();
  junk->SetMask(options_.JunkMaskText());
  // Cleared first, so a stop pressed earlier does not end this scan at once.
  stopEmptyScan_ = false;
  struct Run {
    std::vector<TFile> found;
    std::wstring failure;
  };
  auto run = std::make_shared<Run>();
  job_ = ui::BackgroundJob::Start(
      [this, run, junk, targets = drives_.Targets(), protectedFolders = host_.ProtectedFolders()](
          const ui::BackgroundJob::Context&) {
        try {
          run->found = vtl::RunEmptyFolderScan(targets, protectedFolders, *junk, stopEmptyScan_,
                                               WorkControl{{}, &stopEmptyScan_}, &run->failure);
        } catch (...) {
          run->failure = TraceCaught(L"empty folder scan");
        }
      },
      [this, run] {
        indicator_->Stop();
        results_.ShowEmptyFolders(std::move(run->found), run->failure);
        ui::Show(fileLabel_, true);
        ui::Show(current_, true);
        scanning_ = false;
      });
}

}  // namespace vtl
