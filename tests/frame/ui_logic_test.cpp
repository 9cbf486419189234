/*
 * Table-driven tests of UI logic that needs no windows. ClassifyMaskPixel and KeptRuns turn a
 * pixel mask into horizontal runs; LayoutMessageBox, ButtonsOfSet and WrapText size and place a
 * message box; ChooseGlyph picks an image from a button strip. Each test feeds inputs and compares
 * exact numbers.
 */
#include <gtest/gtest.h>

#include "frame/ui/mask.h"
#include "frame/ui/msgbox_layout.h"

using namespace vtl::ui;

// The grey cases mark a boundary: (148,148,148) is White, while (147,147,147) is Black.
TEST(Mask, PixelClasses) {
  struct Case { uint8_t r, g, b; MaskClass c; };
  const Case cases[] = {
      {255, 255, 255, MaskClass::White}, {148, 148, 148, MaskClass::White},
      {255, 0, 0, MaskClass::Red},       {148, 100, 200, MaskClass::Red},
      {147, 147, 147, MaskClass::Black}, {0, 0, 0, MaskClass::Black},
      {0, 0, 255, MaskClass::Blue},      {108, 108, 148, MaskClass::Blue},
      {0, 255, 0, MaskClass::Green},     {109, 255, 0, MaskClass::Black},
      {255, 201, 0, MaskClass::Black},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClassifyMaskPixel(c.r, c.g, c.b), c.c) << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

TEST(Mask, RunsKeepWhiteAndRedAndStopAtTheWindowWidth) {
  // Pixels are 0xRRGGBB values.
  const uint32_t W = 0xFFFFFF, R = 0xFF0000, K = 0x000000, B = 0x0000FF;
  const std::vector<uint32_t> px = {
      K, W, W, R, B, W,  // row 0: [1,4) and [5,6)
      W, W, W, W, W, W,  // row 1: cut at the window width 4
  };
  // Arguments are mask width 6, height 2 and window width 4. Runs are half-open [x0, x1). Row 0
  // keeps W W R at [1,4); blue at 4 ends the run; the run at 5 lies past the window. Row 1 is cut
  // to [0,4).
  auto runs = KeptRuns(px, 6, 2, 4);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].y, 0); EXPECT_EQ(runs[0].x0, 1); EXPECT_EQ(runs[0].x1, 4);
  EXPECT_EQ(runs[1].y, 1); EXPECT_EQ(runs[1].x0, 0); EXPECT_EQ(runs[1].x1, 4);

  // A window wider than the mask does not extend runs past x = 6, so row 0 gives two runs and row
  // 1 one.
  auto wide = KeptRuns(px, 6, 2, 10);  // beyond the mask everything is cut
  ASSERT_EQ(wide.size(), 3u);
  EXPECT_EQ(wide[1].x0, 5); EXPECT_EQ(wide[1].x1, 6);
  EXPECT_EQ(wide[2].x1, 6);
}

TEST(MessageBoxLayout, OneLineYesNoIsAtLeast292WideAndCentred) {
  // Expected here: width 292, button lefts 76 and 170 (94 apart), height 93, button top 56, icon
  // top 30.
  MsgBoxLayout l = LayoutMessageBox(64, 20, 100, 13, bsYesNo, 25);
  EXPECT_EQ(l.width, 292);
  ASSERT_EQ(l.buttons.size(), 2u);
  EXPECT_EQ(l.buttons[0].button, mbYes);
  EXPECT_EQ(l.buttons[0].left, (292 - 140) / 2);
  EXPECT_EQ(l.buttons[1].button, mbNo);
  EXPECT_EQ(l.buttons[1].left, (292 - 140) / 2 + 94);
  EXPECT_EQ(l.height, 20 + 13 + 60);
  EXPECT_EQ(l.buttonTop, l.height - 25 - 12);
  EXPECT_EQ(l.iconLeft, 16);
  EXPECT_EQ(l.iconTop, (l.height - 32) / 2);
}

