#pragma once
#include "frame/ui/layer.h"
#include <windows.h>

#include <string>

namespace vtl {
class TLanguage;
}

namespace vtl::ui {

// Sets the captions of a window's labels, check boxes and picture buttons (and their
// hints) from the language file, looking each control up by its component name; every
// control below the window is reached, however deep.
void ApplyLanguage(HWND container, const TLanguage& lang);

// Picture paths stored relative to the build folder ("..\Bin\Data\...") are taken from
// the application folder instead; other paths are left alone.
std::wstring RewriteDesignPath(const std::wstring& path, const std::wstring& appFolder);

}  // namespace vtl::ui
