#pragma once
// The benchmarks that drive the real main window play a user who confirms every question.
#include <optional>
#include <string>
#include <vector>

#include "frame/ui/prompts.h"

namespace vtl::bench {

class YesPrompts : public ui::UserPrompts {
public:
  int MessageBox(HWND, const std::wstring&, const std::wstring&, int, int) override { return 6; }
  bool InputQuery(HWND, ui::InputQueryArgs&) override { return false; }
  std::optional<std::wstring> PickFolder(HWND, const std::wstring&, const std::wstring&) override {
    return std::nullopt;
  }
  std::vector<std::wstring> PickFiles(HWND, const ui::FileDialogArgs&) override { return {}; }
};

}  // namespace vtl::bench
