// Tray scheduler. Its main loop and tray icon arrive with the scheduler program; until
// then it exits at once.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 0; }
