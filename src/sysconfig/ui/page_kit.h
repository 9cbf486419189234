#pragma once
#include "frame/ui/layer.h"
// Making the usual controls of the configuration pages: each named after its component
// (its caption comes from the language file when the window's language is applied) and
// in the page font.
#include <windows.h>

#include <initializer_list>
#include <string>

#include "frame/ui/controls.h"

namespace vtl::sysui {

class PageKit {
public:
  explicit PageKit(ui::ControlSet& controls) : controls_(controls) {}
  ui::ControlSet& controls() { return controls_; }

  HWND Label(const std::wstring& name, HWND parent, int x, int y, int w, int h = 18,
             const std::wstring& text = {});
  HWND Check(const std::wstring& name, HWND parent, int x, int y, int w, int h = 22);
  HWND Radio(const std::wstring& name, HWND parent, int x, int y, int w, bool firstOfGroup);
  HWND Edit(const std::wstring& name, HWND parent, int x, int y, int w, DWORD style = 0);
  HWND Combo(const std::wstring& name, HWND parent, int x, int y, int w,
             std::initializer_list<std::wstring> items, bool editable = false);
  // A whole-number edit with up/down arrows (named `name` + "Arrows").
  struct NumberField {
    HWND edit = nullptr, arrows = nullptr;
  };
  NumberField Number(const std::wstring& name, HWND parent, int x, int y, int w, int min, int max);
  // A framed box whose caption comes from the language file.
  HWND Group(const std::wstring& name, HWND parent, int x, int y, int w, int h);

private:
  ui::ControlSet& controls_;
};

// Typed access to the common controls' states.
int ComboIndex(HWND combo);
void SetComboIndex(HWND combo, int index);
int NumberValue(HWND edit, int fallback);
void SetNumber(HWND edit, int value);
// The caption of a language section, or `fallback` when the language has none.
std::wstring Caption(const std::wstring& section, const std::wstring& fallback = {});

}  // namespace vtl::sysui
