#pragma once
#include "frame/ui/layer.h"
// Containers of ours: pages, notebooks, panels and group boxes. A container paints either
// a plain colour or a picture that continues the background of an ancestor window (the
// picture's top-left sits at that window's client origin), and gives its static controls,
// check boxes and radio buttons the same background so they look transparent.
#include <windows.h>

#include <string>
#include <vector>

#include "frame/ui/controls.h"
#include "frame/ui/gdi.h"

namespace vtl::ui {

struct Background {
  COLORREF colour = RGB(255, 255, 255);
  HBITMAP picture = nullptr;  // not owned
  HWND pictureOrigin = nullptr;
};

// Paints bg into dc for the window `wnd` (client coordinates).
void PaintBackground(HWND wnd, HDC dc, const Background& bg);
// Paints, into a child's DC, what its parent shows behind it (controls of ours that draw
// pictures with see-through parts).
void PaintParentBackground(HWND child, HDC dc);
// A brush for WM_CTLCOLOR* of `child` inside `wnd` so the child shows the same background.
HBRUSH BackgroundBrushFor(HWND wnd, HWND child, HDC childDc, const Background& bg, Brush& cache);

class Panel : public Window {
public:
  enum class Frame { None, Group, Line };
  bool Create(HWND parent, int x, int y, int w, int h, const Background& bg,
              Frame frame = Frame::None, const std::wstring& caption = {});
  // A hidden page filling a notebook of w x h pixels.
  bool CreatePage(HWND notebook, int w, int h, const Background& bg);
  void SetBackground(const Background& bg);
  const Background& background() const { return bg_; }

protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
  Background bg_;
  Frame frame_ = Frame::None;
  Brush patternCache_;
  Brush solidCache_;
};

// A page control: one child panel per page, one visible at a time.
class Notebook : public Panel {
public:
  bool Create(HWND parent, int x, int y, int w, int h, const Background& bg);
  // Adds a page (a Panel filling the notebook, adopted by `owner` under the page's name).
  // Its window is made at its first use (PageHandle, SetActivePage): a page nobody has
  // built on yet costs the start nothing.
  void AddPage(ControlSet& owner, const std::wstring& name);
  void SetActivePage(int index);
  int ActivePage() const { return active_; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  HWND PageHandle(int index) const;
  std::function<void(int)> onPageChanged;

private:
  struct Slot {
    ControlSet* owner;
    std::wstring name;
    HWND hwnd = nullptr;
  };
  mutable std::vector<Slot> pages_;
  int active_ = -1;
};

}  // namespace vtl::ui
