/*
 * Walks every control below a window and sets its caption from the language by control kind; also
 * maps design-time picture paths onto the application folder.
 */
#include "frame/ui/apply_language.h"

#include "frame/language.h"
#include "frame/ui/controls.h"
#include "frame/ui/glyphs.h"

namespace vtl::ui {

void ApplyLanguage(HWND container, const TLanguage& lang) {
  for (Control* c : ControlsWithin(container)) {
    switch (c->kind) {
      case ControlKind::ImageButton:
        if (auto text = lang.ButtonCaption(c->name)) {
          SetText(c->hwnd, *text);
          c->hint = *text;
          ::InvalidateRect(c->hwnd, nullptr, TRUE);
        }
        break;
      case ControlKind::Button:
        // Plain buttons get a glyph, not a caption from the language.
        ApplyGlyph(*c);
        break;
      case ControlKind::Label:
      case ControlKind::HyperLabel:
      case ControlKind::CheckBox:
        if (auto text = lang.LabelCaption(c->name)) SetText(c->hwnd, *text);
        break;
      default:
        break;
    }
  }
}

std::wstring RewriteDesignPath(const std::wstring& path, const std::wstring& appFolder) {
  // Any path starting with ".." loses its first seven characters: "..\Bin\Data\a.bmp" becomes
  // appFolder + "Data\a.bmp".
  if (path.size() >= 7 && path.compare(0, 2, L"..") == 0) return appFolder + path.substr(7);
  return path;
}

}  // namespace vtl::ui
