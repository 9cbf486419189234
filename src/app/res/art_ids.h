// Resource numbers of the compiled-in icons. Icons carry numbers, not names: Explorer
// shows a program's first icon group, and named groups would sort ahead of number 1.
#pragma once
#define IDI_APP 1
#define IDI_TRAY_ENABLED 2
#define IDI_TRAY_DISABLED 3
