#include "frame/ui/popup_menu.h"

#include "frame/language.h"

namespace vtl::ui {

unsigned PopupMenu(HWND owner, std::span<const MenuItem> items, std::optional<POINT> at) {
  HMENU menu = ::CreatePopupMenu();
  if (!menu) return 0;
  for (const MenuItem& item : items) {
    if (item.id == 0)
      ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    else
      ::AppendMenuW(menu, MF_STRING, item.id, Language().GetMessage(item.message).c_str());
  }
  POINT pt{};
  if (at) pt = *at;
  else ::GetCursorPos(&pt);
  // Without being the foreground window the menu would not close when clicked away.
  ::SetForegroundWindow(owner);
  const UINT id = ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, 0, owner, nullptr);
  ::DestroyMenu(menu);
  return id;
}

}  // namespace vtl::ui
