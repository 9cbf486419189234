/*
 * Helps tests that drive real windows: a queue of deferred actions run from thread timers inside
 * whatever modal loop is running, a message pump that lets windows settle, the source tree as a
 * Windows path, and a search for this thread's visible, enabled window.
 */
#include "support/ui_helpers.h"

#include <deque>

#include "frame/strings.h"
#include "frame/ui/window.h"

namespace vtl::test {

namespace {
std::deque<std::function<void()>> g_pending;

// Each one-shot timer runs the oldest queued action, not necessarily the one it was set for. If
// the queue has been cleared, it does nothing.
void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  if (g_pending.empty()) return;
  auto action = std::move(g_pending.front());
  g_pending.pop_front();
  action();
}
}  // namespace

void WhenIdle(std::function<void()> action, unsigned delayMs) {
  g_pending.push_back(std::move(action));
  ::SetTimer(nullptr, 0, delayMs, &OnTimer);
}

void CancelWhenIdle() { g_pending.clear(); }

void Settle(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    ui::ProcessMessages();
    ::Sleep(10);
  }
}

std::wstring SourcePath(const std::wstring& relative) {
  std::wstring root = L"Z:" + Utf8ToWide(VTL_SOURCE_DIR);
  for (auto& c : root)
    if (c == L'/') c = L'\\';
  return root + L"\\" + relative;
}

HWND ActivePopup() {
  struct Found { HWND wnd = nullptr; } found;
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND wnd, LPARAM lp) -> BOOL {
        if (::IsWindowVisible(wnd) && ::IsWindowEnabled(wnd)) {
          reinterpret_cast<Found*>(lp)->wnd = wnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found.wnd;
}

}  // namespace vtl::test
