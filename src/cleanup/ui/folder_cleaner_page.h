#pragma once
// The folder cleaner page: a remembered list of folders whose contents can go, emptied on
// request.
#include <windows.h>

#include "frame/main/mainform.h"

namespace vtl {

class FolderCleanerPage {
public:
  explicit FolderCleanerPage(TfrmMain& main);
  void ShowFolderList();
  void btnFolderCleanerAddFolderClick();
  void btnFolderCleanerRemoveFolderClick();
  void btnFolderCleanerExploreFolderClick();
  void btnFolderCleanerEmptyFolderClick();
  HWND List() const { return list_; }

private:
  TfrmMain& main_;
  HWND list_ = nullptr;
};

}  // namespace vtl
