/*
 * Provides a small dialog of labelled edit fields with OK and Cancel, and two forms of it: one
 * asks for a junk-file extension with a description, one for an allowed duplicate file name.
 * AddJunkPattern and AddAllowedDuplicate create the form, show it modally and, on OK, append one
 * record built from the typed text to the given table.
 */
#include "cleanup/ui/junk_edit.h"

#include "frame/language.h"
#include "frame/tables.h"

namespace vtl {

using ui::ControlKind;

bool TfrmFieldsEdit::Create(HWND owner, const std::wstring& formName, const std::wstring& caption,
                            const std::vector<Field>& fields) {
  // Height grows by 32 per field: two fields give 106 + 64 = 170, with rows at y = 46 and 78 and
  // the buttons at 170 - 42 = 128.
  const int w = 380, h = 106 + 32 * static_cast<int>(fields.size());
  if (!CreateForm(owner, formName, w, h)) return false;
  // Cleared so Value's indices match the fields of this call only.
  edits_.clear();
  const TLanguage& lang = Language();
  SetFormCaption(caption);
  ui::Show(HelpButton(), false);
  auto font = [](HWND c) { ::SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(ui::UiFont()), FALSE); };
  int y = 46;
  for (const Field& f : fields) {
    font(controls()
             .Add({.kind = ControlKind::Other, .name = f.labelName, .parent = hwnd(), .x = 20,
                   .y = y + 3, .w = 90, .h = 18, .text = f.labelText})
             .hwnd);
    auto& e = controls().Add({.kind = ControlKind::Edit, .name = f.editName, .parent = hwnd(),
                              .x = 114, .y = y, .w = w - 134, .h = 22, .exStyle = WS_EX_CLIENTEDGE});
    ::SetWindowLongW(e.hwnd, GWL_STYLE, ::GetWindowLongW(e.hwnd, GWL_STYLE) & ~WS_BORDER);
    font(e.hwnd);
    edits_.push_back(e.hwnd);
    y += 32;
  }
  auto button = [&](const wchar_t* name, const wchar_t* fallback, int x, int result, DWORD style) {
    auto& b =
        controls().Add({.kind = ControlKind::Button, .name = name, .parent = hwnd(), .x = x,
                        .y = h - 42, .w = 84, .h = 25,
                        .text = lang.HasSection(name) ? lang.GetText(name, L"Caption") : fallback,
                        .style = style});
    font(b.hwnd);
    b.onClick = [this, result] { SetModalResult(result); };
  };
  // OK and Cancel share the right edge: with w = 380, OK at 184 and Cancel at 276.
  button(L"btnOk", L"OK", w - 20 - 84 - 8 - 84, ui::mrOk, BS_DEFPUSHBUTTON);
  button(L"btnCancel", L"Cancel", w - 20 - 84, ui::mrCancel, 0);
  CentreOn(owner);
  if (!edits_.empty()) ::SetFocus(edits_.front());
  return true;
}

// An index past the last field gives an empty string.
std::wstring TfrmFieldsEdit::Value(size_t index) const {
  return index < edits_.size() ? ui::GetText(edits_[index]) : std::wstring();
}

bool TfrmJunkFilesOptionsEdit::Create(HWND owner) {
  const TLanguage& lang = Language();
  // Field order sets the indices: the extension is field 0 and the description field 1, as
  // Extension and Description read them.
  return TfrmFieldsEdit::Create(owner, L"frmJunkFilesOptionsEdit", lang.GetMessage(L"sJunkAddExtension"),
                                {{L"labExtension", lang.GetMessage(L"sExtension"), L"edExtension"},
                                 {L"labDescription", lang.GetMessage(L"sDescription"), L"edDescription"}});
}

bool TfrmDuplicatesOptionsEdit::Create(HWND owner) {
  const TLanguage& lang = Language();
  return TfrmFieldsEdit::Create(owner, L"frmDuplicatesOptionsEdit", lang.GetMessage(L"sDuplicateAddAllowed"),
                                {{L"labFileName", lang.GetMessage(L"sFileName"), L"edFileName"}});
}

bool AddJunkPattern(HWND owner, Table& junkFiles) {
  TfrmJunkFilesOptionsEdit dlg;
  if (!dlg.Create(owner) || dlg.FlatShowModal() != ui::mrOk) return false;
  Record r;
  r.Set(L"Extension", dlg.Extension()).Set(L"ExtensionDescription", dlg.Description());
  // True only when the table reports the new record.
  return junkFiles.Append(r).has_value();
}

bool AddAllowedDuplicate(HWND owner, Table& duplicates) {
  TfrmDuplicatesOptionsEdit dlg;
  if (!dlg.Create(owner) || dlg.FlatShowModal() != ui::mrOk) return false;
  Record r;
  r.Set(L"FileName", dlg.FileName());
  return duplicates.Append(r).has_value();
}

}  // namespace vtl
