/*
 * Builds decimal spin fields from an edit plus an up-down control with no buddy, converts their
 * text to and from a clamped double using the user's decimal separator, and attaches whole-number
 * arrows to edits that already exist. MakeDecimalSpin fills a DecimalSpin, whose Value and
 * SetValue read and write the edit's text. The arrows' UDN_DELTAPOS handler reads the value, adds
 * or subtracts step and writes the result back, so the edit's text is the only state the field
 * keeps.
 */
#include "frame/ui/spin.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "frame/ui/dpi.h"
#include "frame/ui/gdi.h"

namespace vtl::ui {

namespace {
// Only the first character of the user's separator is used; the buffer starts as "." and an empty
// result also falls back to '.'.
wchar_t DecimalSeparator() {
  wchar_t sep[4] = L".";
  ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, sep, 4);
  return sep[0] ? sep[0] : L'.';
}
}  // namespace

std::wstring FormatDecimal(double v) {
  wchar_t buf[64];
  // Rounds to two decimals: 3.14159 gives "3.14", which becomes "3,14" where the user's separator
  // is a comma.
  swprintf(buf, 64, L"%.2f", v);
  std::wstring s = buf;
  const wchar_t sep = DecimalSeparator();
  for (auto& c : s)
    if (c == L'.') c = sep;
  return s;
}

double DecimalSpin::Value() const {
  std::wstring text = GetText(edit);
  const wchar_t sep = DecimalSeparator();
  // Both the user's separator and a comma are turned into '.', so "2,5" reads as 2.5 whichever
  // separator the user has.
  for (auto& c : text)
    if (c == sep || c == L',') c = L'.';
  wchar_t* end = nullptr;
  const double v = std::wcstod(text.c_str(), &end);
  // Text with no leading number, such as "" or "abc", yields min, and so do infinities and NaN;
  // they are not clamped.
  if (end == text.c_str() || !std::isfinite(v)) return min;
  // Otherwise the value is clamped, which needs min <= max: on a 0..100 field "150" reads as 100.
  return std::clamp(v, min, max);
}

// The value is clamped before it is formatted, so SetValue(-3) on a 0..100 field shows "0.00" in
// the user's format.
void DecimalSpin::SetValue(double v) const { SetText(edit, FormatDecimal(std::clamp(v, min, max))); }

DecimalSpin MakeDecimalSpin(ControlSet& controls, const std::wstring& name, HWND parent, int x,
                            int y, int w, double min, double max, double value, double step) {
  DecimalSpin spin;
  spin.min = min;
  spin.max = max;
  spin.step = step;
  // The edit is 18 narrower to leave room for the arrows at x + w - 18, and its WS_BORDER is
  // removed next so only the client edge frames it.
  auto& edit = controls.Add({.kind = ControlKind::Edit, .name = name, .parent = parent, .x = x,
                             .y = y, .w = w - 18, .h = 22, .style = ES_RIGHT,
                             .exStyle = WS_EX_CLIENTEDGE});
  ::SetWindowLongW(edit.hwnd, GWL_STYLE, ::GetWindowLongW(edit.hwnd, GWL_STYLE) & ~WS_BORDER);
  ::SendMessageW(edit.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), FALSE);
  // The entry is added first so the set holds it under its name; its window is then replaced by a
  // real up-down control through BindWindow.
  auto& arrows = controls.Add({.kind = ControlKind::Other, .name = name + L"Arrows",
                               .parent = parent, .x = x + w - 18, .y = y, .w = 18, .h = 22});
  // The arrows are a plain up-down control without a buddy: the text is ours to format.
  ::DestroyWindow(arrows.hwnd);
  BindWindow(arrows, ::CreateWindowExW(0, UPDOWN_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, x + w - 18,
                                       y, 18, 22, parent, nullptr, ::GetModuleHandleW(nullptr), nullptr));
  PlaceWindow(arrows.hwnd, x + w - 18, y, 18, 22);  // made raw, so in pixels until placed
  ::SendMessageW(arrows.hwnd, UDM_SETRANGE32, 0, 1);
  spin.edit = edit.hwnd;
  spin.arrows = arrows.hwnd;
  spin.SetValue(value);
  // The lambda keeps its own copy because `spin` is a local returned by value; the copy holds the
  // handles, range and step, and the value is read back from the edit on every press.
  const DecimalSpin copy = spin;
  arrows.onNotify = [copy](NMHDR* hdr) -> LRESULT {
    if (hdr->code == UDN_DELTAPOS) {
      const auto* nm = reinterpret_cast<NMUPDOWN*>(hdr);
      // A positive iDelta adds step and any other subtracts it: 2.50 with step 1.0 becomes "3.50",
      // and at max the value stays at max because SetValue clamps.
      copy.SetValue(copy.Value() + (nm->iDelta > 0 ? copy.step : -copy.step));
      return 1;  // the control keeps no position of its own
    }
    return 0;
  };
  return spin;
}

HWND AddWholeNumberArrows(ControlSet& controls, const std::wstring& editName, HWND edit, int min,
                          int max) {
  // Made at zero size because UDM_SETBUDDY with UDS_ALIGNRIGHT sizes the arrows and places them at
  // the buddy's right edge; UDS_SETBUDDYINT writes the position into the edit as an integer,
  // without group separators because of UDS_NOTHOUSANDS.
  HWND arrows = ::CreateWindowExW(0, UPDOWN_CLASSW, L"",
                                  WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS |
                                      UDS_NOTHOUSANDS,
                                  0, 0, 0, 0, ::GetParent(edit), nullptr, ::GetModuleHandleW(nullptr), nullptr);
  ::SendMessageW(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
  ::SendMessageW(arrows, UDM_SETRANGE32, static_cast<WPARAM>(min), static_cast<LPARAM>(max));
  controls.Register(ControlKind::Other, editName + L"Arrows", arrows);
  return arrows;
}

}  // namespace vtl::ui
