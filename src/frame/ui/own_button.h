#pragma once
#include "frame/ui/layer.h"
// What every button we draw ourselves shares with a system push button: it is a tab stop,
// shows a focus cue, clicks on Space (pressed on key down, clicked on key up) and on Enter,
// and tells accessibility tools that it is a push button named by the text it shows.
#include <windows.h>

#include <functional>

namespace vtl::ui {

// The window procedure's first stop for these messages: WM_GETDLGCODE, WM_KEYDOWN,
// WM_KEYUP, WM_SETFOCUS, WM_KILLFOCUS, WM_GETOBJECT. True when handled (`result` holds the
// answer). `click` runs the button's action; `spaceDown` tracks a Space press.
bool HandleOwnButtonMessage(HWND wnd, UINT msg, WPARAM wp, LPARAM lp,
                            const std::function<void()>& click, bool& spaceDown, LRESULT& result);
// The focus rectangle, when the button has the focus.
void DrawOwnButtonFocus(HWND wnd, HDC dc, RECT area);
// True for our own buttons (so Enter clicks them).
bool IsOwnButton(HWND wnd);

}  // namespace vtl::ui
