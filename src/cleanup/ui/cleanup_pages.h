#pragma once
#include "frame/ui/layer.h"
// The disk-scan pages of the main window: scan targets (Drives), the options of the junk,
// large-file and old-file scans (CleanOptions), the running scan (Scan), the results
// (ScanResults) and their statistics (ScanStatistics).
#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "cleanup/disposal.h"
#include "cleanup/duplicates.h"
#include "cleanup/leftovers.h"
#include "cleanup/modes.h"
#include "cleanup/scan.h"
#include "cleanup/ui/pages.h"
#include "cleanup/ui/filter_form.h"
#include "cleanup/ui/organize_form.h"
#include "cleanup/ui/results_list.h"
#include "cleanup/walker.h"
#include "frame/matcher.h"
#include "frame/ui/background_job.h"
#include "frame/ui/feature.h"
#include "frame/ui/gdi.h"
#include "frame/ui/picturebar.h"
#include "frame/ui/spin.h"

namespace vtl {

class CleanupPages {
public:
  explicit CleanupPages(FeatureHost& host);
  bool Next(Page current, ModeId mode);
  void FeatureChosen(std::wstring_view button);
  void PageShown(Page page);
  CleanupPages(const CleanupPages&) = delete;
  CleanupPages& operator=(const CleanupPages&) = delete;

  // Scan targets.
  void btnAllDrivesClick();
  void btnAddScanDriveClick();
  void btnDeleteDriveClick();
  void btnClearAllPathsClick();
  void AddTarget(const std::wstring& path, bool ticked = true);
  // A target that is the whole host under Wine: ticked only after the user agreed.
  bool ConfirmHostRootTarget(const std::wstring& path);
  std::vector<ScanTarget> Targets() const;

  // Options.
  void ReloadJunkPatterns();
  void btnAddJunkFilesOptionClick();
  void btnDeleteJunkFilesOptionsClick();
  std::wstring JunkMaskText() const;
  void ReloadAllowedDuplicates();
  void btnAddAllowedDuplicatesClick();
  void btnDeleteAllowedDuplicatesClick();
  std::vector<std::wstring> AllowedDuplicates() const;
  uint64_t LargeLimit() const;
  int OldAgeDays() const;
  ui::DecimalSpin& LargeValue() { return large_; }
  ui::DecimalSpin& OldValue() { return old_; }

  // The scans.
  void StartScan();
  void RunEmptyFolderScan();
  void btnStopScanClick();
  bool Scanning() const { return scanning_; }
  // Told of every file the scan lists, as it is found.
  std::function<void(const TFile&)> onFound;

  // Results.
  ResultsList& Results() { return results_; }
  void RefreshStatistics();
  void btnScaResultsFilterClick();
  void btnScaResultsClearFilterClick();
  // Hides the rows the criteria hide (unticking them), shows the others keeping ticks.
  void ApplyFilter(const FilterCriteria& criteria);
  TfrmFilter& Filter() { return filter_; }

  // Actions on the results.
  void mnSecureDeleteFileClick();
  void mnDeleteFileClick();
  void mnSchredFileClick();
  void mnZipFileClick();
  void mnBackupFileClick();
  void mnMoveFileClick();
  void mnPropertiesFileClick();
  void mnSecureDeleteFilesClick();
  void mnDeleteFilesClick();
  void mnSchredFilesClick();
  void mnZipFilesClick();
  void mnBackupFilesClick();
  void mnMoveFilesClick();
  void btnScanResultsCleanAllClick();
  void lvScanResultsDblClick();
  void ShowRowMenu(POINT screen);

