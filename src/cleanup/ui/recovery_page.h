#pragma once
#include "frame/ui/layer.h"
// The page of securely deleted files: listed by day, restored or forgotten when ticked.
#include <windows.h>

#include <commctrl.h>

#include <vector>

#include "cleanup/recovery.h"
#include "frame/ui/feature.h"

namespace vtl {

class RecoveryPage {
public:
  explicit RecoveryPage(FeatureHost& host);
  ~RecoveryPage();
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
  bool IsFileRow(HTREEITEM item) const;
  void SetChecked(HTREEITEM item, bool on);

private:
  void CheckAll(bool on);
  // Runs `act` on every file row ticked when it starts, with the progress window (Cancel
  // stops after the current file) and the main window disabled; rows it succeeds for are
  // removed.
  template <typename Act>
  void ForEachTicked(const wchar_t* progressKey, Act act);
  // Tells the user what the start of the page found out of step in the recycle stores.
  void ReportReconcile(const RecoveryReconcile& found);

  FeatureHost& host_;
  HWND tree_ = nullptr;
  HIMAGELIST images_ = nullptr;
  HIMAGELIST boxes_ = nullptr;  // the file rows' tick boxes
  std::vector<TRecoveryDay> days_;  // what the rows point into
};

}  // namespace vtl
