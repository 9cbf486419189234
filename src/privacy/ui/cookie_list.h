#pragma once
#include "frame/ui/layer.h"
// The cookie list: the user ticks the cookie files to delete.
#include <optional>
#include <string>
#include <vector>

#include "frame/ui/flatform.h"
#include "privacy/privacy.h"

namespace vtl {

class TfrmCookieList : public ui::TFlatForm {
public:
  bool Create(HWND owner);
  // Lists the files (unticked) and shows the dialog modally. The ticked files when it is
  // closed with the delete button; nothing when it is closed any other way.
  std::optional<std::vector<std::wstring>> Execute(const std::vector<CookieFile>& cookies);
  // Lists the files, unticked, and sets the texts (Execute does it before showing).
  void Fill(const std::vector<CookieFile>& cookies);

  void btnSelectAllClick() { CheckAll(true); }
  void btnUnselectAllClick() { CheckAll(false); }
  HWND List() const { return list_; }

private:
  void CheckAll(bool on);
  HWND list_ = nullptr;
  std::vector<std::wstring> paths_;  // the file of each row
};

}  // namespace vtl
