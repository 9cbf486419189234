/*
 * Keeps one process-wide map from each native window to the Control that stands for it, and
 * creates, adopts or names those Controls through ControlSet, which owns them. Add, Adopt,
 * Register and BindWindow enter a Control in the map whenever it has a window, and the Control's
 * destructor takes its entry out again. ControlOf, ControlsWithin and RouteChildMessage answer
 * from that map, so a container can turn a child's command or notification into a call to the
 * matching handler. The text and state helpers at the end work on any window handle and accept a
 * null one.
 */
#include "frame/ui/controls.h"

#include <commctrl.h>

#include <mutex>
#include <unordered_map>

#include "frame/checks.h"
#include "frame/language.h"
#include "frame/strings.h"
#include "frame/ui/dpi.h"
#include "frame/ui/gdi.h"

namespace vtl::ui {

namespace {

// Which Control each window is. Kept in the process rather than as a window property:
// every property read is a round trip to the window server under Wine, and routing asks
// for every command and notification, the text and hint passes for every window.
struct Registry {
  // Every read and every write of `of` takes this lock first.
  std::mutex lock;
  // Holds one entry per window: attaching a second Control to the same window replaces the first
  // one's entry.
  std::unordered_map<HWND, Control*> of;
};

// As a function-local static, the registry is built on first use, so it exists before any Control
// is attached or destroyed.
Registry& Controls() {
  static Registry r;
  return r;
}

void Attach(HWND wnd, Control* c) {
  Registry& r = Controls();
  std::lock_guard hold(r.lock);
  r.of[wnd] = c;
}

// Erases the entry only while it still points at this Control. If another Control has since been
// attached to the same window, that Control keeps its entry.
void Detach(const Control* c) {
  if (!c->hwnd) return;
  Registry& r = Controls();
  std::lock_guard hold(r.lock);
  if (auto it = r.of.find(c->hwnd); it != r.of.end() && it->second == c) r.of.erase(it);
}

struct NativeClass {
  const wchar_t* cls;
  DWORD style;
};

// Gives the native class and the kind's own styles, which Add combines with the common child
// styles and the caller's. Kinds not listed here, such as Panel, GroupBox, HyperLabel or Other,
// fall back to a plain STATIC window with no extra style.
NativeClass NativeFor(ControlKind kind) {
  switch (kind) {
    // SS_NOTIFY: a label answers mouse hit tests itself, so pressing on it never drags
    // a window that is dragged by its background.
    case ControlKind::Label: return {L"STATIC", SS_LEFT | SS_NOPREFIX | SS_NOTIFY};
    case ControlKind::CheckBox: return {L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP | BS_MULTILINE};
    case ControlKind::RadioButton: return {L"BUTTON", BS_AUTORADIOBUTTON | WS_TABSTOP};
    case ControlKind::Button: return {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP};
    case ControlKind::Edit: return {L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER};
    case ControlKind::ComboBox: return {L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP};
    case ControlKind::ListView:
      return {WC_LISTVIEWW, LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP | WS_BORDER};
    case ControlKind::TreeView: return {WC_TREEVIEWW, WS_TABSTOP};
    case ControlKind::ProgressBar: return {PROGRESS_CLASSW, 0};
    case ControlKind::Animation: return {ANIMATE_CLASSW, ACS_TRANSPARENT | ACS_CENTER};
    case ControlKind::Image: return {L"STATIC", SS_BITMAP};
    case ControlKind::Bevel: return {L"STATIC", SS_ETCHEDFRAME};
    default: return {L"STATIC", 0};
  }
}

}  // namespace

Control::~Control() { Detach(this); }

Control* ControlOf(HWND wnd) {
  if (!wnd) return nullptr;
  Registry& r = Controls();
  std::lock_guard hold(r.lock);
  const auto it = r.of.find(wnd);
  return it == r.of.end() ? nullptr : it->second;
}

// Climbs each registered window's chain of parents rather than walking down from `container`, so
// the cost grows with the number of registered controls. `container` itself is never listed,
// because the climb starts at each window's parent.
std::vector<Control*> ControlsWithin(HWND container) {
  std::vector<Control*> out;
  if (!container) return out;
  Registry& r = Controls();
  std::lock_guard hold(r.lock);
  for (const auto& [wnd, c] : r.of)
    for (HWND up = ::GetAncestor(wnd, GA_PARENT); up; up = ::GetAncestor(up, GA_PARENT))
      if (up == container) {
        out.push_back(c);
        break;
      }
  return out;
}

// Detaching under the old window comes first. Passing a null `wnd` leaves `c` with no window and
// no entry in the map.
void BindWindow(Control& c, HWND wnd) {
  Detach(&c);
  c.hwnd = wnd;
  if (wnd) Attach(wnd, &c);
}

bool RouteChildMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  // A nonzero lParam marks a notice from a control. Menu and accelerator commands carry none and
  // are left to the container.
  if (msg == WM_COMMAND && lp != 0) {
    Control* c = ControlOf(reinterpret_cast<HWND>(lp));
    if (!c) return false;
    // Only BN_CLICKED, EN_CHANGE and CBN_SELCHANGE are routed. Any other code, or a control with
    // no handler for it, returns false so the container handles the message itself.
    const UINT code = HIWORD(wp);
    if (code == BN_CLICKED && c->onClick) {
      c->onClick();
      result = 0;
      return true;
    }
    if ((code == EN_CHANGE || code == CBN_SELCHANGE) && c->onChange) {
      c->onChange();
      result = 0;
      return true;
    }
    return false;
  }
  if (msg == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    Control* c = ControlOf(hdr->hwndFrom);
    if (c && c->onNotify) {
      result = c->onNotify(hdr);
      return true;
    }
    return false;
  }
  return false;
}

