#pragma once
#include "frame/ui/layer.h"
// The results of a scan (ScanResults): the found files with their counters, the filter,
// the duplicate groups, and what the user does with the files (results_actions.cpp).
#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cleanup/disposal.h"
#include "cleanup/duplicates.h"
#include "cleanup/filter.h"
#include "cleanup/leftovers.h"
#include "cleanup/ui/duplicate_groups.h"
#include "cleanup/ui/filter_form.h"
#include "cleanup/ui/organize_form.h"
#include "cleanup/ui/results_list.h"
#include "frame/ui/background_job.h"
#include "frame/ui/feature.h"
#include "frame/ui/gdi.h"

namespace vtl {

class DrivesPage;
class StatisticsPage;

class ResultsPage {
public:
  // `drives`: the scanned targets, within which emptied parents are offered for removal;
  // `statistics` follows every change of the rows.
  ResultsPage(FeatureHost& host, const DrivesPage& drives, StatisticsPage& statistics);
  ResultsPage(const ResultsPage&) = delete;
  ResultsPage& operator=(const ResultsPage&) = delete;

  void PageShown(Page page);
  ResultsList& List() { return results_; }
  // The counters above the list and the statistics page, for the rows as they are now.
  void RefreshStatistics();

  // What the scans hand over. A walk's rows are cleared and set out for the Mode when it
  // starts, and are the walk's worker's to fill until ShowFindings; the empty-folder scan's
  // come with its end. While a scan runs, the actions do nothing.
  ResultsList& BeginWalk();
  void BeginEmptyFolderScan();
  void ListDuplicateGroups(std::vector<std::unique_ptr<TFile>> groups, DuplicateMode comparison);
  // Shows the results, and tells why the scan broke off when `failure` names an error.
  void ShowFindings(const std::wstring& failure);
  void ShowEmptyFolders(std::vector<TFile> found, const std::wstring& failure);

  // The filter.
  void btnScaResultsFilterClick();
  void btnScaResultsClearFilterClick();
  // Hides the rows the criteria hide (unticking them), shows the others keeping ticks.
  void ApplyFilter(const FilterCriteria& criteria);
  TfrmFilter& Filter() { return filter_; }
  TfrmOrganize& Organize() { return organize_; }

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

  // Duplicates: the chosen group's files fill the list.
  void lvDuplicatesScanResultsItemSelectedChange(TFile& group);
  const std::vector<std::unique_ptr<TFile>>& Groups() const { return groups_->Groups(); }

private:
  // The Modes whose rows can be packed, backed up and moved.
  static bool OffersArchiveActions(ModeId mode);
  void PrepareForMode();
  void ShowArchiveActions(bool show);
  void ShowDuplicateList(bool show);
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
  void TellDisposeNotes(const Notes& notes);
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
  // The chosen duplicate group's count and size, after some of its files went.
  void RefreshGroupRow();
  // One message after an action's loop: which files stayed and why.
  void TellLeftovers(const wchar_t* headerKey, const std::vector<Leftover>& stayed);
  enum class ArchiveEnd { Made, Incomplete, NotMade };
  // Makes the archive on a worker; `then` hears how it ended (after the user was told of
  // files it lacks) and the archive's path as the routine settled it.
  void MakeArchive(const ArchiveChoice& archive, const std::vector<std::wstring>& files, bool withList,
                   const wchar_t* progressKey, std::function<void(ArchiveEnd, const std::wstring&)> then);
  void RunMenuCommand(unsigned id);
  // A content group never loses its last copy: when every copy is ticked, the user is told
  // and the first row is unticked.
  void KeepOneCopy();

  // The ticked rows, handed to a backup.
  struct CheckedFiles final : FileSelection {
    explicit CheckedFiles(const ResultsList& list) : results(list) {}
    std::vector<std::wstring> Files() const override;
    const ResultsList& results;
  };

  FeatureHost& host_;
  const DrivesPage& drives_;
  StatisticsPage& statistics_;
  HWND foundValue_ = nullptr, wastingLabel_ = nullptr, wastingValue_ = nullptr;
  HWND statsButton_ = nullptr;
  std::array<HWND, 3> archiveActions_{};  // pack, backup, organize
  ui::Font linkFont_;
  ResultsList results_;
  CheckedFiles checkedFiles_{results_};
  // Made after the results list and before the buttons, whose tab order follows.
  std::unique_ptr<DuplicateGroupList> groups_;
  TfrmFilter filter_;
  TfrmOrganize organize_;
  bool scanRunning_ = false;                // the rows are a scan's until it ends
  std::shared_ptr<ui::BackgroundJob> job_;  // the action while it runs
};

}  // namespace vtl
