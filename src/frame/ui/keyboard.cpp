/*
 * Gives top-level windows dialog keyboard handling. TabStops gathers the visible, enabled tab-stop
 * controls, descends into WS_EX_CONTROLPARENT containers, and orders the stops line by line, then
 * left to right. MoveFocus steps through that order. HandleDialogMessage uses it for Tab, clicks a
 * push button on Enter, and hands other messages to IsDialogMessageW. DispatchLoopMessage relays
 * mouse messages to the tooltips before anything else.
 */
#include "frame/ui/keyboard.h"

#include <algorithm>

#include "frame/ui/hints.h"
#include "frame/ui/own_button.h"

namespace vtl::ui {

namespace {

struct Stop {
  HWND wnd;
  RECT rc;  // screen
};

bool IsRadio(HWND wnd) {
  wchar_t cls[16] = {};
  ::GetClassNameW(wnd, cls, 16);
  if (_wcsicmp(cls, L"Button") != 0) return false;
  const LONG type = ::GetWindowLongW(wnd, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool IsPushButton(HWND wnd) {
  if (IsOwnButton(wnd)) return true;
  wchar_t cls[16] = {};
  ::GetClassNameW(wnd, cls, 16);
  if (_wcsicmp(cls, L"Button") != 0) return false;
  const LONG type = ::GetWindowLongW(wnd, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

void Collect(HWND parent, std::vector<Stop>& out) {
  for (HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(c)) continue;
    const LONG style = ::GetWindowLongW(c, GWL_STYLE);
    // A control with WS_TABSTOP counts as a stop and its children are not searched; only
    // containers without the style are descended into.
    if (style & WS_TABSTOP) {
      if (!::IsWindowEnabled(c)) continue;
      Stop s{c, {}};
      ::GetWindowRect(c, &s.rc);
      out.push_back(s);
    } else if (::GetWindowLongW(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) {
      Collect(c, out);
    }
  }
}

}  // namespace

std::vector<HWND> TabStops(HWND root) {
  std::vector<Stop> stops;
  Collect(root, stops);
  std::stable_sort(stops.begin(), stops.end(),
                   [](const Stop& a, const Stop& b) { return a.rc.top < b.rc.top; });
  // Lines: a control belongs to the line of the first control above it when it starts
  // within that control's upper half (a caption beside a picture, a label beside a box).
  std::vector<int> line(stops.size());
  for (size_t i = 0, first = 0; i < stops.size(); ++i) {
    const RECT& f = stops[first].rc;
    // Example: the line's first control spans top 100 to bottom 120, so half is 10; a control at
    // top 105 joins that line, one at top 110 starts a new one. The max keeps the threshold at
    // least 1 for zero-height controls.
    if (stops[i].rc.top >= f.top + std::max<LONG>(1, (f.bottom - f.top) / 2)) first = i;
    line[i] = static_cast<int>(first);
  }
  std::vector<size_t> order(stops.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (line[a] != line[b]) return line[a] < line[b];
    return stops[a].rc.left < stops[b].rc.left;
  });
  std::vector<HWND> out;
  // Of each parent's radio buttons only the checked one (or the first) is a stop; the
  // arrow keys move within the set.
  std::vector<HWND> radioParents, checkedParents;
  // First pass: collect the parents that hold a checked radio button.
  for (size_t i : order)
    if (IsRadio(stops[i].wnd) && ::SendMessageW(stops[i].wnd, BM_GETCHECK, 0, 0) == BST_CHECKED)
      checkedParents.push_back(::GetParent(stops[i].wnd));
  for (size_t i : order) {
    HWND w = stops[i].wnd;
    if (IsRadio(w)) {
      HWND p = ::GetParent(w);
      const bool anyChecked = std::find(checkedParents.begin(), checkedParents.end(), p) != checkedParents.end();
      // Where the parent has a checked button, only that button is kept; otherwise only the first
      // button met for that parent.
      if (anyChecked ? ::SendMessageW(w, BM_GETCHECK, 0, 0) != BST_CHECKED
                     : std::find(radioParents.begin(), radioParents.end(), p) != radioParents.end())
        continue;
      radioParents.push_back(p);
    }
    out.push_back(w);
  }
  return out;
}

void MoveFocus(HWND root, bool backwards) {
  const std::vector<HWND> stops = TabStops(root);
  if (stops.empty()) return;
  // The stop that holds the focus (the focus may sit inside it: a combo box's edit).
  HWND focus = ::GetFocus();
  auto at = stops.end();
  for (HWND w = focus; w && w != root && at == stops.end(); w = ::GetParent(w))
    at = std::find(stops.begin(), stops.end(), w);
  const auto n = static_cast<long>(stops.size());
  // Without a focused stop, forward goes to the first stop and backward to the last: -1 + 1 = 0,
  // and 0 - 1 wraps to n - 1.
  long i = at == stops.end() ? (backwards ? 0 : -1) : at - stops.begin();
  // The double modulo keeps the index non-negative, since % on a negative long gives a negative
  // result.
  i = ((backwards ? i - 1 : i + 1) % n + n) % n;
  HWND next = stops[static_cast<size_t>(i)];
  // An edit's text is selected on arrival, as in a dialog.
  if (::SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
    ::SendMessageW(next, EM_SETSEL, 0, -1);
  ::SetFocus(next);
}

bool HandleDialogMessage(MSG& m) {
  if (!m.hwnd) return false;
  HWND root = ::GetAncestor(m.hwnd, GA_ROOT);
  if (!root) return false;
  // Only plain Tab and Enter are handled here; with Ctrl or Alt held they go on to
  // IsDialogMessageW.
  if (m.message == WM_KEYDOWN && (m.wParam == VK_TAB || m.wParam == VK_RETURN) &&
      !(::GetKeyState(VK_CONTROL) & 0x8000) && !(::GetKeyState(VK_MENU) & 0x8000)) {
    const auto code = static_cast<UINT>(::SendMessageW(m.hwnd, WM_GETDLGCODE, m.wParam,
                                                       reinterpret_cast<LPARAM>(&m)));
    // The control keeps the key when it asks for all keys or for this message, or asks for tabs
    // and the key is Tab.
    const bool wanted = (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) ||
                        (m.wParam == VK_TAB && (code & DLGC_WANTTAB));
    if (!wanted) {
      if (m.wParam == VK_TAB) {
        MoveFocus(root, (::GetKeyState(VK_SHIFT) & 0x8000) != 0);
        return true;
      }
      // An Enter the control does not take clicks the focused push button if it is enabled;
      // otherwise the message falls through to IsDialogMessageW.
      if (IsPushButton(m.hwnd) && ::IsWindowEnabled(m.hwnd)) {
        ::SendMessageW(m.hwnd, BM_CLICK, 0, 0);
        return true;
      }
    }
  }
  return ::IsDialogMessageW(root, &m) != FALSE;
}

void DispatchLoopMessage(MSG& m) {
  // Tooltips see every mouse message, even the ones the dialog handling consumes.
  RelayToHints(m);
  if (HandleDialogMessage(m)) return;
  ::TranslateMessage(&m);
  ::DispatchMessageW(&m);
}

}  // namespace vtl::ui
