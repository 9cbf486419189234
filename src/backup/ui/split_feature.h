#pragma once
#include "frame/ui/layer.h"
// Splitting a file into volumes and combining them again, on the main window: the page
// that splits, the list of earlier splits that combines or forgets one.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backup/splitter.h"
#include "frame/ui/background_job.h"
#include "frame/ui/feature.h"

namespace vtl {

inline constexpr ModeId mdSplitFiles = 10;
inline constexpr ModeId mdCombineFiles = 11;

namespace split_page {
inline constexpr Page SplitCombine{L"SplitCombine"};
inline constexpr Page SplitFiles{L"SplitFiles"};
inline constexpr Page UnsplitFiles{L"UnsplitFiles"};
}  // namespace split_page

class SplitFeature final : public Feature {
public:
  std::span<const PageDecl> Pages() const override;
  std::span<const ModeDecl> Modes() const override;
  std::span<const BackRoute> BackRoutes() const override;
  std::span<const HubButton> HubButtons() const override;
  std::span<const FeatureTarget> Targets() const override;
  void Build(FeatureHost& host) override;
  void FeatureChosen(std::wstring_view button) override;

  void btnSplitFilesFileToSplitBrowseClick();
  void edSplitFilesDestinationBrowseClick();
  void btnSplitFilesSplitClick();
  void btnUnSplitFilesBrowseClick();
  void btnUnsplitFilesCombineClick();
  void btnUnsplitFilesDeleteClick();
  void FillCombineList();

  TFileSplitter& FileSplitter() { return splitter_; }
  HWND CombineList() const { return lvUnSplitFiles_; }

private:
  void BuildSplitPage();
  void BuildCombinePage();
  void FileSplitterNeedDisk(uint16_t diskId, uint16_t numOfDisks, bool& cont);
  // Runs a split or combine on a worker with the progress window in front; `then` runs on
  // the window thread with its result.
  void RunWithProgress(const std::wstring& fileText, SplitResult (TFileSplitter::*op)(),
                       std::function<void(const SplitResult&)> then);
  void ShowFailure(const wchar_t* whatKey, const SplitResult& r);

  FeatureHost* host_ = nullptr;
  TFileSplitter splitter_;
  HWND edSplitFilesFileToSplit_ = nullptr, edSplitFilesVolumeSize_ = nullptr, cmbSplitFilesSizeUM_ = nullptr;
  HWND edSplitFilesDestination_ = nullptr, chkSplitFilesDeleteFile_ = nullptr, chkVariableSize_ = nullptr;
  HWND lvUnSplitFiles_ = nullptr, edUnsplitFilesDestination_ = nullptr;
  // What each row of the combine list stands for, in list order.
  struct CombineRow {
    long long rowId;
    std::wstring original, firstVolume;
  };
  std::vector<CombineRow> rows_;
  std::shared_ptr<ui::BackgroundJob> job_;  // the split or combine while it runs
};

}  // namespace vtl
