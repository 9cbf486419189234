#pragma once
// The internet privacy cleaners: the browser's cache, chosen cookie files, the typed
// addresses, the history and the recent documents of the current user. Each is the work
// alone, without a window, so the main window and the tray scheduler run the same code.
// Files that cannot be deleted and keys that do not exist are passed over quietly.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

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

// What was in the cache folder before cleaning (statistics category 6 counts it, whatever
// the cleaning then manages to delete).
struct CacheCleanResult {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  std::uint64_t entriesDeleted = 0;  // URL cache entries removed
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
// Deletes the files; one that cannot be deleted is passed over. Returns how many went.
size_t DeleteCookieFiles(const std::vector<std::wstring>& paths);

// The registry cleaners go through the removal door: the values are saved to one recorded
// backup first (nothing goes when it cannot be saved), and each has its own outcome.
door::RegResult CleanTypedUrls(const door::RegOptions& options);
// Asks the URL-history store to clear itself, then empties the history folder in any
// case. Returns what the store answered (E_NOTIMPL under some systems, or the error of
// creating it); the folder is emptied whatever it says.
HRESULT CleanHistory(const std::wstring& historyFolder);
// The values of RecentDocs (its per-extension sub-keys stay) and the recent folder. The
// folder is emptied whatever became of the values.
door::RegResult CleanRecentDocuments(const std::wstring& recentFolder, const door::RegOptions& options);

}  // namespace vtl
