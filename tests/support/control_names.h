#pragma once
// Tests drive windows as a user would, finding controls by the names the language file
// knows them by. The program itself keeps the controls it made; only tests look them up.
#include <windows.h>

#include <string_view>
#include <type_traits>

#include "frame/strings.h"
#include "frame/ui/controls.h"

namespace vtl::ui {

struct ControlNames {
  static Control* Find(const ControlSet& set, std::wstring_view name) { return set.Find(name); }
  static HWND Get(const ControlSet& set, std::wstring_view name) { return set[name]; }
};

namespace detail {
inline Control* SearchBelow(HWND root, std::wstring_view name) {
  for (HWND child = ::GetWindow(root, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (Control* c = ControlOf(child); c && EqualsNoCase(c->name, name)) return c;
    if (Control* c = SearchBelow(child, name)) return c;
  }
  return nullptr;
}
}  // namespace detail

// Depth-first search below root (root itself excluded) by component name, ignoring case.
inline Control* FindControlObject(HWND root, std::wstring_view name) { return detail::SearchBelow(root, name); }
inline HWND FindControl(HWND root, std::wstring_view name) {
  Control* c = detail::SearchBelow(root, name);
  return c ? c->hwnd : nullptr;
}

}  // namespace vtl::ui

namespace vtl::test {

// A control of a set, a form or the main window by name: nullptr when none has it.
inline ui::Control* FindNamed(const ui::ControlSet& set, std::wstring_view name) {
  return ui::ControlNames::Find(set, name);
}
template <class W>
  requires(!std::is_base_of_v<ui::ControlSet, std::remove_cv_t<W>>)
ui::Control* FindNamed(W& window, std::wstring_view name) {
  return ui::ControlNames::Find(window.controls(), name);
}
// Its window; a name no control has is a fault (frame/checks.h).
inline HWND Named(const ui::ControlSet& set, std::wstring_view name) { return ui::ControlNames::Get(set, name); }
template <class W>
  requires(!std::is_base_of_v<ui::ControlSet, std::remove_cv_t<W>>)
HWND Named(W& window, std::wstring_view name) {
  return ui::ControlNames::Get(window.controls(), name);
}

}  // namespace vtl::test
