#pragma once
// What a row of a folder or drive list shows (scan targets, organize folders): the shell's
// name and icon of a path or special folder, and the record the row keeps. The list view
// that shows such rows is the window layer's (frame/ui/folderrow_list.h).
#include <windows.h>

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

}  // namespace vtl
