#pragma once
#include "frame/ui/layer.h"
// The scheduler's icon in the notification area, through the current notification
// interface. The icon is added again when Explorer restarts (its "TaskbarCreated"
// broadcast reaches the owner window, which calls Restore).
#include <windows.h>

#include <string>

namespace vtl {

class TrayIcon {
public:
  ~TrayIcon() { Remove(); }
  // callbackMessage: what the owner window receives for mouse and keyboard events.
  void Init(HWND owner, UINT callbackMessage, HICON enabledIcon, HICON disabledIcon,
            std::wstring tip);
  // Shows or hides the icon with the picture of the enabled state.
  void Update(bool visible, bool enabled);
  // After Explorer restarted: the icon, if it was shown, is added anew.
  void Restore();
  void Remove();
  bool Visible() const { return added_; }
  bool ShowsEnabled() const { return enabled_; }

  // The "TaskbarCreated" message of this session.
  static UINT TaskbarCreatedMessage();

private:
  bool Add();
  HWND owner_ = nullptr;
  UINT message_ = 0;
  HICON icons_[2] = {};
  std::wstring tip_;
  bool added_ = false, wanted_ = false, enabled_ = true;
};

}  // namespace vtl
