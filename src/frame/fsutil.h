#pragma once
// Path, size and folder helpers shared by every feature of both programs. None of them
// raises or shows anything: a step that fails is skipped and the walk goes on.
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "frame/work.h"

namespace vtl {

// The path with "\" appended unless it already ends with one; an empty path stays empty.
std::wstring WithTrailingBackslash(const std::wstring& path);

// Size of the first directory entry that matches the name (wildcards allowed); 0 when
// nothing matches. A folder yields its entry's size, which is 0.
std::uint64_t FileSizeOf(const std::wstring& path);

// Adds the sizes and the number of the files in the folder to the two counters (they are
// not reset, so a caller can sum several folders). With recursive, every sub-folder below
// is added as well. Stops early when work is stopped.
void GetFolderSize(const std::wstring& folder, bool recursive, std::uint64_t& bytes,
                   std::uint64_t& files, const WorkControl& work = {});

// Replaces the list with the names (without folder) of the entries of the folder that
// match the mask; sub-folders, "." and ".." count when the mask matches them. Not
// recursive. True when the list is not empty.
bool ListFolderFiles(const std::wstring& folder, const std::wstring& mask,
                     std::vector<std::wstring>& list);

// True when the folder holds no entry at all (hidden and system ones count). A folder that
// cannot be listed counts as not empty.
bool IsFolderEmpty(const std::wstring& folder);

// Appends to the list every empty folder below the folder (path without trailing
// backslash). A folder that holds only empty folders is not itself reported; its empty
// sub-folders are. Pumps before each entry and returns at once when work is stopped.
void CollectEmptyFolders(const std::wstring& folder, std::vector<std::wstring>& list,
                         const WorkControl& work);

// Year, month, day, hour, minute, second and millisecond in decimal without leading zeros,
// concatenated: the name of a file in the recycle store. Different moments can give the
// same text (1 Nov 2004 and 11 Jan 2004 at midnight both give 20041110000).
std::wstring DateTimeDigits();
std::wstring DateTimeDigits(const SYSTEMTIME& time);

// The "\\?\" form of a full path: "D:\a" becomes "\\?\D:\a", "\\server\share\a" becomes
// "\\?\UNC\server\share\a"; "/" turns into "\" and doubled separators into one. The
// system takes that form as it stands: a name ending in a dot or a space keeps it (the
// ordinary form drops them and so names another file), and the length is not limited to
// MAX_PATH. A path already in that form, or one that is not a full path, is returned as it is.
std::wstring LongPath(const std::wstring& path);

// True when the path is certainly absent: the system answers "not found" for it (or for its
// folder). A path it cannot look at (no access, a locked volume) is not absent.
bool IsGone(const std::wstring& path);

// True when opening the path reaches another entry than the one its folder lists under
// that name: a Windows symbolic link or junction, and under Wine a Unix symbolic link,
// which Wine shows as a plain file or folder and deletes *through* (the target goes, the
// link stays). Whatever acts on a listed entry asks this first and leaves a link alone.
// False for an entry that cannot be opened (nothing reachable through it).
bool IsLinkedPath(const std::wstring& path);

// Where an open handle really lives: the system's own name of the object, "\\?\D:\..."
// under Wine, "\\?\GLOBALROOT\Device\HarddiskVolume2\..." on Windows (through a link, the
// target's). Nothing when the system will not name it.
std::optional<std::wstring> FinalPathOf(HANDLE h);
// The link test of IsLinkedPath for an entry that is open (any access), given where its
// folder lives (FinalPathOf of the folder) and the entry's own "\\?\" path.
bool IsLinkedHandle(const std::wstring& folderFinal, const std::wstring& longPath, HANDLE h);

// IsLinkedPath for many entries of few folders (the files of a duplicate search): where
// each folder lives is asked once, which halves what the test costs per entry. For one
// pass, on any number of threads at once (a folder is asked once for all of them): a
// folder that is changed meanwhile keeps its first answer. open, when given, is the entry
// as the caller opened it by this path (any access): it is asked instead of opening the
// entry again.
class LinkedPathTest {
public:
  bool operator()(const std::wstring& path, HANDLE open = nullptr);

  struct Place {
    enum Kind { Unopened, Unnamed, Known } kind;
    std::wstring final;
  };

private:
  std::mutex lock_;
  std::unordered_map<std::wstring, Place> folders_;
};

// Under Wine, true for a drive letter whose host folder is the host's root "/" or any
// folder that holds the Wine prefix: walking it would walk the host's own files. Always
// false on Windows (the test needs Wine's own export).
bool IsHostRootDrive(wchar_t letter);
// True for "X:" or "X:\" of such a drive; a folder inside it is not the drive.
bool IsHostRootDrivePath(const std::wstring& path);

// Under Wine, the host's name of a Windows path (UTF-8), from Wine's own export; empty on
// Windows or for a path Wine cannot name.
std::string UnixNameOf(const std::wstring& path);

// "X:\Vantrel Recycled" for every drive letter in use: the recycle stores a scan must
// treat as protected (a file deleted there could never be restored, while its record stays).
std::vector<std::wstring> RecycleStoreFolders();

// True for a folder entry that only names another folder (junction, symbolic link): the
// recursive walkers never descend through one.
bool IsFolderLink(const WIN32_FIND_DATAW& entry);

}  // namespace vtl
