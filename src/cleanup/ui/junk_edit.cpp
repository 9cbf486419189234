#include "cleanup/ui/junk_edit.h"

#include "frame/language.h"
#include "frame/tables.h"

namespace vtl {

using ui::ControlKind;

bool TfrmJunkFilesOptionsEdit::Create(HWND owner) {
  const int w = 380, h = 170;
  if (!CreateForm(owner, L"frmJunkFilesOptionsEdit", w, h)) return false;
  const TLanguage& lang = Language();
  SetFormCaption(lang.GetMessage(L"sJunkAddExtension"));
  ui::Show(HelpButton(), false);
  auto label = [&](const wchar_t* name, const std::wstring& text, int y) {
    auto& c = controls().Add(ControlKind::Other, name, hwnd(), 20, y + 3, 90, 18, text);
    ::SendMessageW(c.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(ui::UiFont()), FALSE);
  };
  auto edit = [&](const wchar_t* name, int y) {
    auto& c = controls().Add(ControlKind::Edit, name, hwnd(), 114, y, w - 134, 22, L"", 0,
                             WS_EX_CLIENTEDGE);
    ::SetWindowLongW(c.hwnd, GWL_STYLE, ::GetWindowLongW(c.hwnd, GWL_STYLE) & ~WS_BORDER);
    ::SendMessageW(c.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(ui::UiFont()), FALSE);
  };
  label(L"labExtension", lang.GetMessage(L"sExtension"), 46);
  edit(L"edExtension", 46);
  label(L"labDescription", lang.GetMessage(L"sDescription"), 78);
  edit(L"edDescription", 78);
  auto button = [&](const wchar_t* name, const wchar_t* fallback, int x, int result, DWORD style) {
    auto& b = controls().Add(ControlKind::Button, name, hwnd(), x, h - 42, 84, 25,
                             lang.HasSection(name) ? lang.GetText(name, L"Caption") : fallback, style);
    ::SendMessageW(b.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(ui::UiFont()), FALSE);
    b.onClick = [this, result] { SetModalResult(result); };
  };
  button(L"btnOk", L"OK", w - 20 - 84 - 8 - 84, ui::mrOk, BS_DEFPUSHBUTTON);
  button(L"btnCancel", L"Cancel", w - 20 - 84, ui::mrCancel, 0);
  CentreOn(owner);
  ::SetFocus((*this)[L"edExtension"]);
  return true;
}

std::wstring TfrmJunkFilesOptionsEdit::Extension() const { return ui::GetText((*this)[L"edExtension"]); }
std::wstring TfrmJunkFilesOptionsEdit::Description() const {
  return ui::GetText((*this)[L"edDescription"]);
}

bool AddJunkPattern(HWND owner, Table& junkFiles) {
  TfrmJunkFilesOptionsEdit dlg;
  if (!dlg.Create(owner) || dlg.FlatShowModal() != ui::mrOk) return false;
  Record r;
  r.Set(L"Extension", dlg.Extension()).Set(L"ExtensionDescription", dlg.Description());
  return junkFiles.Append(r).has_value();
}

}  // namespace vtl
