#pragma once
#include "frame/ui/layer.h"
// A picture button drawn by us: a picture (and a hover picture), an optional caption
// beside or below it, a hand cursor, and a click sent to the parent as BN_CLICKED.
// Pictures are drawn with a key colour left out, so the parent's background shows; at
// another DPI than 96 they are resized smoothly once, not stretched at every paint.
// A tab stop unless made with `tabStop` false (pictures beside a link that does the same).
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
    bool tabStop = true;
  };
  // Position and size in design units. A picture-only button's caption is not drawn but
  // names it for accessibility tools.
  bool Create(HWND parent, int x, int y, int w, int h, const Style& style,
              const std::wstring& caption = {});
  // Takes ownership of the pictures (either may be null).
  void SetPictures(HBITMAP normal, HBITMAP hover);
  bool HasPicture() const { return static_cast<bool>(normal_); }
  bool hovering() const { return hover_; }
  // The picture as drawn now (resized for the window's DPI).
  HBITMAP ShownPicture() const { return shownNormal_ ? shownNormal_.get() : normal_.get(); }

protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
  void Paint(HDC dc, const RECT& rc) override;
  void Click();
  void SetFont(HFONT font);
  void FitPicturesToDpi();
  Style style_;
  Bitmap normal_, hoverPic_;          // as loaded (96 DPI)
  Bitmap shownNormal_, shownHover_;   // resized for another DPI, with alpha
  Font hoverFont_;
  bool hover_ = false, pressed_ = false, spaceDown_ = false;
};

}  // namespace vtl::ui
