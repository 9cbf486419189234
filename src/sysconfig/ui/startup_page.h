#pragma once
#include "frame/ui/layer.h"
// Page "StartUpManager": the programs Windows starts at logon, with the entry dialog.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/ui/feature.h"
#include "frame/ui/flatform.h"
#include "sysconfig/startup.h"

namespace vtl {

// The entry dialog: a name, a command line and where the entry lives.
class TfrmStartUpEdit : public ui::TFlatForm {
public:
  struct Data {
    std::wstring caption, name, commandLine;
    int source = ssUserRun;
    bool editing = false;  // name and location cannot change
  };
  bool Create(HWND owner, const Data& data);
  Data Result() const;
  void btnAddClick();

private:
  Data data_;
  HWND name_ = nullptr, commandLine_ = nullptr, location_ = nullptr;
};

// Shows the dialog modally; true on OK with `data` holding what was typed.
bool EditStartupEntry(HWND owner, TfrmStartUpEdit::Data& data);

class StartupPage {
public:
  explicit StartupPage(FeatureHost& host);
  StartupPage(const StartupPage&) = delete;
  StartupPage& operator=(const StartupPage&) = delete;

  void btnRefreshStartupClick();
  void btnAddStartupClick();
  void btnEditStartupClick();
  void btnDeleteStartupClick();

  HWND List() const { return list_; }
  const StartupEntry* EntryOf(int row) const;
  // Tests point the page at places of their own.
  void SetPlaces(StartupPlaces places) {
    places_ = std::move(places);
    placesSet_ = true;
  }

private:
  const StartupPlaces& Places();
  StartupEntry* SelectedEntry(int& row) const;
  int AddEntryRow(StartupEntry entry);
  void ShowMenu();

  FeatureHost& host_;
  HWND list_ = nullptr;
  StartupPlaces places_;
  bool placesSet_ = false;
  std::vector<std::unique_ptr<StartupEntry>> entries_;  // what the rows point to
};

}  // namespace vtl
