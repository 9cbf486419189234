#pragma once
#include "frame/ui/layer.h"
// The page of securely deleted files: listed by day, restored or forgotten when ticked.
#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <memory>
#include <vector>

#include "cleanup/recovery.h"
#include "frame/ui/background_job.h"
#include "frame/ui/feature.h"

namespace vtl {

class RecoveryPage {
public:
  explicit RecoveryPage(FeatureHost& host);
  RecoveryPage(const RecoveryPage&) = delete;
  RecoveryPage& operator=(const RecoveryPage&) = delete;

  void ShowRecoveryList();
  void btnSelectAllRecoveryFilesClick() { CheckAll(true); }
  void btnUnselectAllRecoveryFilesClick() { CheckAll(false); }
  void btnRecoveryFilesClick();
  void btnDeleteRecoveryFilesClick();

  HWND Tree() const { return tree_; }
  // File rows, in display order, with their ticks (tests and the handlers use them).
  struct FileRow {
    HTREEITEM item;
    const TRecoveryFile* file;
  };
  std::vector<FileRow> FileRows() const;
  bool IsChecked(HTREEITEM item) const;
  void SetChecked(HTREEITEM item, bool on);

private:
  // A file row as the page keeps it. The tick is ours, not the tree's: the tree asks for a
  // row's picture (its box empty or ticked) only when it paints the row, so ticking tens of
  // thousands of rows is a change of flags and one repaint.
  struct Entry {
    HTREEITEM item = nullptr;  // null once the row has left the list
    const TRecoveryFile* file = nullptr;
    bool checked = false;
  };

  // The rows' pictures drawn for the tree's DPI, again when the DPI changes.
  void CheckAll(bool on);
  Entry* EntryOf(HTREEITEM item);
  const Entry* EntryOf(HTREEITEM item) const;
  void Toggle(Entry& e);
  LRESULT OnNotify(NMHDR* hdr);
  // Runs `act` on a worker for every file row ticked when it starts, with one batch over
  // the records, the progress window (Cancel stops after the current file) and the main
  // window disabled; rows it succeeds for are removed once the batch has stored their
  // records' deletion. `after`
  // runs on the window thread at the end. The handler returns at once.
  void ForEachTicked(const wchar_t* progressKey, std::function<bool(RecoveryBatch&, const TRecoveryFile&)> act,
                     std::function<void()> after);
  // Tells the user what the start of the page found out of step in the recycle stores.
  void ReportReconcile(const RecoveryReconcile& found);

  FeatureHost& host_;
  HWND tree_ = nullptr;
  std::vector<TRecoveryDay> days_;  // what the rows point into
  std::vector<Entry> entries_;
  std::shared_ptr<ui::BackgroundJob> job_;  // the run over the ticked rows, while it lasts      // the file rows in display order; a row's lParam is its index + 1
};

}  // namespace vtl
