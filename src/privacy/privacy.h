#pragma once
// The internet privacy cleaners: the browser's cache, chosen cookie files, the typed
// addresses, the history and the recent documents of the current user. Each is the work
// alone, without a window, so the main window and the tray scheduler run the same code.
// A file that cannot be deleted is passed over and the cleaning goes on, but each one comes
// back in the outcome with why, for the caller to tell; keys that do not exist are nothing
// to clean.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame/door.h"
#include "frame/door_registry.h"
#include "frame/work.h"

namespace vtl {

inline constexpr wchar_t kTypedUrlsKey[] = L"Software\\Microsoft\\Internet Explorer\\TypedURLs";
inline constexpr wchar_t kRecentDocsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RecentDocs";

// The folders the cleaners empty; the system's special folders unless a caller (a test)
// names others.
struct PrivacyFolders {
  std::wstring cache, cookies, history, recent;
  static PrivacyFolders OfCurrentUser();
};

// What became of the files a cleaner set out to delete. A folder that is not there held
// nothing to clean; the index files that the system keeps open in the cache and history
// folders stay by design and are not listed.
struct FilesCleaned {
  std::uint64_t removed = 0;
  std::vector<door::LeftItem> left;  // what stayed, with why; the folder itself when refused
  bool reached = true;               // false: the folder itself could not be emptied at all
};

// What was in the cache folder before cleaning (statistics category 6 counts it, whatever
// the cleaning then manages to delete), and what the cleaning did.
struct CacheCleanResult {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  std::uint64_t entriesDeleted = 0;  // URL cache entries removed
  // An entry the cache would not remove is in use; its file stays and is listed here.
  FilesCleaned folder;
};
// Measures the folder, deletes every entry of the URL cache, then empties the folder
// (keeping the folder itself).
CacheCleanResult CleanInternetCache(const std::wstring& cacheFolder, const WorkControl& work = {});

// A cookie file that the list offers: "*.txt" directly in the folder with at least four
// lines; `site` is its third line.
struct CookieFile {
  std::wstring path;
  std::wstring site;
};
std::vector<CookieFile> ListCookieFiles(const std::wstring& cookieFolder);
// Deletes the files; one that cannot be deleted is passed over and listed. One that is
// gone already counts as neither.
FilesCleaned DeleteCookieFiles(const std::vector<std::wstring>& paths);

// The registry cleaners go through the removal door: the values are saved to one recorded
// backup first (nothing goes when it cannot be saved), and each has its own outcome.
door::RegResult CleanTypedUrls(const door::RegOptions& options);

enum class HistoryStore {
  Cleared,
  Absent,  // this system has no store that clears itself (none registered, or E_NOTIMPL as under Wine)
  Failed,  // the store refused: `answer` says why
};
struct HistoryCleanResult {
  HistoryStore store = HistoryStore::Failed;
  HRESULT answer = E_FAIL;  // the store's own answer, or the error of creating it
  FilesCleaned folder;
};
// Asks the URL-history store to clear itself, then empties the history folder in any
// case: the folder is emptied whatever the store says.
HistoryCleanResult CleanHistory(const std::wstring& historyFolder);

struct RecentDocumentsResult {
  door::RegResult values;
  FilesCleaned folder;
};
// The values of RecentDocs (its per-extension sub-keys stay) and the recent folder. The
// folder is emptied whatever became of the values.
RecentDocumentsResult CleanRecentDocuments(const std::wstring& recentFolder, const door::RegOptions& options);

}  // namespace vtl
