#pragma once
#include "frame/ui/layer.h"
// Size and button placement of the flat message box, computed from the measured text.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vtl::ui {

enum MsgButton { mbOk = 1, mbCancel = 2, mbYes = 6, mbNo = 7, mbNoToAll = 9, mbYesToAll = 10 };
// The button sets of the message box. The numbers are the ones the product has always
// used for them; a value outside the list is shown as OK alone.
enum ButtonSet : int { bsOk = 0, bsYesAllNoAllCancel = 2, bsYesNoCancel = 3, bsYesNo = 4, bsYesNoNarrow = 5 };
// The picture beside the text; a value outside the list shows none.
enum MsgIcon : int { iconNone = 0, iconQuestion = 1, iconInformation = 2, iconExclamation = 3, iconStop = 4 };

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

// Buttons of a set, left to right (bsOk: OK; bsYesAllNoAllCancel: Yes, Yes to all, No,
// No to all, Cancel; bsYesNoCancel: Yes, No, Cancel; bsYesNo and bsYesNoNarrow: Yes, No).
std::vector<MsgButton> ButtonsOfSet(ButtonSet set);
int ButtonRowWidth(ButtonSet set);

// The widest a message's text is laid out (design units) before it wraps, as the
// system's own message box keeps long texts to a readable column.
inline constexpr int kMsgMaxTextWidth = 520;

// Breaks `text` into lines no wider than `maxWidth` by `width` (the width of a piece of
// text in the box's font): after a blank or a backslash where a line can break there, in
// the middle of a run that is wider on its own. The text's own line breaks stay; every
// break comes out as CR LF, and no character is lost.
std::wstring WrapText(std::wstring_view text, int maxWidth, const std::function<int(std::wstring_view)>& width);

MsgBoxLayout LayoutMessageBox(int labelLeft, int labelTop, int labelWidth, int labelHeight,
                              ButtonSet buttonSet, int buttonHeight, int iconSize = 32);

}  // namespace vtl::ui
