#include "cleanup/scan.h"

#include <utility>

#include "frame/classify.h"
#include "frame/fsutil.h"
#include "frame/shellutil.h"
#include "frame/trace.h"

namespace vtl {

namespace {

// Gives the walker its previous file handler back on every way out.
class HandlerSwap {
public:
  HandlerSwap(TTreeSearchEngine& w, TTreeSearchEngine::Event e)
      : w_(w), old_(std::exchange(w.OnFile, std::move(e))) {}
  ~HandlerSwap() { w_.OnFile = std::move(old_); }
  HandlerSwap(const HandlerSwap&) = delete;
  HandlerSwap& operator=(const HandlerSwap&) = delete;

private:
  TTreeSearchEngine& w_;
  TTreeSearchEngine::Event old_;
};

}  // namespace

void RunFileScan(const std::vector<ScanTarget>& targets, FileScanner& scanner,
                 TTreeSearchEngine& walker, const std::function<void(TFile&&)>& found,
                 const WorkControl& work, const std::function<void(const std::wstring&)>& onFolder,
                 std::wstring* failure) {
  if (walker.Busy) return;
  walker.StopRequested = false;
  std::wstring current;
  try {
    HandlerSwap swap(walker, [&](const std::wstring& folder, const WIN32_FIND_DATAW& fd) {
      // Told only when it changes: files of one folder come one after the other.
      if (onFolder && current != folder) {
        current = folder;
        onFolder(current);
      }
      if (auto f = scanner.Examine(folder, fd)) found(std::move(*f));
    });
    for (const auto& t : targets) {
      if (walker.StopRequested || work.Stopped()) break;
      if (!t.ticked || t.notFixed) continue;
      walker.Walk(t.path, true, work);
    }
  } catch (...) {
    // The scan ends here; the caller shows what was found so far, and why it stopped.
    std::wstring what = TraceCaught(L"file scan");
    if (failure) *failure = std::move(what);
  }
}

std::vector<TFile> RunEmptyFolderScan(const std::vector<ScanTarget>& targets,
                                      const std::vector<std::wstring>& protectedFolders,
                                      const TMatch& junkMatcher, bool& stop,
                                      const WorkControl& work, std::wstring* failure) {
  stop = false;
  std::vector<std::wstring> folders;
  const WorkControl control{work.pump, &stop};
  try {
    for (const auto& t : targets) {
      if (stop || work.Stopped()) break;
      if (!t.ticked || t.path.empty()) continue;
      CollectEmptyFolders(t.path, folders, control);
    }
  } catch (...) {
    // Keep what was collected, and say why the collection stopped.
    std::wstring what = TraceCaught(L"empty folder scan");
    if (failure) *failure = std::move(what);
  }
  std::vector<TFile> out;
  out.reserve(folders.size());
  for (auto& folder : folders) {
    TFile f;
    const int safety = ClassifyItem(folder, L"", protectedFolders, junkMatcher);
    // An empty folder is only a warning by its missing name; it is safe to remove unless
    // it lies in a protected folder.
    f.Safety = static_cast<std::uint8_t>(safety == sfCritical ? sfCritical : sfSafe);
    f.Path = std::move(folder);
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace vtl
