/*
 * Derives the program's folders from the executable's path, which is found once and cached, by
 * joining names onto a folder or drive letter.
 */
#include "frame/appfolder.h"

#include <windows.h>

#include <vector>

#include "frame/shellutil.h"

namespace vtl {

const std::wstring& AppFolder() {
  static const std::wstring folder = [] {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
      DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
      if (n == 0) return std::wstring(L".\\");
      // A count equal to the buffer size means the path was cut short, so the buffer doubles until
      // it fits.
      if (n < buf.size()) break;
      buf.resize(buf.size() * 2);
    }
    std::wstring path(buf.data());
    return path.substr(0, path.find_last_of(L'\\') + 1);
  }();
  return folder;
}

std::wstring BackupsFolder(const std::wstring& appFolder) {
  // Keeps only the drive part, so "C:\App\" gives "C:\Vantrel Backups".
  return appFolder.substr(0, 2) + L"\\Vantrel Backups";
}

std::wstring RecycleFolder(wchar_t drive) {
  return std::wstring(1, drive) + L":\\" + std::wstring(kRecycleFolderName);
}

std::vector<std::wstring> ProtectedFolders(const std::wstring& appFolder) {
  std::vector<std::wstring> out;
  out.push_back(GetWindowsFolder());
  if (appFolder.size() >= 2 && appFolder[1] == L':') out.push_back(BackupsFolder(appFolder));
  return out;
}

}  // namespace vtl
