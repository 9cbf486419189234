#include "privacy/privacy.h"

#include <shlobj.h>
#include <urlhist.h>
#include <wininet.h>

#include <memory>

#include "frame/door.h"
#include "frame/fsutil.h"
#include "frame/regutil.h"
#include "frame/shellutil.h"
#include "frame/strings.h"
#include "frame/trace.h"
#include "frame/win/handles.h"
#include "privacy/cookie_text.h"

namespace vtl {

namespace {

// MinGW does not link __uuidof of these, so they are spelt out.
const CLSID kClsidUrlHistory = {0x3C374A40, 0xBAE4, 0x11CF, {0xBF, 0x7D, 0x00, 0xAA, 0x00, 0x69, 0x46, 0xEE}};
const IID kIidUrlHistoryStg2 = {0xAFA0DC11, 0xC313, 0x11D0, {0x83, 0x1A, 0x00, 0xC0, 0x4F, 0xD5, 0xAE, 0x38}};

struct CacheEnumTraits {
  using type = HANDLE;
  static type invalid() noexcept { return nullptr; }
  static void close(type h) noexcept { ::FindCloseUrlCache(h); }
};
using CacheEnum = win::UniqueHandle<CacheEnumTraits>;

// Entry buffers are sized by what the cache asks for; a zeroed buffer of that many bytes.
std::unique_ptr<BYTE[]> EntryBuffer(DWORD size) { return std::make_unique<BYTE[]>(size ? size : 1); }

void DeleteEntry(const BYTE* buffer, std::uint64_t& deleted) {
  const auto* entry = reinterpret_cast<const INTERNET_CACHE_ENTRY_INFOW*>(buffer);
  if (entry->lpszSourceUrlName && ::DeleteUrlCacheEntryW(entry->lpszSourceUrlName)) ++deleted;
}

// The URL cache and the history store keep their index files open while the system runs:
// those stay by design, and are no failure of the cleaning.
bool IsStoreIndex(const std::wstring& path) {
  const size_t cut = path.find_last_of(L'\\');
  return EqualsNoCase(cut == std::wstring::npos ? path : path.substr(cut + 1), L"index.dat");
}

// Empties one of the cleaners' folders. A refusal of the folder itself is traced here, so
// that the scheduler's run log has it too.
FilesCleaned EmptyCleanerFolder(const std::wstring& folder, const door::EmptyOptions& options,
                                const WorkControl& work = {}, bool storeIndexStays = false) {
  FilesCleaned out;
  if (folder.empty()) return out;
  door::EmptyResult r = door::EmptyFolder(folder, options, work);
  out.removed = r.removed;
  for (door::LeftItem& item : r.left)
    if (!storeIndexStays || !IsStoreIndex(item.path)) out.left.push_back(std::move(item));
  if (!r.outcome && r.outcome.refusal != door::Refusal::Missing) {
    out.reached = false;
    out.left.insert(out.left.begin(), door::LeftItem{folder, r.outcome});
    Trace(L"privacy", folder, door::Describe(r.outcome));
  }
  return out;
}

bool ReadSmallFile(const std::wstring& path, std::string& out) {
  win::FileHandle f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return false;
  LARGE_INTEGER size{};
  // A cookie file is a few kilobytes; anything huge is no cookie file of the browser.
  if (!::GetFileSizeEx(f.get(), &size) || size.QuadPart > (16 << 20)) return false;
  out.resize(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  if (!out.empty() && !::ReadFile(f.get(), out.data(), static_cast<DWORD>(out.size()), &got, nullptr)) return false;
  out.resize(got);
  return true;
}

}  // namespace

PrivacyFolders PrivacyFolders::OfCurrentUser() {
  return {GetSpecialFolder(CSIDL_INTERNET_CACHE), GetSpecialFolder(CSIDL_COOKIES), GetSpecialFolder(CSIDL_HISTORY),
          GetSpecialFolder(CSIDL_RECENT)};
}

CacheCleanResult CleanInternetCache(const std::wstring& cacheFolder, const WorkControl& work) {
  CacheCleanResult result;
  if (!cacheFolder.empty()) GetFolderSize(cacheFolder, true, result.bytes, result.files, work);

  DWORD size = 0;
  ::FindFirstUrlCacheEntryW(nullptr, nullptr, &size);
  if (::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    auto buffer = EntryBuffer(size);
    CacheEnum find(::FindFirstUrlCacheEntryW(nullptr, reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.get()),
                                             &size));
    if (find) {
      DeleteEntry(buffer.get(), result.entriesDeleted);
      for (;;) {
        work.Pump();
        size = 0;
        if (::FindNextUrlCacheEntryW(find.get(), nullptr, &size) || ::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
          break;  // normally ERROR_NO_MORE_ITEMS
        buffer = EntryBuffer(size);
        if (!::FindNextUrlCacheEntryW(find.get(), reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.get()), &size))
          break;
        DeleteEntry(buffer.get(), result.entriesDeleted);
      }
    }
  }
  // The cache's own folders stay: the cache index names them, and without them no page
  // can be cached again (the index itself is kept open by the system and stays too).
  result.folder = EmptyCleanerFolder(cacheFolder, {.keepFolders = true}, work, true);
  return result;
}

std::vector<CookieFile> ListCookieFiles(const std::wstring& cookieFolder) {
  std::vector<CookieFile> out;
  if (cookieFolder.empty()) return out;
  const std::wstring folder = WithTrailingBackslash(cookieFolder);
  WIN32_FIND_DATAW fd;
  win::FindHandle find(::FindFirstFileW((folder + L"*.txt").c_str(), &fd));
  if (!find) return out;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::wstring path = folder + fd.cFileName;
    std::string bytes;
    if (!ReadSmallFile(path, bytes)) continue;
    const auto lines = CookieTextLines(bytes);
    // Three lines or fewer is no cookie record the browser wrote; it is never offered.
    if (lines.size() >= 4) out.push_back({path, lines[2]});
  } while (::FindNextFileW(find.get(), &fd));
  return out;
}

