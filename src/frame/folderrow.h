#pragma once
// Rows of folder and drive lists (scan targets, organize folders): a Win32 list-view row
// in report view whose lParam owns a TDirItem.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>

namespace vtl {

struct TDirItem {
  std::int32_t Id = 0;         // the CSIDL of a special folder, otherwise the caller's number
  std::uint8_t UserFlag = 0;   // stored as the caller gives it
  std::uint8_t NotFixed = 0;   // 1 when the drive of Path is not a fixed disk
  std::wstring Caption;        // the caller's caption or the shell's display name
  std::wstring Path;           // as given, or the file-system path of the special folder
  std::int32_t Tag = 0;
};

// What a folder row shows, with the record to attach to it. Built without a window.
struct FolderRowInfo {
  TDirItem item;
  std::wstring text;  // the caption, or the display name when no caption is given
  int image = 0;      // system image list index of the closed folder or file icon
};

// With a path, the shell describes that path and id is the caller's number. Without one,
// id is a CSIDL and the special folder gives path, display name and icon. owner is the
// window the shell may use for its questions (may be null).
FolderRowInfo DescribeFolderRow(int id, HWND owner, std::uint8_t userFlag,
                                const std::wstring& caption, const std::wstring& path);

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

}  // namespace vtl
