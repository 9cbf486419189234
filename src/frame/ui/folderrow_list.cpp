/*
 * Adds folder and drive rows to a list view, each row's lParam pointing at a heap TDirItem that
 * the row owns until FreeDirItem deletes it on LVN_DELETEITEM. AddFolderRow builds the row through
 * DescribeFolderRow, DirItemOf reads the record back, and UseSystemSmallIcons attaches the shell
 * image list that the rows' image indexes refer to.
 */
#include "frame/ui/folderrow_list.h"

#include <shellapi.h>

namespace vtl::ui {

int AddFolderRow(int id, HWND listView, std::uint8_t userFlag, const std::wstring& caption,
                 const std::wstring& path) {
  FolderRowInfo row = DescribeFolderRow(id, listView, userFlag, caption, path);
  auto* item = new TDirItem(std::move(row.item));
  LVITEMW lv = {};
  lv.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  // Using the current item count as the index appends the row at the end.
  lv.iItem = static_cast<int>(::SendMessageW(listView, LVM_GETITEMCOUNT, 0, 0));
  lv.pszText = row.text.data();
  lv.iImage = row.image;
  lv.lParam = reinterpret_cast<LPARAM>(item);
  const int index =
      static_cast<int>(::SendMessageW(listView, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&lv)));
  // When the insert fails no row owns the record, so it is deleted here.
  if (index < 0) {
    delete item;
    return -1;
  }
  LVITEMW sub = {};
  sub.iSubItem = 1;
  sub.pszText = item->Path.data();
  ::SendMessageW(listView, LVM_SETITEMTEXTW, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&sub));
  return index;
}

TDirItem* DirItemOf(HWND listView, int row) {
  LVITEMW lv = {};
  lv.mask = LVIF_PARAM;
  lv.iItem = row;
  if (!::SendMessageW(listView, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv))) return nullptr;
  return reinterpret_cast<TDirItem*>(lv.lParam);
}

void FreeDirItem(LPARAM param) noexcept { delete reinterpret_cast<TDirItem*>(param); }

HIMAGELIST UseSystemSmallIcons(HWND listView) {
  SHFILEINFOW info = {};
  auto list = reinterpret_cast<HIMAGELIST>(::SHGetFileInfoW(
      L"C:\\", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  if (list) ::SendMessageW(listView, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(list));
  return list;
}

}  // namespace vtl::ui
