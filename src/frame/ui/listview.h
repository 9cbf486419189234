#pragma once
#include "frame/ui/layer.h"
// Small helpers for report-view list controls, the lists of most pages.
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <utility>
#include <vector>

namespace vtl::ui {

struct Column {
  std::wstring caption;
  int width;  // design units
};

// Full-row selection, double buffering and, when asked, check boxes.
void PrepareListView(HWND lv, bool checkBoxes);
void SetColumns(HWND lv, const std::vector<Column>& columns);
int AddRow(HWND lv, const std::wstring& text, int image = -1, LPARAM data = 0);
void SetCell(HWND lv, int row, int column, const std::wstring& text);
std::wstring CellText(HWND lv, int row, int column);
int RowCount(HWND lv);
int SelectedRow(HWND lv);
void SelectRow(HWND lv, int row);  // selects, focuses and scrolls it into view
bool IsRowChecked(HWND lv, int row);
void SetRowChecked(HWND lv, int row, bool on);
LPARAM RowData(HWND lv, int row);
void DeleteRow(HWND lv, int row);
void ClearRows(HWND lv);

// True for an LVN_ITEMCHANGED that ticked or unticked a row's check box.
bool IsCheckChange(const NMHDR* hdr, int* row = nullptr);

// Suspends drawing of a list while it is filled.
class ListUpdate {
public:
  explicit ListUpdate(HWND lv) : lv_(lv) { ::SendMessageW(lv_, WM_SETREDRAW, FALSE, 0); }
  ~ListUpdate() {
    ::SendMessageW(lv_, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(lv_, nullptr, TRUE);
  }
  ListUpdate(const ListUpdate&) = delete;
  ListUpdate& operator=(const ListUpdate&) = delete;

private:
  HWND lv_;
};

}  // namespace vtl::ui
