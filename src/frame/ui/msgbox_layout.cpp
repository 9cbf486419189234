#include "frame/ui/msgbox_layout.h"

namespace vtl::ui {

std::vector<MsgButton> ButtonsOfSet(int set) {
  switch (set) {
    case 0: return {mbOk};
    case 2: return {mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
    case 3: return {mbYes, mbNo, mbCancel};
    case 4:
    case 5: return {mbYes, mbNo};
    // A set the box does not know still gets a button that ends it.
    default: return {mbOk};
  }
}

int ButtonRowWidth(int set) {
  switch (set) {
    case 2: return 454;
    case 3: return 266;
    case 4: return 172;
    default: return 78;  // 0, and 5 takes the one-button width
  }
}

MsgBoxLayout LayoutMessageBox(int labelLeft, int labelTop, int labelWidth, int labelHeight,
                              int buttonSet, int buttonHeight, int iconSize) {
  MsgBoxLayout l;
  l.width = labelLeft + labelWidth + 30;
  l.height = labelTop + labelHeight + 60;
  if (l.width < ButtonRowWidth(buttonSet) + 120) l.width = ButtonRowWidth(buttonSet) + 120;

  const int w = l.width;
  int first = 0, step = 94;
  switch (buttonSet) {
    case 2: first = (w - 326) / 4; break;
    case 3: first = (w - 202) / 2; break;
    case 4:
    case 5: first = (w - 140) / 2; break;
    default: first = (w - 78) / 2; break;  // 0 and the sets shown as it
  }
  int x = first;
  for (MsgButton b : ButtonsOfSet(buttonSet)) {
    l.buttons.push_back({b, x});
    x += step;
  }
  l.buttonTop = l.height - buttonHeight - 12;
  l.iconTop = (l.height - iconSize) / 2;
  return l;
}

}  // namespace vtl::ui
