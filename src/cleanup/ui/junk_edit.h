#pragma once
#include "frame/ui/layer.h"
// The small dialogs that add one pattern to a list: a junk-file pattern with its
// description, or an allowed duplicate.
#include <string>
#include <vector>

#include "frame/ui/flatform.h"

namespace vtl {

class Table;

// A skinned dialog of labelled edit fields with OK and Cancel.
class TfrmFieldsEdit : public ui::TFlatForm {
public:
  struct Field {
    std::wstring labelName, labelText, editName;
  };
  bool Create(HWND owner, const std::wstring& formName, const std::wstring& caption,
              const std::vector<Field>& fields);
  // What was typed into the field at `index`, in the order the fields were given.
  std::wstring Value(size_t index) const;

private:
  std::vector<HWND> edits_;
};

class TfrmJunkFilesOptionsEdit : public TfrmFieldsEdit {
public:
  bool Create(HWND owner);
  std::wstring Extension() const { return Value(0); }
  std::wstring Description() const { return Value(1); }
};

class TfrmDuplicatesOptionsEdit : public TfrmFieldsEdit {
public:
  bool Create(HWND owner);
  std::wstring FileName() const { return Value(0); }
};

// Show the dialog; on OK append what was typed, exactly. True when a record was added.
bool AddJunkPattern(HWND owner, Table& junkFiles);
bool AddAllowedDuplicate(HWND owner, Table& duplicates);

}  // namespace vtl
