#include "frame/fsutil.h"

#include "frame/win/handles.h"

namespace vtl {

namespace {

bool IsDotEntry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

bool IsFolderEntry(const WIN32_FIND_DATAW& fd) {
  return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}


std::uint64_t EntrySize(const WIN32_FIND_DATAW& fd) {
  return (static_cast<std::uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
}

// The folder without one trailing backslash, as the walkers build "folder\name".
std::wstring WithoutTrailingBackslash(const std::wstring& folder) {
  if (!folder.empty() && folder.back() == L'\\') return folder.substr(0, folder.size() - 1);
  return folder;
}

}  // namespace

std::wstring WithTrailingBackslash(const std::wstring& path) {
  if (path.empty() || path.back() == L'\\') return path;
  return path + L'\\';
}

std::uint64_t FileSizeOf(const std::wstring& path) {
  WIN32_FIND_DATAW fd;
  win::FindHandle find(::FindFirstFileW(path.c_str(), &fd));
  if (!find) return 0;
  return EntrySize(fd);
}

void GetFolderSize(const std::wstring& folder, bool recursive, std::uint64_t& bytes,
                   std::uint64_t& files, const WorkControl& work) {
  const std::wstring base = WithoutTrailingBackslash(folder);
  WIN32_FIND_DATAW fd;
  win::FindHandle find(::FindFirstFileW((base + L"\\*.*").c_str(), &fd));
  if (!find) return;
  do {
    work.Pump();
    if (work.Stopped()) return;
    if (IsDotEntry(fd.cFileName)) continue;
    if (IsFolderEntry(fd)) {
      if (recursive && !IsFolderLink(fd))
        GetFolderSize(base + L'\\' + fd.cFileName, true, bytes, files, work);
    } else {
      // The entry already carries the size a second search for the same name would find.
      bytes += EntrySize(fd);
      files += 1;
    }
  } while (::FindNextFileW(find.get(), &fd));
}

std::uint64_t EmptyFolder(const std::wstring& folder, bool removeFolder, bool recursive,
                          const WorkControl& work) {
  const std::wstring base = WithoutTrailingBackslash(folder);
  std::uint64_t count = 0;
  {
    WIN32_FIND_DATAW fd;
    win::FindHandle find(::FindFirstFileW((base + L"\\*.*").c_str(), &fd));
    if (find) {
      do {
        work.Pump();
        if (work.Stopped()) return count;
        if (IsDotEntry(fd.cFileName)) continue;
        const std::wstring full = base + L'\\' + fd.cFileName;
        if (IsFolderEntry(fd)) {
          if (recursive && !IsFolderLink(fd)) count += EmptyFolder(full, false, true, work);
          if (work.Stopped()) return count;
          // Succeeds only for a folder that is empty by now; a link goes, its target stays.
          ::RemoveDirectoryW(full.c_str());
        } else {
          if (fd.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
            DWORD rest = fd.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
            ::SetFileAttributesW(full.c_str(), rest != 0 ? rest : FILE_ATTRIBUTE_NORMAL);
          }
          ::DeleteFileW(full.c_str());
          ++count;
        }
      } while (::FindNextFileW(find.get(), &fd));
    }
  }
  if (removeFolder) ::RemoveDirectoryW(base.c_str());
  return count;
}

bool ListFolderFiles(const std::wstring& folder, const std::wstring& mask,
                     std::vector<std::wstring>& list) {
  list.clear();
  WIN32_FIND_DATAW fd;
  win::FindHandle find(
      ::FindFirstFileW((WithoutTrailingBackslash(folder) + L'\\' + mask).c_str(), &fd));
  if (find) {
    do {
      list.emplace_back(fd.cFileName);
    } while (::FindNextFileW(find.get(), &fd));
  }
  return !list.empty();
}

bool IsFolderEmpty(const std::wstring& folder) {
  WIN32_FIND_DATAW fd;
  win::FindHandle find(::FindFirstFileW((WithTrailingBackslash(folder) + L"*.*").c_str(), &fd));
  if (!find) return false;
  do {
    if (!IsDotEntry(fd.cFileName)) return false;
  } while (::FindNextFileW(find.get(), &fd));
  return true;
}

void CollectEmptyFolders(const std::wstring& folder, std::vector<std::wstring>& list,
                         const WorkControl& work) {
  const std::wstring base = WithTrailingBackslash(folder);
  WIN32_FIND_DATAW fd;
  win::FindHandle find(::FindFirstFileExW((base + L"*.*").c_str(), FindExInfoStandard, &fd,
                                          FindExSearchLimitToDirectories, nullptr, 0));
  if (!find) return;
  do {
    work.Pump();
    if (work.Stopped()) return;
    // The directory filter is only a hint to the file system: files still come through.
    if (IsDotEntry(fd.cFileName) || !IsFolderEntry(fd)) continue;
    const std::wstring full = base + fd.cFileName;
    if (IsFolderEmpty(full)) {
      list.push_back(full);
    } else if (!IsFolderLink(fd)) {
      CollectEmptyFolders(full, list, work);
      if (work.Stopped()) return;
    }
  } while (::FindNextFileW(find.get(), &fd));
}

std::wstring DateTimeDigits() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return DateTimeDigits(now);
}

std::wstring DateTimeDigits(const SYSTEMTIME& t) {
  return std::to_wstring(t.wYear) + std::to_wstring(t.wMonth) + std::to_wstring(t.wDay) +
         std::to_wstring(t.wHour) + std::to_wstring(t.wMinute) + std::to_wstring(t.wSecond) +
         std::to_wstring(t.wMilliseconds);
}

// A junction or directory symbolic link names another folder. Walking into it would
// count, or delete, files that live elsewhere and can loop for ever. A folder marked as a
// reparse point without a tag is how Wine shows a Unix symbolic link: the same applies.
bool IsFolderLink(const WIN32_FIND_DATAW& fd) {
  if (!IsFolderEntry(fd) || (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  return fd.dwReserved0 == 0 || IsReparseTagNameSurrogate(fd.dwReserved0);
}

}  // namespace vtl
