#include "frame/ui/msgbox_layout.h"

namespace vtl::ui {

std::vector<MsgButton> ButtonsOfSet(ButtonSet set) {
  switch (set) {
    case bsOk: return {mbOk};
    case bsYesAllNoAllCancel: return {mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
    case bsYesNoCancel: return {mbYes, mbNo, mbCancel};
    case bsYesNo:
    case bsYesNoNarrow: return {mbYes, mbNo};
    // A set the box does not know still gets a button that ends it.
    default: return {mbOk};
  }
}

int ButtonRowWidth(ButtonSet set) {
  switch (set) {
    case bsYesAllNoAllCancel: return 454;
    case bsYesNoCancel: return 266;
    case bsYesNo: return 172;
    default: return 78;  // bsOk, and bsYesNoNarrow takes the one-button width
  }
}

namespace {

// One paragraph (no line breaks of its own) into lines.
void WrapParagraph(std::wstring_view para, int maxWidth, const std::function<int(std::wstring_view)>& width,
                   std::wstring& out) {
  size_t start = 0;
  while (start < para.size()) {
    const std::wstring_view rest = para.substr(start);
    if (width(rest) <= maxWidth) {
      out += rest;
      return;
    }
    // The longest prefix that fits (at least one character, so the text always advances).
    size_t lo = 1, hi = rest.size();
    while (lo < hi) {
      const size_t mid = (lo + hi + 1) / 2;
      if (width(rest.substr(0, mid)) <= maxWidth) lo = mid;
      else hi = mid - 1;
    }
    size_t take = lo;
    // Back to the last place a line may break, when there is one on this line.
    for (size_t i = lo; i > 0; --i) {
      const wchar_t c = rest[i - 1];
      if (c == L' ' || c == L'\t' || c == L'\\') {
        take = i;
        break;
      }
    }
    out += rest.substr(0, take);
    out += L"\r\n";
    start += take;
  }
}

}  // namespace

std::wstring WrapText(std::wstring_view text, int maxWidth, const std::function<int(std::wstring_view)>& width) {
  std::wstring out;
  out.reserve(text.size() + text.size() / 32);
  size_t start = 0;
  for (;;) {
    size_t end = text.find_first_of(L"\r\n", start);
    WrapParagraph(text.substr(start, end == std::wstring_view::npos ? std::wstring_view::npos : end - start), maxWidth,
                  width, out);
    if (end == std::wstring_view::npos) return out;
    if (text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n') ++end;
    out += L"\r\n";
    start = end + 1;
  }
}

MsgBoxLayout LayoutMessageBox(int labelLeft, int labelTop, int labelWidth, int labelHeight,
                              ButtonSet buttonSet, int buttonHeight, int iconSize) {
  MsgBoxLayout l;
  l.width = labelLeft + labelWidth + 30;
  l.height = labelTop + labelHeight + 60;
  if (l.width < ButtonRowWidth(buttonSet) + 120) l.width = ButtonRowWidth(buttonSet) + 120;

  const int w = l.width;
  int first = 0, step = 94;
  switch (buttonSet) {
    case bsYesAllNoAllCancel: first = (w - 326) / 4; break;
    case bsYesNoCancel: first = (w - 202) / 2; break;
    case bsYesNo:
    case bsYesNoNarrow: first = (w - 140) / 2; break;
    default: first = (w - 78) / 2; break;  // bsOk and the sets shown as it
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
