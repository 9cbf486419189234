/*
 * Thin wrappers that drive report-view list controls through their messages, with rows and columns
 * addressed by index. SetColumns replaces all columns, with widths scaled to the list's DPI.
 * AddRow always appends, using RowCount as the new index. RowData reads back the LPARAM that
 * AddRow stored. IsCheckChange picks, out of the LVN_ITEMCHANGED notifications, those that toggled
 * a check box.
 */
#include "frame/ui/listview.h"

#include "frame/ui/dpi.h"

namespace vtl::ui {

void PrepareListView(HWND lv, bool checkBoxes) {
  DWORD ex = LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP;
  if (checkBoxes) ex |= LVS_EX_CHECKBOXES;
  ListView_SetExtendedListViewStyle(lv, ex);
}

void SetColumns(HWND lv, const std::vector<Column>& columns) {
  // Column 0 is deleted until the call fails, so a second SetColumns replaces the columns instead
  // of adding to them.
  while (ListView_DeleteColumn(lv, 0)) {
  }
  const int dpi = DpiOf(lv);
  for (size_t i = 0; i < columns.size(); ++i) {
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    c.pszText = const_cast<wchar_t*>(columns[i].caption.c_str());
    // Widths are in design units; Scale converts them for the list's DPI.
    c.cx = Scale(columns[i].width, dpi);
    c.iSubItem = static_cast<int>(i);
    ::SendMessageW(lv, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&c));
  }
}

int AddRow(HWND lv, const std::wstring& text, int image, LPARAM data) {
  LVITEMW it{};
  // The default image of -1 leaves LVIF_IMAGE out, so the row shows no image.
  it.mask = LVIF_TEXT | LVIF_PARAM | (image >= 0 ? LVIF_IMAGE : 0);
  // Inserting at the current count appends the row; the result is the index the control gave it,
  // or -1 on failure.
  it.iItem = RowCount(lv);
  it.pszText = const_cast<wchar_t*>(text.c_str());
  it.iImage = image;
  it.lParam = data;
  return static_cast<int>(::SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)));
}

void SetCell(HWND lv, int row, int column, const std::wstring& text) {
  LVITEMW it{};
  it.iSubItem = column;
  it.pszText = const_cast<wchar_t*>(text.c_str());
  ::SendMessageW(lv, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&it));
}

std::wstring CellText(HWND lv, int row, int column) {
  // Text longer than 1023 characters is cut, since cchTextMax includes the terminating null; the
  // returned count trims the padding.
  std::wstring buf(1024, L'\0');
  LVITEMW it{};
  it.iSubItem = column;
  it.pszText = buf.data();
  it.cchTextMax = static_cast<int>(buf.size());
  const auto n = ::SendMessageW(lv, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&it));
  buf.resize(static_cast<size_t>(n));
  return buf;
}

int RowCount(HWND lv) { return static_cast<int>(::SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0)); }

int SelectedRow(HWND lv) {
  // Searching from -1 starts at the first row; the result is -1 when no row is selected.
  return static_cast<int>(::SendMessageW(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void SelectRow(HWND lv, int row) {
  // Out-of-range rows, including -1 from SelectedRow, are ignored.
  if (row < 0 || row >= RowCount(lv)) return;
  ListView_SetItemState(lv, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_EnsureVisible(lv, row, FALSE);
}

bool IsRowChecked(HWND lv, int row) { return ListView_GetCheckState(lv, row) != 0; }
void SetRowChecked(HWND lv, int row, bool on) { ListView_SetCheckState(lv, row, on ? TRUE : FALSE); }

LPARAM RowData(HWND lv, int row) {
  LVITEMW it{};
  it.mask = LVIF_PARAM;
  it.iItem = row;
  // A row that cannot be read gives 0, the same as a row stored with data 0.
  return ::SendMessageW(lv, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)) ? it.lParam : 0;
}

void DeleteRow(HWND lv, int row) { ListView_DeleteItem(lv, row); }
void ClearRows(HWND lv) { ListView_DeleteAllItems(lv); }

bool IsCheckChange(const NMHDR* hdr, int* row) {
  if (hdr->code != LVN_ITEMCHANGED) return false;
  auto* nm = reinterpret_cast<const NMLISTVIEW*>(hdr);
  // Selection and focus changes also arrive as LVN_ITEMCHANGED with LVIF_STATE; the state-image
  // test below filters them out.
  if (!(nm->uChanged & LVIF_STATE)) return false;
  const UINT before = nm->uOldState & LVIS_STATEIMAGEMASK, after = nm->uNewState & LVIS_STATEIMAGEMASK;
  // A row gets its first state image when it is added; that is not a tick.
  if (before == 0 || before == after) return false;
  if (row) *row = nm->iItem;
  return true;
}

}  // namespace vtl::ui
