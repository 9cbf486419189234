#include "frame/folderrow.h"

#include <shellapi.h>
#include <shlobj.h>

#include "frame/win/handles.h"

namespace vtl {

namespace {

// "C:\" for a drive path, "\\server\share\" for a UNC path, "\" (the current drive) else.
std::wstring DriveRootOf(const std::wstring& path) {
  if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2) + L'\\';
  if (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\') {
    size_t server = path.find(L'\\', 2);
    if (server != std::wstring::npos) {
      size_t share = path.find(L'\\', server + 1);
      return (share == std::wstring::npos ? path : path.substr(0, share)) + L'\\';
    }
  }
  return L"\\";
}

constexpr UINT kIconAndName = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_DISPLAYNAME;

}  // namespace

FolderRowInfo DescribeFolderRow(int id, HWND owner, std::uint8_t userFlag,
                                const std::wstring& caption, const std::wstring& path) {
  FolderRowInfo row;
  row.item.Id = id;
  row.item.UserFlag = userFlag;
  SHFILEINFOW info = {};
  if (!path.empty()) {
    row.item.Path = path;
    ::SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), kIconAndName);
  } else {
    win::CoTaskMem<ITEMIDLIST> pidl;
    if (SUCCEEDED(::SHGetSpecialFolderLocation(owner, id, pidl.put())) && pidl.get()) {
      const auto item = reinterpret_cast<LPCWSTR>(pidl.get());
      ::SHGetFileInfoW(item, 0, &info, sizeof(info), kIconAndName | SHGFI_PIDL);
      // The shell has been seen to answer nothing at all for a special folder late in a
      // long-running process: the name is then asked for alone.
      if (!info.szDisplayName[0]) ::SHGetFileInfoW(item, 0, &info, sizeof(info), SHGFI_DISPLAYNAME | SHGFI_PIDL);
    }
    wchar_t buf[MAX_PATH + 1] = {};
    if (::SHGetSpecialFolderPathW(owner, buf, id, FALSE)) row.item.Path = buf;
  }
  // A row always has a name to show: the folder's own, when the shell gave none.
  if (!info.szDisplayName[0] && !row.item.Path.empty()) {
    std::wstring name = row.item.Path;
    while (name.size() > 3 && name.back() == L'\\') name.pop_back();
    name = name.substr(name.find_last_of(L'\\') + 1);
    lstrcpynW(info.szDisplayName, (name.empty() ? row.item.Path : name).c_str(), MAX_PATH);
  }
  row.image = info.iIcon;
  row.item.Caption = caption.empty() ? std::wstring(info.szDisplayName) : caption;
  row.item.NotFixed = ::GetDriveTypeW(DriveRootOf(row.item.Path).c_str()) != DRIVE_FIXED;
  row.text = row.item.Caption;
  return row;
}

}  // namespace vtl