Control& ControlSet::Add(const ControlArgs& args) {
  auto c = std::make_unique<Control>();
  c->name = args.name;
  c->kind = args.kind;
  const NativeClass nc = NativeFor(args.kind);
  // Position and size are in design units and are scaled to the parent's DPI.
  const int dpi = DpiOf(args.parent);
  c->hwnd = ::CreateWindowExW(args.exStyle, nc.cls, args.text.c_str(),
                              WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | nc.style | args.style,
                              Scale(args.x, dpi), Scale(args.y, dpi), Scale(args.w, dpi),
                              Scale(args.h, dpi), args.parent, nullptr,
                              ::GetModuleHandleW(nullptr), nullptr);
  // If CreateWindowExW fails, the Control is still kept and returned, with a null hwnd and no
  // entry in the map.
  if (c->hwnd) Attach(c->hwnd, c.get());
  controls_.push_back(std::move(c));
  return *controls_.back();
}

Control& ControlSet::Adopt(ControlKind kind, std::wstring name, std::unique_ptr<Window> object) {
  auto c = std::make_unique<Control>();
  c->name = std::move(name);
  c->kind = kind;
  c->hwnd = object ? object->hwnd() : nullptr;
  c->object = std::move(object);
  if (c->hwnd) Attach(c->hwnd, c.get());
  controls_.push_back(std::move(c));
  return *controls_.back();
}

Control& ControlSet::Register(ControlKind kind, std::wstring name, HWND wnd) {
  auto c = std::make_unique<Control>();
  c->name = std::move(name);
  c->kind = kind;
  c->hwnd = wnd;
  if (wnd) Attach(wnd, c.get());
  controls_.push_back(std::move(c));
  return *controls_.back();
}

// Uses a case-insensitive linear search. When two controls share a name, the first one added wins.
Control* ControlSet::Find(std::wstring_view name) const {
  for (const auto& c : controls_)
    if (EqualsNoCase(c->name, name)) return c.get();
  return nullptr;
}

HWND ControlSet::operator[](std::wstring_view name) const {
  Control* c = Find(name);
  // An unknown name is reported through CheckFailed. If that returns, the caller gets a null
  // window.
  if (!c) CheckFailed(L"no control of that name", std::wstring(name).c_str());
  return c ? c->hwnd : nullptr;
}

void ControlSet::SetFont(HFONT font) const {
  for (const auto& c : controls_)
    if (c->hwnd) ::SendMessageW(c->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

Control& AddButton(ControlSet& controls, const std::wstring& name, HWND parent, int x, int y, int w,
                   std::function<void()> onClick, int h) {
  const TLanguage& lang = Language();
  // The caption is the language section's Caption when that section exists; otherwise it is the
  // component name itself.
  auto& b = controls.Add({.kind = ControlKind::Button, .name = name, .parent = parent, .x = x,
                          .y = y, .w = w, .h = h,
                          .text = lang.HasSection(name) ? lang.GetText(name, L"Caption") : name});
  ::SendMessageW(b.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), FALSE);
  b.onClick = std::move(onClick);
  return b;
}

std::wstring GetText(HWND wnd) {
  if (!wnd) return {};
  const int n = ::GetWindowTextLengthW(wnd);
  // Allocates one extra character for the terminator. The string is then cut to the count that
  // GetWindowTextW actually copied, which can be shorter than the length reported first.
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  s.resize(static_cast<size_t>(::GetWindowTextW(wnd, s.data(), n + 1)));
  return s;
}

void SetText(HWND wnd, const std::wstring& text) {
  if (!wnd) return;
  // Telling a window the text it already shows only repaints it (a button asks the window
  // server about ten times for that under Wine, and the language pass does it to every
  // control). An edit box is always told: its owner may count on the change notice.
  wchar_t cls[16] = {};
  ::GetClassNameW(wnd, cls, 16);
  // The class name is read into 16 characters and compared case-insensitively, so "EDIT" and
  // "Edit" both count as an edit box.
  if (_wcsicmp(cls, L"Edit") != 0 && GetText(wnd) == text) return;
  ::SetWindowTextW(wnd, text.c_str());
}

bool IsChecked(HWND wnd) { return wnd && ::SendMessageW(wnd, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void SetChecked(HWND wnd, bool on) {
  if (wnd) ::SendMessageW(wnd, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}
void Show(HWND wnd, bool visible) {
  if (wnd) ::ShowWindow(wnd, visible ? SW_SHOW : SW_HIDE);
}

}  // namespace vtl::ui
