/*
 * Keeps a scan's result rows in a deque and shows them in a virtual list view, which never stores
 * items and asks for each cell's text, icon and state picture through LVN_GETDISPINFOW. Each Row
 * has a checked flag, a hidden flag, and a shell icon and type name that are filled in the first
 * time the row is painted. Rebuild turns the model into visible_, the model indexes of rows not
 * hidden, and resets the control's item count. Any add, hide, removal or reorder is out of step
 * with the control until Rebuild runs, either directly or through Refresh. Display rows index
 * visible_ and model indexes index rows_. OnNotify turns clicks, the space key, right-clicks,
 * double-clicks and header clicks into toggling, sorting or the onOpen, onMenu and onCheck
 * callbacks.
 */
#include "cleanup/ui/results_list.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdint>

#include "frame/appfolder.h"
#include "frame/classify.h"
#include "frame/format.h"
#include "frame/language.h"
#include "frame/ui/dpi.h"
#include "frame/ui/folderrow_list.h"
#include "frame/ui/gdi.h"
#include "frame/ui/listview.h"
#include "frame/ui/row_images.h"

namespace vtl {

namespace {

// State pictures: a check box (unticked, ticked) beside the safety picture (safe,
// warning, critical): six pictures of 34 x 16, state image n + 1 = checked + 2 * safety.
HIMAGELIST MakeStateImages(HMODULE pictures, int dpi) {
  ui::Bitmap safety(static_cast<HBITMAP>(
      ::LoadImageW(pictures, L"Security", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  std::vector<ui::RowFace> faces;
  // Face i pairs box i % 2 with picture i / 2. For example, i = 3 gives a ticked box beside
  // picture 1, which is state image 4, the image OnNotify asks for when a ticked row has safety 1.
  for (int i = 0; i < 6; ++i) faces.push_back({.box = i % 2, .boxLeft = 2, .picture = i / 2, .pictureLeft = 18});
  return ui::MakeRowImageList(safety.get(), RGB(255, 0, 255), 34, dpi, faces);
}

// A row standing for two or more duplicates sorts by the group's DuplicateSize. Any other row,
// including one with DuplicateCount 1, sorts by its own Size.
uint64_t SortKey(const TFile& f) { return f.DuplicateCount >= 2 ? f.DuplicateSize : f.Size; }

}  // namespace

// Must run before any other method, because all of them draw on lv_.
void ResultsList::Attach(HWND lv, HMODULE pictures) {
  lv_ = lv;
  ListView_SetExtendedListViewStyle(lv_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP);
  ui::UseSystemSmallIcons(lv_);
  // The lambda keeps the module handle, so the state picture list can be built again from the
  // bitmap whenever the DPI changes.
  ui::KeepRowImagesAtDpi(lv_, LVSIL_STATE, [pictures](int dpi) { return MakeStateImages(pictures, dpi); });
  // With this mask the control keeps no check or safety state of its own. It asks for it through
  // LVIF_STATE, and the answer comes from Row.checked and the file's Safety.
  ListView_SetCallbackMask(lv_, LVIS_STATEIMAGEMASK);
  // Fetched once here. CellText reuses it for every size cell.
  bytesText_ = Language().GetMessage(L"sBytes");
}

namespace {

// Wide enough for a whole date and time in the user's formats: a sample with wide digits,
// measured in the list's font, never narrower than the given width.
int DateTimeColumnWidth(HWND lv, int atLeast) {
  SYSTEMTIME sample{2026, 12, 0, 28, 22, 58, 58, 0};
  const std::wstring text = DateTimeText(SystemTimeToDate(sample));
  HDC dc = ::GetDC(lv);
  // The text is measured in the list's own font. The previous object is put back before the DC is
  // released.
  HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(lv, WM_GETFONT, 0, 0)));
  SIZE size{};
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(lv, dc);
  // For example, a text 120 px wide gives 136, beating atLeast = 100. A text 70 px wide gives 86,
  // so 100 is returned.
  return std::max(atLeast, static_cast<int>(size.cx) + 16);  // the cell's own margins
}

}  // namespace

void ResultsList::SetColumns(ResultColumns kind) {
  // Set first, so that CellText and EnsureShellInfo answer for the new layout from the next paint
  // on.
  columns_ = kind;
  const TLanguage& lang = Language();
  auto cap = [&](const wchar_t* section) { return lang.GetText(section, L"Caption"); };
  switch (kind) {
    case ResultColumns::Files:
      ui::SetColumns(lv_, {{cap(L"lvScanResultsJunkFilesColumnName1"), 135},
                           {cap(L"lvScanResultsJunkFilesColumnName2"), 175},
                           {cap(L"lvScanResultsJunkFilesColumnName3"), 50},
                           {cap(L"lvScanResultsJunkFilesColumnName4"), 100},
                           {cap(L"lvScanResultsJunkFilesColumnName5"), DateTimeColumnWidth(lv_, 100)}});
      break;
    case ResultColumns::BrokenLinks:
      ui::SetColumns(lv_, {{cap(L"lvScanResultsJunkFilesColumnName1"), 150},
                           {cap(L"lvScanResultsJunkFilesColumnName2"), 300},
                           {cap(L"lvScanResultsJunkFilesColumnName6"), 250}});
      break;
    case ResultColumns::EmptyFolders:
      // Two columns under one caption; the folder path stands in the first.
      ui::SetColumns(lv_, {{cap(L"lvScanResultsEmptyFilesColumnName1"), 460},
                           {cap(L"lvScanResultsEmptyFilesColumnName1"), 400}});
      break;
  }
}

void ResultsList::Clear() {
  rows_.clear();
  visible_.clear();
  // With the count at zero, the control asks for no rows that no longer exist.
  ListView_SetItemCountEx(lv_, 0, 0);
}

void ResultsList::Add(TFile&& file) {
  // The row is not shown until Refresh, because the control's item count is left alone here.
  Row r;
  r.file = std::make_unique<TFile>(std::move(file));
  rows_.push_back(std::move(r));
}

void ResultsList::Refresh() { Rebuild(); }

// visible_ keeps model order, so the display order is the order of rows_. LVSICF_NOSCROLL keeps
// the scroll position, and the erase-and-repaint drops any cell text that is now stale.
void ResultsList::Rebuild() {
  visible_.clear();
  visible_.reserve(rows_.size());
  for (size_t i = 0; i < rows_.size(); ++i)
    if (!rows_[i].hidden) visible_.push_back(i);
  ListView_SetItemCountEx(lv_, static_cast<int>(visible_.size()), LVSICF_NOSCROLL);
  ::InvalidateRect(lv_, nullptr, TRUE);
}

TFile* ResultsList::VisibleFile(int displayRow) {
  // Gives nullptr for a row outside the list, and for a visible_ entry past the end of rows_,
  // which happens after RemoveQuietly and before Refresh.
  if (displayRow < 0 || static_cast<size_t>(displayRow) >= visible_.size() ||
      visible_[static_cast<size_t>(displayRow)] >= rows_.size())
    return nullptr;
  return rows_[visible_[static_cast<size_t>(displayRow)]].file.get();
}

int ResultsList::SelectedDisplayRow() const { return ui::SelectedRow(lv_); }

// index is a model index and is not range-checked. Only a repaint follows, and onCheck is not
// called.
void ResultsList::SetChecked(size_t index, bool on) {
  rows_[index].checked = on;
  ::InvalidateRect(lv_, nullptr, FALSE);
}

void ResultsList::CheckAllVisible(bool on) {
  // Hidden rows keep their ticks as they are.
  for (size_t i : visible_) rows_[i].checked = on;
  ::InvalidateRect(lv_, nullptr, FALSE);
}

void ResultsList::SetHidden(size_t index, bool hidden) {
  rows_[index].hidden = hidden;
  Rebuild();
}

void ResultsList::Remove(size_t index) {
  // Every later model index moves down by one, so a caller that holds model indexes must allow for
  // the shift.
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
  Rebuild();
}

void ResultsList::RemoveQuietly(size_t index) {
  // Until Refresh, visible_ still holds the old indexes. An entry that is still in range now names
  // the following row; one past the end is skipped by the guards.
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
}

void ResultsList::SortBySize() {
  // sortDescending_ starts false, so the first call sorts ascending and the next one descending.
  const bool desc = sortDescending_;
  sortDescending_ = !sortDescending_;
  // Keys are read once into a compact array and sorted there, the model index breaking
  // ties so rows of one size keep their order; only then are the rows themselves moved,
  // each once. Sorting the rows directly cost a million pointer chases per pass.
  struct Keyed {
    uint64_t key;
    size_t index;
  };
  std::vector<Keyed> order;
  order.reserve(rows_.size());
  // A row with no file gets key 0 and so sorts with the smallest rows.
  for (size_t i = 0; i < rows_.size(); ++i) order.push_back({rows_[i].file ? SortKey(*rows_[i].file) : 0, i});
  std::sort(order.begin(), order.end(), [desc](const Keyed& a, const Keyed& b) {
    if (a.key != b.key) return desc ? a.key > b.key : a.key < b.key;
    return a.index < b.index;
  });
  std::vector<size_t> target(rows_.size());  // where each row goes
  // target maps an old model index to a new place. Keys 5, 2 and 9 sorted ascending give order
  // indexes 1, 0, 2, so target is 1, 0, 2.
  for (size_t place = 0; place < order.size(); ++place) target[order[place].index] = place;
  // Frees the key array before the rows are permuted.
  order = {};
  // Applied in place, cycle by cycle, so no second copy of the rows ever stands.
  for (size_t i = 0; i < target.size(); ++i) {
    // Each swap puts one row at its final place. With target 1, 0, 2: at i = 0, t = 1, rows 0 and
    // 1 swap and target becomes 0, 1, 2, so the loop ends.
    while (target[i] != i) {
      const size_t t = target[i];
      std::swap(rows_[i], rows_[t]);
      std::swap(target[i], target[t]);
    }
  }
  // visible_ holds model indexes that have just moved, so it must be rebuilt.
  Rebuild();
}

void ResultsList::EnsureShellInfo(Row& row) const {
  // icon >= 0 marks a row that is already done. A row with no file is left as it is.
  if (row.icon >= 0 || !row.file) return;
  if (columns_ == ResultColumns::EmptyFolders) {
    // Empty folders all share the folder icon, with no per-path lookup, and typeName stays empty.
    row.icon = FolderIconIndex();
    return;
  }
  // Name is appended directly to Path, with no separator added in between.
  FileTypeInfo info = GetFileTypeInfo(row.file->Path + row.file->Name);
  row.icon = info.icon;
  row.typeName = std::move(info.typeName);
}

std::wstring ResultsList::DateTimeText(const FILETIME& ft) { return vtl::DateTimeText(FileTimeToDate(ft)); }

std::wstring ResultsList::CellText(const Row& row, int column) const {
  // row.file must not be null. A column the layout does not have gives an empty string.
  const TFile& f = *row.file;
  switch (columns_) {
    case ResultColumns::Files:
      switch (column) {
        case 0: return f.Name;
        case 1: return f.Path;
        case 2: return FormatSize(f.Size, bytesText_);
        case 3: return row.typeName;
        case 4: return DateTimeText(f.LastWriteTime);
      }
      break;
    case ResultColumns::BrokenLinks:
      switch (column) {
        case 0: return f.Name;
        case 1: return f.Path;
        case 2: return f.LinkTarget;
      }
      break;
    case ResultColumns::EmptyFolders:
      // The second empty-folder column is always blank.
      return column == 0 ? f.Path : std::wstring();
  }
  return {};
}

void ResultsList::Toggle(int displayRow) {
  // -1, which SelectedDisplayRow gives when nothing is selected, is ignored here along with any
  // other row outside the list.
  if (displayRow < 0 || static_cast<size_t>(displayRow) >= visible_.size()) return;
  Row& row = rows_[visible_[static_cast<size_t>(displayRow)]];
  row.checked = !row.checked;
  ui::SelectRow(lv_, displayRow);
  // Only this row is redrawn, and onCheck runs after the selection has moved.
  ListView_RedrawItems(lv_, displayRow, displayRow);
  if (onCheck) onCheck();
}

// Every notification is answered with 0.
LRESULT ResultsList::OnNotify(NMHDR* hdr) {
  switch (hdr->code) {
    case LVN_GETDISPINFOW: {
      auto* di = reinterpret_cast<NMLVDISPINFOW*>(hdr);
      const int item = di->item.iItem;
      // During a removal loop the model can be shorter than the list until Refresh.
      if (item < 0 || static_cast<size_t>(item) >= visible_.size() ||
          visible_[static_cast<size_t>(item)] >= rows_.size())
        return 0;
      Row& row = rows_[visible_[static_cast<size_t>(item)]];
      if (!row.file) return 0;
      // Shell info is looked up only when a text or image is asked for, so only rows that are
      // actually painted pay for it.
      if (di->item.mask & (LVIF_IMAGE | LVIF_TEXT)) EnsureShellInfo(row);
      if (di->item.mask & LVIF_TEXT) {
        const std::wstring text = CellText(row, di->item.iSubItem);
        // _TRUNCATE cuts a text that is too long down to the control's buffer instead of failing.
        wcsncpy_s(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), text.c_str(), _TRUNCATE);
      }
      if (di->item.mask & LVIF_IMAGE) di->item.iImage = row.icon;
      if (di->item.mask & LVIF_STATE) {
        // Safety is capped at sfCritical. For example, a ticked row with safety 1 gives 1 + 1 + 2
        // = 4.
        const int image = 1 + (row.checked ? 1 : 0) + 2 * std::min<int>(row.file->Safety, sfCritical);
        di->item.state = INDEXTOSTATEIMAGEMASK(image);
        di->item.stateMask = LVIS_STATEIMAGEMASK;
      }
      return 0;
    }
    case NM_CLICK: {
      auto* ia = reinterpret_cast<NMITEMACTIVATE*>(hdr);
      LVHITTESTINFO hit{};
      hit.pt = ia->ptAction;
      ListView_SubItemHitTest(lv_, &hit);
      // Only a click on the state icon area toggles the tick. A click anywhere else just lets the
      // control select the row.
      if (hit.iItem >= 0 && (hit.flags & LVHT_ONITEMSTATEICON)) Toggle(hit.iItem);
      return 0;
    }
    case LVN_KEYDOWN:
      // Toggles the selected row. With no selection the -1 is dropped by Toggle.
      if (reinterpret_cast<NMLVKEYDOWN*>(hdr)->wVKey == VK_SPACE) Toggle(SelectedDisplayRow());
      return 0;
    case NM_RCLICK: {
      auto* ia = reinterpret_cast<NMITEMACTIVATE*>(hdr);
      if (ia->iItem >= 0 && onMenu) {
        // The row is selected first, so the menu handler can read it back through
        // SelectedDisplayRow.
        ui::SelectRow(lv_, ia->iItem);
        POINT pt = ia->ptAction;
        ::ClientToScreen(lv_, &pt);
        onMenu(pt);
      }
      return 0;
    }
    case NM_DBLCLK: {
      auto* ia = reinterpret_cast<NMITEMACTIVATE*>(hdr);
      // Passes the display row, not the model index.
      if (ia->iItem >= 0 && onOpen) onOpen(ia->iItem);
      return 0;
    }
    case LVN_COLUMNCLICK:
      // A click on any column header sorts by size.
      SortBySize();
      return 0;
  }
  return 0;
}

}  // namespace vtl
