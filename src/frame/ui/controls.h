#pragma once
#include "frame/ui/layer.h"
// Named child controls. Every control carries its component name (btnNext, lvScanResults)
// so the caption loader finds its language section and tests find the control. Container
// windows of ours route WM_COMMAND and WM_NOTIFY straight to the control's handlers.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/ui/window.h"

namespace vtl::ui {

enum class ControlKind {
  Label,        // caption from the language file when its section exists
  HyperLabel,   // a label that looks and acts like a link
  CheckBox,     // caption like a label
  RadioButton,  // caption set by the window's own code
  Button,
  ImageButton,  // picture button with caption and hint from the language file
  SpeedButton,  // small rounded picture button
  Edit,
  ComboBox,
  ListView,
  TreeView,
  GroupBox,     // container with a frame and a caption
  Panel,        // plain container (pages, notebooks, panels)
  Image,
  Bevel,
  ProgressBar,
  Animation,
  Other,
};

struct Control {
  std::wstring name;
  ControlKind kind = ControlKind::Other;
  HWND hwnd = nullptr;
  int tag = -1;  // a button's glyph (frame/ui/glyphs.h); -1: none
  std::wstring hint;
  std::function<void()> onClick;
  std::function<void()> onChange;                // edits and combo boxes
  std::function<LRESULT(NMHDR*)> onNotify;       // list views and other notifying controls
  std::unique_ptr<Window> object;                // our own window classes

  Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  ~Control();

  bool IsContainer() const {
    return kind == ControlKind::Panel || kind == ControlKind::GroupBox;
  }
};

Control* ControlOf(HWND wnd);
// The controls whose windows lie anywhere below `container`, in no set order. Asked of our
// own books rather than by walking the window tree, which under Wine costs a round trip to
// the window server for every window.
std::vector<Control*> ControlsWithin(HWND container);
// Makes `wnd` the window of `c` (for a control whose window was made again by hand).
void BindWindow(Control& c, HWND wnd);

// Routes a child's WM_COMMAND / WM_NOTIFY / WM_DRAWITEM to its Control. Containers call it
// first; true means handled and `result` holds the answer.
bool RouteChildMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

struct ControlArgs {
  ControlKind kind = ControlKind::Other;
  std::wstring name;  // component name: language section, tests
  HWND parent = nullptr;
  int x = 0, y = 0, w = 0, h = 0;  // design units: scaled to the parent's DPI
  std::wstring text;
  DWORD style = 0;    // added to the kind's own styles
  DWORD exStyle = 0;
};

// Owns the controls of one window (top-level or container) and creates them.
class ControlSet {
public:
  // Creates a native control, for example
  //   controls.Add({.kind = ControlKind::Label, .name = L"labTitle", .parent = page,
  //                 .x = 16, .y = 8, .w = 200, .h = 18, .style = SS_NOPREFIX});
  Control& Add(const ControlArgs& args);
  // Adopts a window of ours (panel, image button…) created by the caller.
  Control& Adopt(ControlKind kind, std::wstring name, std::unique_ptr<Window> object);
  // Names a window that someone else owns (a member of a form, for example).
  Control& Register(ControlKind kind, std::wstring name, HWND wnd);
  void SetFont(HFONT font) const;

private:
  // Code keeps the Control& it made a control with. A lookup by component name is only for
  // where the name is the point: the language texts, and tests driving a window as a user
  // would (they define ControlNames; the program does not).
  friend struct ControlNames;
  // nullptr when no control has the name.
  Control* Find(std::wstring_view name) const;
  // The control's window; a name that no control has is a fault (see frame/checks.h).
  HWND operator[](std::wstring_view name) const;

  std::vector<std::unique_ptr<Control>> controls_;
};

// A push button whose caption comes from the language section of its name, in the dialog
// font, running `onClick`.
Control& AddButton(ControlSet& controls, const std::wstring& name, HWND parent, int x, int y, int w,
                   std::function<void()> onClick, int h = 26);

// Common text helpers for any control.
std::wstring GetText(HWND wnd);
void SetText(HWND wnd, const std::wstring& text);
bool IsChecked(HWND wnd);
void SetChecked(HWND wnd, bool on);
void Show(HWND wnd, bool visible);
inline bool IsShown(HWND wnd) { return wnd && ::IsWindowVisible(wnd); }

}  // namespace vtl::ui