FilesCleaned DeleteCookieFiles(const std::vector<std::wstring>& paths) {
  FilesCleaned out;
  for (const auto& p : paths) {
    const door::Outcome o = door::RemoveFile(p);
    if (o) ++out.removed;
    else if (o.refusal != door::Refusal::Missing) out.left.push_back({p, o});
  }
  return out;
}

door::RegResult CleanTypedUrls(const door::RegOptions& options) {
  return DeleteAllValues(HKEY_CURRENT_USER, kTypedUrlsKey, options);
}

HistoryCleanResult CleanHistory(const std::wstring& historyFolder) {
  HistoryCleanResult result;
  {
    // The cleaners run on workers that have not joined COM; without this the store could
    // never be created there. A thread that has joined already keeps its own kind.
    struct ComScope {
      HRESULT joined = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      ~ComScope() { if (SUCCEEDED(joined)) ::CoUninitialize(); }
    } com;
    win::ComPtr<IUrlHistoryStg2> history;
    result.answer = ::CoCreateInstance(kClsidUrlHistory, nullptr, CLSCTX_INPROC_SERVER, kIidUrlHistoryStg2,
                                       history.put_void());
    if (SUCCEEDED(result.answer)) result.answer = history->ClearHistory();
  }
  if (SUCCEEDED(result.answer)) {
    result.store = HistoryStore::Cleared;
  } else if (result.answer == E_NOTIMPL || result.answer == REGDB_E_CLASSNOTREG) {
    result.store = HistoryStore::Absent;
  } else {
    result.store = HistoryStore::Failed;
    Trace(L"privacy", L"history store", door::Describe(door::Outcome::System(static_cast<DWORD>(result.answer))));
  }
  // The store's answer does not decide about the folder: its files go in any case.
  result.folder = EmptyCleanerFolder(historyFolder, {}, {}, true);
  return result;
}

RecentDocumentsResult CleanRecentDocuments(const std::wstring& recentFolder, const door::RegOptions& options) {
  RecentDocumentsResult r;
  r.values = DeleteAllValues(HKEY_CURRENT_USER, kRecentDocsKey, options);
  r.folder = EmptyCleanerFolder(recentFolder, {});
  return r;
}

}  // namespace vtl
