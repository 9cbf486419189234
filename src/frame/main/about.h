#pragma once
#include "frame/ui/layer.h"
// The about window: the about picture with the product's name, version and copyright.
#include <windows.h>

#include "frame/ui/gdi.h"
#include "frame/ui/window.h"

namespace vtl {

class TfrmAbout : public ui::PaintedWindow {
public:
  bool Create(HWND owner);
  void ShowModal();
  void CloseAbout();

protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void Paint(HDC dc, const RECT& rc) override;

private:
  ui::Bitmap picture_, shown_;  // shown_: resized for the DPI
  ui::Font big_, small_;
  bool done_ = false;
};

}  // namespace vtl
