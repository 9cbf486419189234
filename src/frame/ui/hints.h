#pragma once
#include "frame/ui/layer.h"
// Tooltips of a window, see-through (opacity 200 of 255) like the program's hints.
#include <windows.h>

#include <string>

namespace vtl::ui {

// The tooltip learns of the mouse from the message loops (RelayToHints), not by
// subclassing each control: under Wine a subclassed control asks the window server for
// its subclass data on every message it gets, painting included.
class Hints {
public:
  ~Hints();
  bool Create(HWND owner);
  void Set(HWND control, const std::wstring& text);  // empty text removes the hint
  HWND hwnd() const { return tip_; }

private:
  HWND tip_ = nullptr;
  HWND owner_ = nullptr;
};

// Hands a mouse message of the loop to this thread's tooltips; the one whose control it
// is for shows or hides its hint. DispatchLoopMessage calls it.
void RelayToHints(const MSG& m);

}  // namespace vtl::ui
