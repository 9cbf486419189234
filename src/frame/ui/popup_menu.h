#pragma once
#include "frame/ui/layer.h"
// The pop-up menus of pages and lists: made from a list of items, shown, chosen from, gone.
#include <windows.h>

#include <optional>
#include <span>

namespace vtl::ui {

// One line of a pop-up menu: id 0 is a separator; the text is the language message `message`.
struct MenuItem {
  unsigned id = 0;
  const wchar_t* message = nullptr;
};

// Shows the items at `at` (screen coordinates; the mouse when not given) and returns the
// chosen item's id, 0 when the menu was closed without a choice.
unsigned PopupMenu(HWND owner, std::span<const MenuItem> items, std::optional<POINT> at = std::nullopt);
inline unsigned PopupMenu(HWND owner, std::initializer_list<MenuItem> items,
                          std::optional<POINT> at = std::nullopt) {
  return PopupMenu(owner, std::span<const MenuItem>(items.begin(), items.size()), at);
}

}  // namespace vtl::ui
