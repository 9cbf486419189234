#pragma once
#include "frame/ui/layer.h"
// Size and button placement of the flat message box, computed from the measured text.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vtl::ui {

enum MsgButton { mbOk = 1, mbCancel = 2, mbYes = 6, mbNo = 7, mbNoToAll = 9, mbYesToAll = 10 };
// The button sets of the message box (its `buttons` argument).
enum ButtonSet { bsOk = 0, bsYesAllNoAllCancel = 2, bsYesNoCancel = 3, bsYesNo = 4, bsYesNoNarrow = 5 };
enum MsgIcon { iconNone = 0, iconQuestion = 1, iconInformation = 2, iconExclamation = 3, iconStop = 4 };

struct PlacedButton {
  MsgButton button;
  int left;
};

struct MsgBoxLayout {
  int width = 0, height = 0;
  std::vector<PlacedButton> buttons;  // left to right
  int buttonTop = 0;
  int iconLeft = 16, iconTop = 0;
};

inline constexpr int kMsgButtonWidth = 78;

// Buttons of a set, left to right (set 0: OK; 2: Yes, Yes to all, No, No to all, Cancel;
// 3: Yes, No, Cancel; 4 and 5: Yes, No).
std::vector<MsgButton> ButtonsOfSet(int set);
int ButtonRowWidth(int set);

// The widest a message's text is laid out (design units) before it wraps, as the
// system's own message box keeps long texts to a readable column.
inline constexpr int kMsgMaxTextWidth = 520;

// Breaks `text` into lines no wider than `maxWidth` by `width` (the width of a piece of
// text in the box's font): after a blank or a backslash where a line can break there, in
// the middle of a run that is wider on its own. The text's own line breaks stay; every
// break comes out as CR LF, and no character is lost.
std::wstring WrapText(std::wstring_view text, int maxWidth, const std::function<int(std::wstring_view)>& width);

MsgBoxLayout LayoutMessageBox(int labelLeft, int labelTop, int labelWidth, int labelHeight,
                              int buttonSet, int buttonHeight, int iconSize = 32);

}  // namespace vtl::ui
