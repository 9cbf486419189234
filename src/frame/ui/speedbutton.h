#pragma once
#include "frame/ui/layer.h"
// The small rounded picture buttons: a strip of one to four pictures chosen by the
// button's state, hover tracked by one shared 100 ms timer, group behaviour like radio
// buttons when a group index is set.
#include <windows.h>

#include <string>

#include "frame/ui/gdi.h"
#include "frame/ui/window.h"

namespace vtl::ui {

enum class SpeedState { Up, Disabled, Down, Exclusive };

struct GlyphChoice {
  int index = 0;        // picture of the strip, 0-based
  bool greyed = false;  // drawn embossed (a one-picture strip when disabled)
};
GlyphChoice ChooseGlyph(int numGlyphs, SpeedState state, bool mouseOver);

class TRoundedFlatSpeedButton : public PaintedWindow {
public:
  static constexpr COLORREF kColorFocused = 14805739;
  static constexpr COLORREF kColorDown = 12965593;
  static constexpr COLORREF kColorBorder = 8623776;

  ~TRoundedFlatSpeedButton() override;
  bool Create(HWND parent, int x, int y, int w = 25, int h = 25, const std::wstring& caption = {});
  // Takes ownership of the strip; the transparent colour is its bottom-left pixel.
  void SetGlyph(HBITMAP strip, int numGlyphs);
  void SetEnabled(bool enabled);
  void SetGroupIndex(int group, bool allowAllUp = false) { group_ = group; allowAllUp_ = allowAllUp; }
  bool Down() const { return down_; }
  void SetDown(bool down);
  bool MouseOver() const { return over_; }
  SpeedState State() const;
  GlyphChoice CurrentGlyph() const { return ChooseGlyph(numGlyphs_, State(), over_); }
  // Checked by the shared timer: drops the hover state once the mouse has left.
  void CheckMouseStillOver();

protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
  void Paint(HDC dc, const RECT& rc) override;
  void Click();
  void ReleaseOthersOfGroup();
  void FitGlyphToDpi();

  Bitmap strip_;
  Bitmap shownStrip_;  // resized for another DPI than 96, with alpha
  int numGlyphs_ = 1;
  int group_ = 0;
  bool allowAllUp_ = false;
  bool enabled_ = true, down_ = false, pressed_ = false, over_ = false, spaceDown_ = false;
};

}  // namespace vtl::ui
