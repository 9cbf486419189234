#pragma once
#include "frame/ui/layer.h"
// The results list of a scan: owns one TFile per row, shows them in a virtual list
// (fast for any number of rows), with a check box and a safety picture per row. Rows can
// be hidden (by the filter) without leaving the list's model.
#include <windows.h>

#include <commctrl.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cleanup/tfile.h"
#include "frame/ui/gdi.h"

namespace vtl {

enum class ResultColumns { Files, BrokenLinks, EmptyFolders };

class ResultsList {
public:
  struct Row {
    std::unique_ptr<TFile> file;
    bool checked = false;
    bool hidden = false;
    int icon = -1;           // filled on first display
    std::wstring typeName;   // likewise
  };

  // Takes a list control created with LVS_REPORT | LVS_OWNERDATA | LVS_SHAREIMAGELISTS.
  void Attach(HWND lv, HMODULE pictures);
  HWND hwnd() const { return lv_; }
  void SetColumns(ResultColumns kind);
  ResultColumns Columns() const { return columns_; }

  void Clear();
  void Add(TFile&& file);
  // Shows the rows added since the last call (the list is not redrawn per added row).
  void Refresh();

  size_t Size() const { return rows_.size(); }
  Row& RowAt(size_t index) { return rows_[index]; }
  const Row& RowAt(size_t index) const { return rows_[index]; }
  // Rows shown, in display order (indexes into the model).
  const std::vector<size_t>& Visible() const { return visible_; }
  size_t VisibleCount() const { return visible_.size(); }
  TFile* VisibleFile(int displayRow);
  int SelectedDisplayRow() const;

  void SetChecked(size_t index, bool on);
  void CheckAllVisible(bool on);  // select / unselect all: only rows not hidden
  void SetHidden(size_t index, bool hidden);
  // Removes a row (its record goes with it).
  void Remove(size_t index);
  // The same without showing the change yet (loops over many rows call Refresh once).
  void RemoveQuietly(size_t index);
  // Sorts by size, ascending or descending (alternating per call as a header click does).
  void SortBySize();

  // Double-click on a row: the display row.
  std::function<void(int)> onOpen;
  // Right-click on a row (it becomes the selected row first), at this screen point.
  std::function<void(POINT)> onMenu;
  // A row's tick changed (after it became the selected row).
  std::function<void()> onCheck;

  // Routes the list's notifications; returns the answer for WM_NOTIFY.
  LRESULT OnNotify(NMHDR* hdr);

  // The texts a row shows, by column (tests use it too).
  std::wstring CellText(const Row& row, int column) const;
  static std::wstring DateTimeText(const FILETIME& ft);

private:
  void Rebuild();
  void EnsureShellInfo(Row& row) const;
  void Toggle(int displayRow);

  HWND lv_ = nullptr;
  ResultColumns columns_ = ResultColumns::Files;
  // A deque, not a vector: a million rows grow it without the moment at which the old and
  // the doubled block of a vector both stand, which set the peak working set of a scan.
  std::deque<Row> rows_;
  std::vector<size_t> visible_;
  bool sortDescending_ = false;
  std::wstring bytesText_;
};

}  // namespace vtl
