#include "cleanup/foldercleaner.h"

#include <windows.h>

#include "cleanup/disposal.h"
#include "frame/fsutil.h"

namespace vtl {

FolderCleanResult EmptyListedFolder(const std::wstring& folder, const WorkControl& work) {
  FolderCleanResult result;
  try {
    // An empty or relative text would be taken from the current folder, or the root of
    // the current drive: only a full path names what the user listed.
    if (folder.empty() || PathRoot(folder).empty() ||
        folder.find_first_of(L"*?") != std::wstring::npos)
      return result;
    const DWORD attrs = ::GetFileAttributesW(folder.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return result;
    // A listed folder that is a link would empty the folder it leads to.
    if (IsLinkedPath(folder)) return result;

    std::uint64_t bytesBefore = 0, filesBefore = 0;
    GetFolderSize(folder, true, bytesBefore, filesBefore, work);
    EmptyFolder(folder, false, true, work, &result.stayed);
    // What is still there was not cleaned: counting it would report space that was
    // never freed.
    std::uint64_t bytesAfter = 0, filesAfter = 0;
    GetFolderSize(folder, true, bytesAfter, filesAfter);
    result.files = filesBefore > filesAfter ? filesBefore - filesAfter : 0;
    result.bytes = bytesBefore > bytesAfter ? bytesBefore - bytesAfter : 0;
    result.filesLeft = filesAfter;
  } catch (...) {
  }
  return result;
}

}  // namespace vtl
