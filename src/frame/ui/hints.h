#pragma once
#include "frame/ui/layer.h"
// Tooltips of a window, see-through (opacity 200 of 255) like the program's hints.
#include <windows.h>

#include <string>

namespace vtl::ui {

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

}  // namespace vtl::ui
