#pragma once
// Helpers for tests that drive real windows under Xvfb.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "cleanup/modes.h"
#include "cleanup/ui/pages.h"
#include "frame/ui/feature.h"

namespace vtl::test {

// A feature placed first in line that notes the wizard's Next presses, for tests of the
// main window's rules. It keeps them from the features, so no scan starts, except the
// press on the targets page that only leads on to the options page.
class NextRecorder final : public Feature {
public:
  struct Press {
    Page page;
    ModeId mode;
    bool operator==(const Press&) const = default;
  };
  explicit NextRecorder(std::vector<Press>& asked) : asked_(asked) {}
  void Build(FeatureHost&) override {}
  bool Next(Page current, ModeId mode) override {
    asked_.push_back({current, mode});
    return !(current == cleanup_page::Drives && mode != mdBrokenLinks && mode != mdEmptyFolders);
  }

private:
  std::vector<Press>& asked_;
};

// A hand-over of ticked files that holds none, for tests of where a hand-over leads.
struct NoFiles final : FileSelection {
  std::vector<std::wstring> Files() const override { return {}; }
};

// Runs `action` from the message loop of whatever modal window is running, after the
// window has had a chance to appear; used to press a button of a modal dialog.
void WhenIdle(std::function<void()> action, unsigned delayMs = 50);
// Drops actions that have not run yet (a test's end must not leave them to the next).
void CancelWhenIdle();
// Processes pending messages for a short while so windows paint and settle.
void Settle(int rounds = 5);
// The source tree as a Windows path (for the shipped payload).
std::wstring SourcePath(const std::wstring& relative);
// The top-level window of this thread that is visible and enabled, if any.
HWND ActivePopup();

}  // namespace vtl::test
