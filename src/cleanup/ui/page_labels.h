#pragma once
#include "frame/ui/layer.h"
// What the disk clean-up's pages share when they make their controls: captions from the
// language file and labels in the page font.
#include <windows.h>

#include <string>

#include "frame/ui/controls.h"

namespace vtl {

// The caption of a language section; `fallback`, or else the section's name, when the
// language file has no such section.
std::wstring PageCaption(const wchar_t* section, const wchar_t* fallback = nullptr);
HWND AddPageLabel(ui::ControlSet& controls, const wchar_t* name, HWND parent, int x, int y, int w, int h,
                  bool bold = false);

}  // namespace vtl
