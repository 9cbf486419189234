#pragma once
#include "frame/ui/layer.h"
// Language texts the split and report windows share.
#include <windows.h>

#include <string>

#include "frame/language.h"
#include "frame/strings.h"
#include "frame/ui/prompts.h"

namespace vtl::backup_ui {

// The "Messages" text of `key` with its "%s" replaced by `arg`.
inline std::wstring Message(const wchar_t* key, const std::wstring& arg = {}) {
  return FormatText(Language().GetMessage(key), {arg});
}

// The title of the program's message boxes.
inline std::wstring Title() { return ui::AppTitle(); }

}  // namespace vtl::backup_ui
