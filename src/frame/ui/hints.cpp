/*
 * Keeps a per-thread list of tooltip windows so that the message loop can relay mouse messages to
 * all of them. Create adds each new tooltip to the list, and the destructor removes it before
 * destroying the window.
 */
#include "frame/ui/hints.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

namespace vtl::ui {

namespace {

thread_local std::vector<HWND> tThreadTips;

}  // namespace

Hints::~Hints() {
  if (!tip_) return;
  std::erase(tThreadTips, tip_);
  ::DestroyWindow(tip_);
}

void RelayToHints(const MSG& m) {
  switch (m.message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      // Every tooltip of the thread gets the message, and each one acts on it only when it is for
      // one of its own tools.
      for (HWND tip : tThreadTips) ::SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
      break;
    default: break;
  }
}

bool Hints::Create(HWND owner) {
  owner_ = owner;
  tip_ = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_LAYERED, TOOLTIPS_CLASSW, nullptr,
                           WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, ::GetModuleHandleW(nullptr),
                           nullptr);
  if (!tip_) return false;
  tThreadTips.push_back(tip_);
  ::SetLayeredWindowAttributes(tip_, 0, 200, LWA_ALPHA);
  ::SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, 320);
  return true;
}

void Hints::Set(HWND control, const std::wstring& text) {
  if (!tip_ || !control) return;
  TTTOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = TTF_IDISHWND;
  ti.hwnd = owner_;
  ti.uId = reinterpret_cast<UINT_PTR>(control);
  ::SendMessageW(tip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  if (text.empty()) return;
  ti.lpszText = const_cast<wchar_t*>(text.c_str());
  ::SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

}  // namespace vtl::ui
