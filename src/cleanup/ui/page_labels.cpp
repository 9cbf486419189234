/*
 * Makes labels for the disk clean-up pages. Each label's text is the caption of the language
 * section that has the control's name, and the label uses the normal or bold interface font.
 */
#include "cleanup/ui/page_labels.h"

#include "frame/language.h"
#include "frame/ui/gdi.h"

namespace vtl {

std::wstring PageCaption(const wchar_t* section, const wchar_t* fallback) {
  const TLanguage& lang = Language();
  if (lang.HasSection(section)) return lang.GetText(section, L"Caption");
  return fallback ? fallback : section;
}

HWND AddPageLabel(ui::ControlSet& controls, const wchar_t* name, HWND parent, int x, int y, int w, int h,
                  bool bold) {
  // The empty fallback means a label whose section is missing shows no text, not its control name.
  auto& l = controls.Add({.kind = ui::ControlKind::Label, .name = name, .parent = parent, .x = x, .y = y,
                          .w = w, .h = h, .text = PageCaption(name, L""),
                          .style = SS_NOPREFIX | SS_ENDELLIPSIS});
  ui::UseFont(l.hwnd, bold ? ui::UiBoldFont() : ui::UiFont());
  return l.hwnd;
}

}  // namespace vtl
