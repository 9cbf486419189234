#include "frame/ui/apply_language.h"

#include "frame/language.h"
#include "frame/ui/controls.h"
#include "frame/ui/glyphs.h"

namespace vtl::ui {

void ApplyLanguage(HWND container, const TLanguage& lang) {
  for (HWND child = ::GetWindow(::GetWindow(container, GW_CHILD), GW_HWNDLAST); child;
       child = ::GetWindow(child, GW_HWNDPREV)) {
    Control* c = ControlOf(child);
    if (c) {
      switch (c->kind) {
        case ControlKind::ImageButton:
        case ControlKind::SpeedButton:
          if (c->kind == ControlKind::ImageButton) {
            if (auto text = lang.ButtonCaption(c->name)) {
              SetText(child, *text);
              c->hint = *text;
              ::InvalidateRect(child, nullptr, TRUE);
            }
          }
          continue;
        case ControlKind::Button:
          ApplyGlyph(*c);
          continue;
        case ControlKind::Label:
        case ControlKind::HyperLabel:
        case ControlKind::CheckBox:
          if (auto text = lang.LabelCaption(c->name)) SetText(child, *text);
          continue;
        default:
          break;
      }
    }
    if (::GetWindow(child, GW_CHILD)) ApplyLanguage(child, lang);
  }
}

std::wstring RewriteDesignPath(const std::wstring& path, const std::wstring& appFolder) {
  if (path.size() >= 7 && path.compare(0, 2, L"..") == 0) return appFolder + path.substr(7);
  return path;
}

}  // namespace vtl::ui
