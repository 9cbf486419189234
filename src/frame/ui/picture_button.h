#pragma once
#include "frame/ui/layer.h"
// A picture button drawn by us: a picture (and a hover picture), an optional caption
// beside or below it, a hand cursor, and a click sent to the parent as BN_CLICKED.
// Pictures are drawn with a key colour left out, so the parent's background shows.
#include <windows.h>

#include <string>

#include "frame/ui/gdi.h"
#include "frame/ui/window.h"

namespace vtl::ui {

class PictureButton : public PaintedWindow {
public:
  enum class Layout { PictureOnly, CaptionRight, CaptionBelow };
  struct Style {
    Layout layout = Layout::PictureOnly;
    COLORREF key = RGB(255, 0, 255);  // left out of the pictures; CLR_INVALID: none
    COLORREF textColour = RGB(30, 50, 80);
    COLORREF hoverTextColour = RGB(0, 102, 204);
    HFONT font = nullptr;             // the dialog font when null
    bool underlineOnHover = true;
    COLORREF pressedTextColour = RGB(200, 30, 30);
  };
  bool Create(HWND parent, int x, int y, int w, int h, const Style& style,
              const std::wstring& caption = {});
  // Takes ownership of the pictures (either may be null).
  void SetPictures(HBITMAP normal, HBITMAP hover);
  bool HasPicture() const { return static_cast<bool>(normal_); }
  bool hovering() const { return hover_; }

protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
  void Paint(HDC dc, const RECT& rc) override;
  void Click();
  Style style_;
  Bitmap normal_, hoverPic_;
  Font hoverFont_;
  bool hover_ = false, pressed_ = false;
};

}  // namespace vtl::ui
