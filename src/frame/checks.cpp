/*
 * Reports programming faults to the debugger output. Only under strict checks, which are on unless
 * NDEBUG is defined, does it also write to stderr and abort.
 */
#include "frame/checks.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <cstdlib>

namespace vtl {

namespace {
#ifdef NDEBUG
bool g_strict = false;
#else
bool g_strict = true;
#endif
}  // namespace

bool StrictChecks() { return g_strict; }
void SetStrictChecks(bool on) { g_strict = on; }

void CheckFailed(const wchar_t* what, const wchar_t* detail) {
  wchar_t text[512];
  std::swprintf(text, 512, L"check failed: %ls: %ls\n", what, detail ? detail : L"");
  ::OutputDebugStringW(text);
  // Release builds return here and carry on.
  if (!g_strict) return;
  std::fputws(text, stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace vtl
