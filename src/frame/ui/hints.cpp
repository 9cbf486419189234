#include "frame/ui/hints.h"

#include <commctrl.h>

namespace vtl::ui {

Hints::~Hints() {
  if (tip_) ::DestroyWindow(tip_);
}

bool Hints::Create(HWND owner) {
  owner_ = owner;
  tip_ = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_LAYERED, TOOLTIPS_CLASSW, nullptr,
                           WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, ::GetModuleHandleW(nullptr),
                           nullptr);
  if (!tip_) return false;
  ::SetLayeredWindowAttributes(tip_, 0, 200, LWA_ALPHA);
  ::SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, 320);
  return true;
}

void Hints::Set(HWND control, const std::wstring& text) {
  if (!tip_ || !control) return;
  TTTOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = owner_;
  ti.uId = reinterpret_cast<UINT_PTR>(control);
  ::SendMessageW(tip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  if (text.empty()) return;
  ti.lpszText = const_cast<wchar_t*>(text.c_str());
  ::SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

}  // namespace vtl::ui
