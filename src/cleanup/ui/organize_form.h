#pragma once
#include "frame/ui/layer.h"
// The organize dialog: choose a destination folder from a remembered list.
#include <string>

#include <optional>
#include <string>

#include "frame/ui/flatform.h"

namespace vtl {

class Table;

class TfrmOrganize : public ui::TFlatForm {
public:
  bool Create(HWND owner, Table& folders);
  // Shows it modally; true when closed with OK (ChosenFolder() then holds the choice).
  bool Execute();
  // The destination folder the user chose, nothing when cancelled (through the prompts seam).
  std::optional<std::wstring> AskFolder();
  const std::wstring& ChosenFolder() const { return chosen_; }
  void btnAddClick();
  void btnRemoveClick();
  void btnOKClick();
  void ShowHelp() override;

protected:
  void OnFirstShow() override;

private:
  Table* table_ = nullptr;
  HWND list_ = nullptr;
  std::wstring chosen_;
};

}  // namespace vtl
