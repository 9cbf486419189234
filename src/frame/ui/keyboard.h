#pragma once
#include "frame/ui/layer.h"
// Dialog keys for every window of ours. Tab and Shift+Tab move the focus through the
// visible, enabled tab stops in reading order (line by line from the top, left to right in
// a line; of a set of radio buttons only the chosen one), whatever order the controls were
// made in. Enter clicks a focused push button (ours or the system's); otherwise, like Esc
// and the arrow keys, it goes the system's way (IsDialogMessage): IDOK or IDCANCEL to the
// top-level window.
#include <windows.h>

#include <vector>

namespace vtl::ui {

// The tab stops under root, in the order Tab visits them.
std::vector<HWND> TabStops(HWND root);
// Moves the focus to the next (or previous) tab stop after the focused one, wrapping.
void MoveFocus(HWND root, bool backwards);
// True when m was a dialog key of a window of ours and has been handled.
bool HandleDialogMessage(MSG& m);
// Handles or dispatches one message of a message loop.
void DispatchLoopMessage(MSG& m);

}  // namespace vtl::ui
