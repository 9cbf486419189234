// Shutdown helper started by the scheduled shutdown job. Its behaviour arrives with the
// shutdown manager; until then it exits at once.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 0; }
