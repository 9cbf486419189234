#pragma once
#include "frame/ui/layer.h"
// The folder cleaner page: a remembered list of folders whose contents can go, emptied on
// request.
#include <windows.h>

#include <memory>
#include <string>

#include "cleanup/foldercleaner.h"
#include "frame/ui/background_job.h"
#include "frame/ui/feature.h"

namespace vtl {

class FolderCleanerPage {
public:
  explicit FolderCleanerPage(FeatureHost& host);
  void ShowFolderList();
  void btnFolderCleanerAddFolderClick();
  void btnFolderCleanerRemoveFolderClick();
  void btnFolderCleanerExploreFolderClick();
  void btnFolderCleanerEmptyFolderClick();
  HWND List() const { return list_; }

private:
  void ReportEmptied(const std::wstring& folder, const FolderCleanResult& done);

  FeatureHost& host_;
  HWND list_ = nullptr;
  std::shared_ptr<ui::BackgroundJob> job_;  // the emptying while it runs
};

}  // namespace vtl
