#pragma once
#include "frame/ui/layer.h"
// Page "AddRemovePrograms": the programs registered for removal, their own uninstall
// commands, and removal of entries whose command is broken.
#include <windows.h>

#include <commctrl.h>

#include <vector>

#include "frame/ui/feature.h"
#include "sysconfig/uninstall.h"

namespace vtl {

// Starts a command line in a normal window and waits for it while the calling thread
// keeps handling window messages; (DWORD)-1 when it cannot start.
DWORD RunAndWaitPumped(const std::wstring& commandLine);

class UninstallPage {
public:
  explicit UninstallPage(FeatureHost& host);
  UninstallPage(const UninstallPage&) = delete;
  UninstallPage& operator=(const UninstallPage&) = delete;

  void btnAddRemoveProgramsRefreshClick();
  void btnAddRemoveProgramsUninstallClick();
  void btnAddRemoveProgramsDeleteClick();
  void Properties1Click();

  HWND List() const { return list_; }
  const UninstallEntry* EntryOf(int row) const;
  // Tests list keys of their own.
  void SetKeys(std::vector<RegPlace> keys) { keys_ = std::move(keys); }
  // Where removed entries are saved first; empty: the program's registry backup folder.
  void SetBackupFolder(std::wstring folder) { backupFolder_ = std::move(folder); }

private:
  const UninstallEntry* Selected() const;
  void ShowMenu();
  // Saves and removes the entry; tells the user what went wrong when it did.
  bool RemoveEntry(const UninstallEntry& e);

  FeatureHost& host_;
  HWND list_ = nullptr;
  std::vector<RegPlace> keys_;
  std::wstring backupFolder_;
  std::vector<UninstallEntry> entries_;  // row data is the index
};

}  // namespace vtl