TEST(MessageBoxLayout, SetsPlaceTheirButtons) {
  struct Case { ButtonSet set; int labelWidth; int width; std::vector<int> lefts; };
  // Lefts step by 94 within every set. An unknown set value gives the same layout as bsOk with the
  // same label width.
  const Case cases[] = {
      {bsOk, 10, 198, {60}},
      {bsOk, 400, 494, {208}},
      {bsYesNoCancel, 10, 386, {92, 186, 280}},
      {bsYesAllNoAllCancel, 10, 574, {62, 156, 250, 344, 438}},
      {bsYesNoNarrow, 10, 198, {29, 123}},
      {static_cast<ButtonSet>(1), 10, 198, {60}},  // an unknown set is shown as OK alone
      {static_cast<ButtonSet>(-3), 400, 494, {208}},
  };
  for (const auto& c : cases) {
    MsgBoxLayout l = LayoutMessageBox(64, 20, c.labelWidth, 13, c.set, 25);
    EXPECT_EQ(l.width, c.width) << "set " << c.set;
    std::vector<int> lefts;
    for (auto& b : l.buttons) lefts.push_back(b.left);
    EXPECT_EQ(lefts, c.lefts) << "set " << c.set;
  }
  EXPECT_EQ(ButtonsOfSet(bsYesAllNoAllCancel).back(), mbCancel);
  EXPECT_EQ(ButtonsOfSet(static_cast<ButtonSet>(1)), std::vector<MsgButton>{mbOk});
}

// Long texts break into lines no wider than allowed, at blanks or backslashes where they
// can and inside a run that is too wide on its own; nothing is lost and the text's own
// line breaks stay (as CR LF).
TEST(MessageBoxLayout, LongTextsWrapWithinTheWidth) {
  // Measures one unit per character, so max is a character count.
  const auto chars = [](std::wstring_view piece) { return static_cast<int>(piece.size()); };  // 1 per character
  struct Case {
    std::wstring text;
    int max;
    std::wstring want;  // empty: only the rules are checked
  } cases[] = {
      {L"Short.", 10, L"Short."},
      {L"one two three four", 9, L"one two \r\nthree \r\nfour"},
      {L"C:\\Program Files\\Tool\\uninst.exe", 12, L"C:\\Program \r\nFiles\\Tool\\\r\nuninst.exe"},
      {L"abcdefghijkl", 5, L"abcde\r\nfghij\r\nkl"},
      {L"line one\nline two\r\n\r\nlast", 20, L"line one\r\nline two\r\n\r\nlast"},
      {std::wstring(5000, L'N') + L"\r\n\r\nUninstall command: C:\\x.exe", 90, L""},
      {L"", 10, L""},
  };
  for (const Case& c : cases) {
    const std::wstring got = WrapText(c.text, c.max, chars);
    // An empty want is compared exactly only when the text is empty too, since empty output is
    // then the right answer.
    if (!c.want.empty() || c.text.empty()) {
      EXPECT_EQ(got, c.want) << c.max;
    }
    // Every line fits, and taking the breaks out gives the text back.
    std::wstring joined, original;
    size_t start = 0;
    for (;;) {
      const size_t end = got.find(L"\r\n", start);
      const std::wstring line = got.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
      EXPECT_LE(static_cast<int>(line.size()), c.max);
      joined += line;
      if (end == std::wstring::npos) break;
      start = end + 2;
    }
    // Line breaks are dropped from the input, since wrapping only adds and normalises breaks.
    for (wchar_t ch : c.text)
      if (ch != L'\r' && ch != L'\n') original += ch;
    EXPECT_EQ(joined, original);
  }
}

#include "frame/ui/speedbutton.h"

// With one glyph, Disabled reuses glyph 0 greyed. With two or more, Disabled uses glyph 1
// ungreyed. Down uses glyph 2 and Exclusive glyph 3 only when the strip has them. Mouse-over picks
// glyph 1 only in a two-glyph strip.
TEST(SpeedButton, GlyphFollowsStripSizeAndState) {
  using S = SpeedState;
  struct Case { int n; S state; bool over; int index; bool greyed; };
  const Case cases[] = {
      {1, S::Up, false, 0, false},   {1, S::Up, true, 0, false},    {1, S::Disabled, false, 0, true},
      {1, S::Down, false, 0, false}, {2, S::Up, false, 0, false},   {2, S::Up, true, 1, false},
      {2, S::Disabled, false, 1, false}, {2, S::Down, true, 0, false}, {2, S::Exclusive, false, 0, false},
      {3, S::Up, true, 0, false},    {3, S::Disabled, false, 1, false}, {3, S::Down, false, 2, false},
      {3, S::Exclusive, false, 2, false}, {4, S::Up, true, 0, false}, {4, S::Disabled, false, 1, false},
      {4, S::Down, false, 2, false}, {4, S::Exclusive, false, 3, false},
  };
  for (const auto& c : cases) {
    GlyphChoice g = ChooseGlyph(c.n, c.state, c.over);
    EXPECT_EQ(g.index, c.index) << c.n << " " << static_cast<int>(c.state) << " " << c.over;
    EXPECT_EQ(g.greyed, c.greyed) << c.n << " " << static_cast<int>(c.state);
  }
}
