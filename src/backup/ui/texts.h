#pragma once
#include "frame/ui/layer.h"
// Language texts the split and report windows share.
#include <windows.h>

#include <string>

#include "frame/language.h"

namespace vtl::backup_ui {

// The "Messages" text of `key` with its "%s" replaced by `arg`.
inline std::wstring Message(const wchar_t* key, const std::wstring& arg = {}) {
  std::wstring text = Language().GetMessage(key);
  const size_t at = text.find(L"%s");
  if (at != std::wstring::npos) text.replace(at, 2, arg);
  return text;
}

// The title of the program's message boxes.
inline std::wstring Title() { return Language().GetText(L"Application", L"Caption"); }

inline void UseFont(HWND wnd, HFONT font) { ::SendMessageW(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE); }

}  // namespace vtl::backup_ui
