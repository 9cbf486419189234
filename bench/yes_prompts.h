#pragma once
// The benchmarks that drive the real main window play a user who confirms every question.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/features.h"
#include "frame/main/mainform.h"
#include "frame/ui/prompts.h"

namespace vtl::bench {

class YesPrompts : public ui::UserPrompts {
public:
  int MessageBox(HWND, const std::wstring&, const std::wstring&, ui::ButtonSet, ui::MsgIcon) override { return 6; }
  bool InputQuery(HWND, ui::InputQueryArgs&) override { return false; }
  std::optional<std::wstring> PickFolder(HWND, const std::wstring&, const std::wstring&) override {
    return std::nullopt;
  }
  std::vector<std::wstring> PickFiles(HWND, const ui::FileDialogArgs&) override { return {}; }
};

// Makes the main window with every feature, yes answering its questions. False, after
// saying so, when it cannot be made.
inline bool OpenMainWindow(TfrmMain& main, YesPrompts& yes) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&icc);
  ui::SetPrompts(&yes);
  AddFeatures(main);
  if (!main.Create()) {
    std::puts("the main window could not be made");
    return false;
  }
  main.CreateSharedDialogs();
  return true;
}

}  // namespace vtl::bench
