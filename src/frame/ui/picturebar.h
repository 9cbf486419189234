#pragma once
#include "frame/ui/layer.h"
// A progress bar drawn from pictures: the bar picture over the background picture in
// proportion to position and maximum (both 64-bit), with the percentage written on it.
#include <windows.h>

#include "frame/ui/gdi.h"
#include "frame/ui/window.h"

namespace vtl::ui {

class PictureBar : public PaintedWindow {
public:
  bool Create(HWND parent, int x, int y, int w, int h);
  void SetPictures(HBITMAP background, HBITMAP bar);  // takes ownership
  void SetMax(long long max);
  void SetPosition(long long pos);
  long long Max() const { return max_; }
  long long Position() const { return pos_; }
  // The filled width for a given client width: 0 when the maximum is not positive.
  static int FilledWidth(long long pos, long long max, int width);

protected:
  void Paint(HDC dc, const RECT& rc) override;

private:
  Bitmap background_, bar_;
  long long max_ = 100, pos_ = 0;
};

}  // namespace vtl::ui
