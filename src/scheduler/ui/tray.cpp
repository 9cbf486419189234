/*
 * Keeps one notification-area icon, identified by the owner window and id 1, in step with what the
 * owner asks for. Update records the wanted visibility and state before it adds or removes the
 * icon. added_ tracks whether the shell holds the icon now, so Remove does nothing when it
 * doesn't, and Restore clears it before adding again.
 */
#include "scheduler/ui/tray.h"

#include <shellapi.h>

namespace vtl {

namespace {

NOTIFYICONDATAW IconData(HWND owner) {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = owner;
  nid.uID = 1;
  return nid;
}

}  // namespace

UINT TrayIcon::TaskbarCreatedMessage() {
  // Registered on the first call only; the function-local static returns the same id afterwards.
  static const UINT msg = ::RegisterWindowMessageW(L"TaskbarCreated");
  return msg;
}

void TrayIcon::Init(HWND owner, UINT callbackMessage, HICON enabledIcon, HICON disabledIcon,
                    std::wstring tip) {
  owner_ = owner;
  message_ = callbackMessage;
  icons_[0] = enabledIcon;
  icons_[1] = disabledIcon;
  tip_ = std::move(tip);
}

bool TrayIcon::Add() {
  NOTIFYICONDATAW nid = IconData(owner_);
  nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  nid.uCallbackMessage = message_;
  // Index 0 is the enabled picture, 1 the disabled one, as Init stored them.
  nid.hIcon = icons_[enabled_ ? 0 : 1];
  wcsncpy_s(nid.szTip, tip_.c_str(), _TRUNCATE);
  // A taskbar that announced itself anew may still know the icon: then it is changed.
  if (!::Shell_NotifyIconW(added_ ? NIM_MODIFY : NIM_ADD, &nid) &&
      (added_ || !::Shell_NotifyIconW(NIM_MODIFY, &nid)))
    return false;
  // The notification version is set once, after the first successful add, and its result is not
  // checked.
  if (!added_) {
    nid.uVersion = NOTIFYICON_VERSION_4;
    ::Shell_NotifyIconW(NIM_SETVERSION, &nid);
  }
  added_ = true;
  return true;
}

void TrayIcon::Update(bool visible, bool enabled) {
  wanted_ = visible;
  enabled_ = enabled;
  // Before Init there is no owner: only the wishes are kept, and a later Restore acts on wanted_.
  if (!owner_) return;
  if (visible)
    Add();
  else
    Remove();
}

void TrayIcon::Restore() {
  added_ = false;  // the new taskbar knows no icon of ours
  if (wanted_) Add();
}

void TrayIcon::Remove() {
  if (!added_) return;
  NOTIFYICONDATAW nid = IconData(owner_);
  ::Shell_NotifyIconW(NIM_DELETE, &nid);
  added_ = false;
}

}  // namespace vtl
