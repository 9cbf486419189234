#pragma once
#include "frame/ui/layer.h"
// Folder and drive rows in a Win32 list view in report view (scan targets, organize
// folders): each row's lParam owns the TDirItem that frame/folderrow.h describes.
#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <string>

#include "frame/folderrow.h"

namespace vtl::ui {

// Appends a row to the list view: the text, the system icon, the path in column 1 and a
// new TDirItem in lParam, which the list's owner frees with FreeDirItem on LVN_DELETEITEM.
// Returns the row index, or -1 when the row could not be added (nothing is then held).
int AddFolderRow(int id, HWND listView, std::uint8_t userFlag, const std::wstring& caption,
                 const std::wstring& path);

// The record of a row, or null.
TDirItem* DirItemOf(HWND listView, int row);

// Frees the record of a row; call it with NMLISTVIEW::lParam on LVN_DELETEITEM.
void FreeDirItem(LPARAM param) noexcept;

// Gives the list view the shell's small system icons, which the rows' image indexes
// refer to. The list must have LVS_SHAREIMAGELISTS: the system's list is not its to free.
HIMAGELIST UseSystemSmallIcons(HWND listView);

}  // namespace vtl::ui
