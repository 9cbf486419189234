#pragma once
// The dialog that adds one junk-file pattern with its description.
#include <string>

#include "frame/ui/flatform.h"

namespace vtl {

class TfrmJunkFilesOptionsEdit : public ui::TFlatForm {
public:
  bool Create(HWND owner);
  std::wstring Extension() const;
  std::wstring Description() const;
};

// Shows the dialog; on OK appends the pattern exactly as typed. True when one was added.
class Table;
bool AddJunkPattern(HWND owner, Table& junkFiles);

}  // namespace vtl