  // Duplicates.
  DuplicateMode ChosenDuplicateMode() const;
  void lvDuplicatesScanResultsItemSelectedChange(int row);
  const std::vector<std::unique_ptr<TFile>>& Groups() const { return groups_; }
  TfrmOrganize& Organize() { return organize_; }
  const ui::PictureBar& Bar(int n) const { return *bars_[static_cast<size_t>(n - 1)]; }

private:
  void BuildDrivesPage();
  void BuildOptionsPages();
  void BuildScanPage();
  void BuildResultsPage();
  void BuildStatisticsPage();
  void PrepareResultsForMode();
  void ShowArchiveActions(bool show);
  DisposalEnv Disposal() const;
  TFile* FocusedFile();
  void RemoveFocusedRow();
  // The disposals, the move of checked files and the archive actions run on a worker; their
  // handlers return at once and the rest happens when the run ends.
  void DisposeFocused(const wchar_t* confirmKey, bool secure, bool shred);
  void DisposeChecked(const wchar_t* confirmKey, const wchar_t* progressKey, bool secure, bool shred);
  bool ActionRunning() const;
  using Notes = std::vector<std::pair<std::wstring, DisposeNote>>;
  // The disposal set-up for a worker: freed space counted by posting, notes gathered.
  DisposalEnv DisposalOnWorker(const ui::BackgroundJob::Context& job, Notes& notes) const;
  CheckedRows CheckedRowAccess();
  // A checked row as a run over files takes it: its key, its file.
  struct CheckedFile {
    std::uintptr_t key;
    std::wstring path, name;
  };
  std::vector<CheckedFile> CheckedFilesOf(const CheckedRows& rows) const;
  // Removes the rows of the first leaves.size() items for which leaves is true.
  void RemoveActedRows(const std::vector<CheckedFile>& items, const std::vector<bool>& leaves);
  // Runs `act` on a worker for each checked file in list order, with the progress window
  // naming the file and Cancel stopping the run where `act` says (no error code: not
  // reached); then `end` on the window thread with the error of each file reached.
  void RunOverCheckedFiles(const wchar_t* progressKey, std::shared_ptr<BusyScope> busy,
                           std::function<std::optional<DWORD>(const ui::BackgroundJob::Context&,
                                                              const std::vector<CheckedFile>&, size_t)> act,
                           std::function<void(const std::vector<CheckedFile>&, const std::vector<DWORD>&)> end);
  // The archive to write, and whether an existing one is replaced rather than extended.
  struct ArchiveChoice {
    std::wstring path;
    bool replace = false;
  };
  std::optional<ArchiveChoice> AskArchiveName();
  // Shows the progress window for a loop over rows: Cancel visible, bar at 0.
  ui::TfrmProgress& StartProgress(const wchar_t* textKey, bool animation);
  // Tells the user which paths a disposal left alone or only unlinked, and why.
  void TellDisposeNotes(const std::vector<std::pair<std::wstring, DisposeNote>>& notes);
  // After a failed disposal or move (error: why it failed): true when the row leaves the
  // list anyway (the file is gone); otherwise the file is added to `stayed` with its reason,
  // unless the user stopped it or (linksTold) the link message already names it.
  bool RowLeavesAfterFailure(const std::wstring& path, DWORD error, bool linksTold,
                             std::vector<Leftover>& stayed);
  // True when a row is ticked; otherwise tells the user that nothing is.
  bool CheckedOrSaySo();
  // After empty folders were removed: one question whether to remove the folders above
  // them that are empty now, within the scanned targets and outside protected folders.
  void OfferEmptiedParents(const std::vector<std::wstring>& removed, bool secure, bool shred);
  // The selected duplicate group's count and size, after some of its files went.
  void RefreshGroupRow();
  void SetGroupCells(int row, const TFile& group);
  // One message after an action's loop: which files stayed and why.
  void TellLeftovers(const wchar_t* headerKey, const std::vector<Leftover>& stayed);
  enum class ArchiveEnd { Made, Incomplete, NotMade };
  // Makes the archive on a worker; `then` hears how it ended (after the user was told of
  // files it lacks) and the archive's path as the routine settled it.
  void MakeArchive(const ArchiveChoice& archive, const std::vector<std::wstring>& files, bool withList,
                   const wchar_t* progressKey, std::function<void(ArchiveEnd, const std::wstring&)> then);
  void RunMenuCommand(unsigned id);
  void BuildDuplicateList();
  void ShowDuplicateList(bool show);
  // Groups what the scan found; a failure while grouping is put into `failure` unless it
  // already holds the scan's own.
  // The comparison of the files a duplicates walk found, on the scan's worker; then the
  // groups listed on the window thread.
  std::vector<std::unique_ptr<TFile>> CompareDuplicates(const ui::BackgroundJob::Context& job, std::wstring& failure);
  void ListDuplicateGroups(std::vector<std::unique_ptr<TFile>> groups);
  bool KeepOneCopy();
  // Shows the results, and tells why the scan broke off when `failure` names an error.
  void EndScan(const std::wstring& failure);
  HWND Button(const wchar_t* name, HWND parent, int x, int y, int w, std::function<void()> onClick);
  HWND Label(const wchar_t* name, HWND parent, int x, int y, int w, int h, bool bold = false);

  // The Scan page's controls, lent to other features' scans through the host.
  struct ScanPageControls final : ScanPage {
    void SetTitle(const std::wstring& text) override;
    void Begin(const std::wstring& text, std::function<void()> stop) override;
    void SetCurrent(const std::wstring& text) override;
    void End() override;
    FeatureHost* host = nullptr;
    ui::ActivityIndicator* indicator = nullptr;
    HWND title = nullptr, fileLabel = nullptr, current = nullptr;
    std::function<void()> onStop;  // the borrowing scan's, between Begin and End
  };

  FeatureHost& host_;
  ui::ControlSet& controls_;
  HWND drives_ = nullptr, patterns_ = nullptr, allowed_ = nullptr;
  HWND sizeUnits_ = nullptr, agePeriods_ = nullptr, matchNameAndSize_ = nullptr, matchNameOnly_ = nullptr,
       matchContent_ = nullptr;
  ScanPageControls scanPage_;
  // The ticked rows, handed to a backup.
  struct CheckedFiles final : FileSelection {
    explicit CheckedFiles(const ResultsList& list) : results(list) {}
    std::vector<std::wstring> Files() const override;
    const ResultsList& results;
  };
  HWND foundValue_ = nullptr, wastingLabel_ = nullptr, wastingValue_ = nullptr, splitter_ = nullptr;
  std::array<HWND, 3> archiveActions_{};  // pack, backup, organize
  std::array<HWND, 4> barLabels_{};
  bool quietTargets_ = false;  // ticks made by the program itself ask nothing
  ui::DecimalSpin large_, old_;
  TMatch matcher_;
  TTreeSearchEngine walker_;
  ResultsList results_;
  CheckedFiles checkedFiles_{results_};
  std::array<ui::PictureBar*, 4> bars_{};
  DuplicateFinder finder_;
  std::vector<std::unique_ptr<TFile>> groups_;
  HWND groupList_ = nullptr;
  TfrmFilter filter_;
  TfrmOrganize organize_;
  bool scanning_ = false;
  std::shared_ptr<ui::BackgroundJob> job_;  // the scan while it runs
  bool stopEmptyScan_ = false;
  HWND statsButton_ = nullptr;
  bool focusTargets_ = false;
  ui::Font linkFont_;
};

}  // namespace vtl
