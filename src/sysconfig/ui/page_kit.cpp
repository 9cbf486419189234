/*
 * Builds the configuration pages' standard controls through a shared ControlSet, giving each one
 * the UI font, and offers small typed readers and writers for combo and number fields. Every
 * PageKit maker registers its control under its component name and, where a caption applies, takes
 * the text from that name's language section through Caption. Number chains Edit with up/down
 * arrows, and Group wraps a Panel that the control set then owns.
 */
#include "sysconfig/ui/page_kit.h"

#include <commctrl.h>

#include "frame/language.h"
#include "frame/strings.h"
#include "frame/ui/dpi.h"
#include "frame/ui/gdi.h"
#include "frame/ui/panel.h"
#include "frame/ui/spin.h"

namespace vtl::sysui {

using ui::ControlKind;

namespace {

// Sets the UI font without a redraw (lParam FALSE) and hands the window back, so the call can wrap
// the result of Add directly.
HWND Font(HWND wnd) {
  ::SendMessageW(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(ui::UiFont()), FALSE);
  return wnd;
}

}  // namespace

// Reads the section's "Caption" key only when the section exists; a language without the section
// gives `fallback` instead.
std::wstring Caption(const std::wstring& section, const std::wstring& fallback) {
  const TLanguage& lang = Language();
  return lang.HasSection(section) ? lang.GetText(section, L"Caption") : fallback;
}

HWND PageKit::Label(const std::wstring& name, HWND parent, int x, int y, int w, int h, const std::wstring& text) {
  // An empty `text` means the caption of `name`; SS_NOPREFIX keeps an ampersand in that caption
  // from turning into an accelerator underline.
  return Font(controls_.Add({.kind = ControlKind::Label, .name = name, .parent = parent, .x = x,
                             .y = y, .w = w, .h = h, .text = text.empty() ? Caption(name) : text,
                             .style = SS_NOPREFIX}).hwnd);
}

HWND PageKit::Check(const std::wstring& name, HWND parent, int x, int y, int w, int h) {
  return Font(controls_.Add({.kind = ControlKind::CheckBox, .name = name, .parent = parent, .x = x,
                             .y = y, .w = w, .h = h, .text = Caption(name)}).hwnd);
}

HWND PageKit::Radio(const std::wstring& name, HWND parent, int x, int y, int w, bool firstOfGroup) {
  // WS_GROUP on a button starts a new arrow-key group, so the first radio of each set needs
  // firstOfGroup true.
  return Font(controls_.Add({.kind = ControlKind::RadioButton, .name = name, .parent = parent,
                             .x = x, .y = y, .w = w, .h = 20, .text = Caption(name),
                             .style = static_cast<DWORD>(firstOfGroup ? WS_GROUP : 0)}).hwnd);
}

HWND PageKit::Edit(const std::wstring& name, HWND parent, int x, int y, int w, DWORD style) {
  return Font(controls_.Add({.kind = ControlKind::Edit, .name = name, .parent = parent, .x = x,
                             .y = y, .w = w, .h = 22, .style = style}).hwnd);
}

// The 220-pixel height counts the drop-down list as well as the closed box.
HWND PageKit::Combo(const std::wstring& name, HWND parent, int x, int y, int w,
                    std::initializer_list<std::wstring> items, bool editable) {
  // The kind's own style is a drop-down list; an editable box is made here.
  auto& c = editable ? controls_.Register(ControlKind::ComboBox, name,
                                          ::CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                                                                WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                                                            x, y, w, 220, parent, nullptr, nullptr, nullptr))
                     : controls_.Add({.kind = ControlKind::ComboBox, .name = name, .parent = parent,
                                      .x = x, .y = y, .w = w, .h = 220});
  if (editable) ui::PlaceWindow(c.hwnd, x, y, w, 220);  // made raw, so in pixels until placed
  // Items are appended in the order given.
  for (const std::wstring& item : items) ::SendMessageW(c.hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  return Font(c.hwnd);
}

PageKit::NumberField PageKit::Number(const std::wstring& name, HWND parent, int x, int y, int w, int min,
                                     int max) {
  HWND edit = Edit(name, parent, x, y, w, ES_NUMBER);
  return {edit, ui::AddWholeNumberArrows(controls_, name, edit, min, max)};
}

HWND PageKit::Group(const std::wstring& name, HWND parent, int x, int y, int w, int h) {
  auto panel = std::make_unique<ui::Panel>();
  ui::Background bg{::GetSysColor(COLOR_BTNFACE)};
  // A group placed inside a Panel takes that panel's background so it blends in; any other parent
  // leaves the button-face colour.
  if (auto* owner = dynamic_cast<ui::Panel*>(ui::Window::FromHandle(parent))) bg = owner->background();
  panel->Create(parent, x, y, w, h, bg, ui::Panel::Frame::Group, Caption(name));
  // Adopt gives the panel's ownership to the control set, which keeps it alive after this call
  // returns.
  return controls_.Adopt(ControlKind::GroupBox, name, std::move(panel)).hwnd;
}

// Returns CB_ERR (-1) when nothing is selected; SetComboIndex with -1 clears the selection.
int ComboIndex(HWND combo) { return static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0)); }
void SetComboIndex(HWND combo, int index) { ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

int NumberValue(HWND edit, int fallback) {
  long long v = 0;
  // Parses as 64-bit first so a value beyond int, such as 3000000000, gives `fallback` instead of
  // wrapping; anything TryParseInt64 rejects gives `fallback` too.
  return TryParseInt64(ui::GetText(edit), v) && v >= INT_MIN && v <= INT_MAX ? static_cast<int>(v) : fallback;
}

void SetNumber(HWND edit, int value) { ui::SetText(edit, std::to_wstring(value)); }

}  // namespace vtl::sysui
