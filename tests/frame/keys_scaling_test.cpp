// The main window and the dialogs driven from the keyboard, their own buttons as
// accessibility tools see them, the side bar's painting, and display scaling.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <vector>

#include "app/features.h"
#include "cleanup/modes.h"
#include "cleanup/ui/pages.h"
#include "frame/language.h"
#include "frame/main/mainform.h"
#include "frame/ui/dialogs.h"
#include "frame/ui/dpi.h"
#include "frame/ui/glyphs.h"
#include "frame/ui/keyboard.h"
#include "frame/ui/listview.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/ui/picture_button.h"
#include "support/control_names.h"
#include "support/ui_helpers.h"

using namespace vtl;

namespace {

const GUID kIidAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// Runs the messages that are waiting through the program's own loop step.
void Pump() {
  for (int round = 0; round < 4; ++round) {
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) ui::DispatchLoopMessage(m);
    ::Sleep(5);
  }
}

// A key as the keyboard gives it: down and up, to the window with the focus.
void Press(WORD vk, bool shift = false) {
  BYTE keys[256];
  ::GetKeyboardState(keys);
  const BYTE before = keys[VK_SHIFT];
  keys[VK_SHIFT] = shift ? 0x80 : 0;
  ::SetKeyboardState(keys);
  HWND focus = ::GetFocus();
  ASSERT_NE(focus, nullptr);
  ::PostMessageW(focus, WM_KEYDOWN, vk, 1);
  ::PostMessageW(focus, WM_KEYUP, vk, 0xC0000001);
  Pump();
  keys[VK_SHIFT] = before;
  ::SetKeyboardState(keys);
}

// The screen's pixels under a window, as 0x00RRGGBB.
std::vector<uint32_t> ScreenPixels(HWND wnd) {
  RECT rc;
  ::GetWindowRect(wnd, &rc);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  std::vector<uint32_t> px(static_cast<size_t>(w) * static_cast<size_t>(h));
  HDC screen = ::GetDC(nullptr);
  HDC mem = ::CreateCompatibleDC(screen);
  HBITMAP bmp = ::CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = ::SelectObject(mem, bmp);
  ::BitBlt(mem, 0, 0, w, h, screen, rc.left, rc.top, SRCCOPY);
  ::SelectObject(mem, old);
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB};
  ::GetDIBits(mem, bmp, 0, static_cast<UINT>(h), px.data(), &bi, DIB_RGB_COLORS);
  ::DeleteObject(bmp);
  ::DeleteDC(mem);
  ::ReleaseDC(nullptr, screen);
  for (auto& p : px) p &= 0x00FFFFFF;
  return px;
}

RECT RectIn(HWND wnd, HWND parent) {
  RECT rc;
  ::GetWindowRect(wnd, &rc);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

class Keys : public ::testing::Test {
protected:
  void SetUp() override {
    Language().LoadFromFile(test::SourcePath(L"installation\\Languages\\english.lng"));
    ::DeleteFileW(Settings::DefaultPath().c_str());
    main_.AddFeature(std::make_unique<test::NextRecorder>(asked_));
    AddFeatures(main_);
    ASSERT_TRUE(main_.Create());
    main_.ShowCentred(SW_SHOW);
    ::SetForegroundWindow(main_.hwnd());
    test::Settle();
  }
  void TearDown() override {
    Language().Unload();
    ::DeleteFileW(Settings::DefaultPath().c_str());
  }
  std::wstring NameOf(HWND wnd) {
    const ui::Control* c = ui::ControlOf(wnd);
    return c ? c->name : L"?";
  }
  std::vector<std::wstring> Names(const std::vector<HWND>& wnds) {
    std::vector<std::wstring> out;
    for (HWND w : wnds) out.push_back(NameOf(w));
    return out;
  }

  std::vector<test::NextRecorder::Press> asked_;
  TfrmMain main_;
};

}  // namespace

TEST_F(Keys, TabVisitsThePageInReadingOrderAndShiftTabGoesBack) {
  ::SendMessageW(test::Named(main_, L"btnCleanMyComputer"), BM_CLICK, 0, 0);
  ASSERT_EQ(main_.CurrentPage(), host_page::CleanMyComputer);
  const std::vector<std::wstring> stops = Names(ui::TabStops(main_.hwnd()));
  // Line by line, left to right: the title buttons, the top row, then each row of the hub
  // with the side-bar entry that starts on it, and Back at the bottom. Pictures whose link
  // does the same are not visited twice; nothing hidden is visited.
  auto pos = [&](const wchar_t* name) {
    return std::find(stops.begin(), stops.end(), name) - stops.begin();
  };
  const wchar_t* expected[] = {L"btnMinimize", L"btnClose", L"btnAbout", L"btnScheduler",
                               L"labMainCleanMyComputer", L"labJunkFiles",
                               L"RoundedFlatSpeedButton6", L"labLargeFiles", L"labOldFiles",
                               L"labEmptyFolders", L"labInternetPrivacy", L"btnBack"};
  for (size_t i = 0; i + 1 < std::size(expected); ++i) {
    ASSERT_LT(pos(expected[i]), static_cast<long>(stops.size())) << expected[i];
    EXPECT_LT(pos(expected[i]), pos(expected[i + 1])) << expected[i] << " before " << expected[i + 1];
  }
  for (const wchar_t* absent : {L"btnJunkFiles", L"btnNext", L"labCleanMyComputer"})
    EXPECT_EQ(pos(absent), static_cast<long>(stops.size())) << absent;

  // The real keys walk the same way, wrapping at the end, and back again.
  ::SetFocus(main_.hwnd());
  std::vector<std::wstring> walked;
  for (size_t i = 0; i <= stops.size(); ++i) {
    Press(VK_TAB);
    walked.push_back(NameOf(::GetFocus()));
  }
  std::vector<std::wstring> around = stops;
  around.push_back(stops.front());
  EXPECT_EQ(walked, around);
  Press(VK_TAB, true);
  EXPECT_EQ(NameOf(::GetFocus()), stops.back());
}

TEST_F(Keys, SpaceAndEnterClickTheFocusedOwnButton) {
  for (WORD key : {VK_SPACE, VK_RETURN}) {
    main_.btnBackClick();
    ::SendMessageW(test::Named(main_, L"btnCleanMyComputer"), BM_CLICK, 0, 0);
    HWND link = test::Named(main_, L"labLargeFiles");
    ::SetFocus(link);
    ASSERT_EQ(::GetFocus(), link);
    Press(key);
    EXPECT_EQ(main_.CurrentPage(), cleanup_page::Drives) << key;
    EXPECT_EQ(main_.Mode(), mdLargeFiles) << key;
  }
}

TEST_F(Keys, EnterIsNextWhereNextIsShown) {
  struct Case { const wchar_t* feature; Page page; Page after; size_t asks; };
  const Case cases[] = {
      {L"btnJunkFiles", cleanup_page::Drives, host_page::CleanOptions, 1},     // on to the options
      {L"btnJunkFiles", host_page::CleanOptions, host_page::CleanOptions, 1},  // the feature's scan
      {nullptr, host_page::CleanMyComputer, host_page::CleanMyComputer, 0},   // no Next shown
  };
  for (const Case& c : cases) {
    asked_.clear();
    if (c.feature) main_.FeatureButtonClick(c.feature);
    main_.ShowPage(c.page);
    // The focus on something that is not a button: the page's list, or the page itself.
    HWND list = test::Named(main_, L"DrivesList");
    ::SetFocus(c.page == cleanup_page::Drives ? list : main_.PageHandle(c.page));
    Press(VK_RETURN);
    EXPECT_EQ(main_.CurrentPage(), c.after) << std::wstring(c.page.Name());
    EXPECT_EQ(asked_.size(), c.asks) << std::wstring(c.page.Name());
  }
}

TEST_F(Keys, FocusedOwnButtonShowsACue) {
  ::SendMessageW(test::Named(main_, L"btnCleanMyComputer"), BM_CLICK, 0, 0);
  HWND link = test::Named(main_, L"labJunkFiles");
  ::SetFocus(main_.PageHandle(host_page::CleanMyComputer));
  test::Settle();
  const auto without = ScreenPixels(link);
  ::SetFocus(link);
  test::Settle();
  EXPECT_NE(ScreenPixels(link), without);
}

TEST(DialogKeys, EscClosesTheMessageBoxWithItsCancelAnswer) {
  ui::FlatDialogPrompts prompts;
  struct Case { ui::ButtonSet set; int result; };
  for (const Case& c : {Case{ui::bsYesNoCancel, ui::mrCancel}, Case{ui::bsOk, ui::mrOk}}) {
    test::WhenIdle([] {
      HWND focus = ::GetFocus();
      if (!focus) focus = test::ActivePopup();
      ::PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 1);
      ::PostMessageW(focus, WM_KEYUP, VK_ESCAPE, 0xC0000001);
    });
    EXPECT_EQ(prompts.MessageBox(nullptr, L"Vantrel 2", L"Go on?", c.set, ui::iconQuestion), c.result);
  }
}

TEST_F(Keys, OwnButtonsArePushButtonsNamedByTheirText) {
  ::SendMessageW(test::Named(main_, L"btnCleanMyComputer"), BM_CLICK, 0, 0);
  for (const wchar_t* name : {L"labJunkFiles", L"btnAbout", L"labMainCleanMyComputer", L"btnClose"}) {
    HWND wnd = test::Named(main_, name);
    IAccessible* acc = nullptr;
    ASSERT_EQ(::AccessibleObjectFromWindow(wnd, static_cast<DWORD>(OBJID_CLIENT), kIidAccessible,
                                           reinterpret_cast<void**>(&acc)),
              S_OK)
        << name;
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role{};
    EXPECT_EQ(acc->get_accRole(self, &role), S_OK);
    EXPECT_EQ(role.vt, VT_I4);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_PUSHBUTTON) << name;
    BSTR text = nullptr;
    EXPECT_EQ(acc->get_accName(self, &text), S_OK) << name;
    EXPECT_EQ(std::wstring(text ? text : L""), ui::GetText(wnd)) << name;
    EXPECT_FALSE(ui::GetText(wnd).empty()) << name;
    ::SysFreeString(text);
    acc->Release();
  }
}

TEST_F(Keys, SideBarEntryKeepsItsPictureAndLinkWhenChosenFromTheHub) {
  // Chosen from the side bar, the entry paints inside its frame; chosen from the hub, it
  // must look the same.
  auto entry = [&] {
    auto pixels = ScreenPixels(test::Named(main_, L"btnICleanMyComputer"));
    const auto link = ScreenPixels(test::Named(main_, L"labMainCleanMyComputer"));
    pixels.insert(pixels.end(), link.begin(), link.end());
    return pixels;
  };
  ::SendMessageW(test::Named(main_, L"btnAdvancedFeatures"), BM_CLICK, 0, 0);
  ::SendMessageW(test::Named(main_, L"btnICleanMyComputer"), BM_CLICK, 0, 0);
  test::Settle(10);
  ASSERT_TRUE(::IsWindowVisible(test::Named(main_, L"bvMainCleanMyComputer")));
  const auto fromSideBar = entry();
  main_.btnBackClick();
  test::Settle(10);
  ::SendMessageW(test::Named(main_, L"btnCleanMyComputer"), BM_CLICK, 0, 0);
  test::Settle(10);
  const auto fromHub = entry();
  EXPECT_EQ(fromHub, fromSideBar);
  // And it shows something: the link's text, not only the background.
  EXPECT_GT(std::count_if(fromHub.begin(), fromHub.end(), [&](uint32_t p) { return p != fromHub.back(); }), 20);
}

TEST_F(Keys, DpiChangeScalesTheWindowItsControlsFontsColumnsAndPictures) {
  struct Snapshot {
    RECT client, next, title, lv;
    LONG titleFont;
    SIZE sidePicture;
    int column;
    int rowPicture;  // the restore list's tick box and file picture
    int statePicture, registryPicture, programPicture;  // results, registry and program lists
  };
  auto snap = [&] {
    Snapshot s{};
    ::GetClientRect(main_.hwnd(), &s.client);
    s.next = RectIn(test::Named(main_, L"btnNext"), main_.hwnd());
    s.title = RectIn(test::Named(main_, L"labActivePage"), main_.hwnd());
    s.lv = RectIn(test::Named(main_, L"DrivesList"), main_.PageHandle(cleanup_page::Drives));
    LOGFONTW lf{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(test::Named(main_, L"labActivePage"), WM_GETFONT, 0, 0)),
                 sizeof lf, &lf);
    s.titleFont = lf.lfHeight;
    auto* pic = dynamic_cast<ui::PictureButton*>(ui::ControlOf(test::Named(main_, L"btnICleanMyComputer"))->object.get());
    s.sidePicture = ui::BitmapSize(pic->ShownPicture());
    s.column = ListView_GetColumnWidth(test::Named(main_, L"DrivesList"), 0);
    int h = 0;
    ImageList_GetIconSize(TreeView_GetImageList(test::Named(main_, L"lvRecoveryFiles"), TVSIL_NORMAL), &s.rowPicture, &h);
    ImageList_GetIconSize(ListView_GetImageList(test::Named(main_, L"lvScanResults"), LVSIL_STATE), &s.statePicture, &h);
    ImageList_GetIconSize(ListView_GetImageList(test::Named(main_, L"lvRegistryCleaner"), LVSIL_SMALL), &s.registryPicture, &h);
    ImageList_GetIconSize(ListView_GetImageList(test::Named(main_, L"lvAddRemovePrograms"), LVSIL_SMALL), &s.programPicture, &h);
    return s;
  };
  auto changeTo = [&](int dpi, const RECT& window) {
    ::SendMessageW(main_.hwnd(), ui::kWmDpiChanged, MAKEWPARAM(dpi, dpi),
                   reinterpret_cast<LPARAM>(&window));
  };
  main_.ShowPage(host_page::CleanMyComputer);  // with the side bar
  const int dpi = ui::DpiOf(main_.hwnd());
  const Snapshot before = snap();
  RECT window;
  ::GetWindowRect(main_.hwnd(), &window);
  RECT twice{window.left, window.top, window.left + 2 * (window.right - window.left),
             window.top + 2 * (window.bottom - window.top)};
  changeTo(2 * dpi, twice);
  EXPECT_EQ(ui::DpiOf(test::Named(main_, L"btnNext")), 2 * dpi);
  const Snapshot after = snap();
  auto doubled = [](const RECT& a, const RECT& b) {
    return b.left == 2 * a.left && b.top == 2 * a.top && b.right == 2 * a.right && b.bottom == 2 * a.bottom;
  };
  EXPECT_EQ(after.client.right, 2 * before.client.right);
  EXPECT_EQ(after.client.bottom, 2 * before.client.bottom);
  EXPECT_TRUE(doubled(before.next, after.next));
  EXPECT_TRUE(doubled(before.title, after.title));
  EXPECT_TRUE(doubled(before.lv, after.lv));
  EXPECT_EQ(after.titleFont, 2 * before.titleFont);
  EXPECT_EQ(after.sidePicture.cx, 2 * before.sidePicture.cx);
  EXPECT_EQ(after.column, 2 * before.column);
  EXPECT_EQ(after.rowPicture, 2 * before.rowPicture);
  EXPECT_EQ(after.statePicture, 2 * before.statePicture);
  EXPECT_EQ(after.registryPicture, 2 * before.registryPicture);
  EXPECT_EQ(after.programPicture, 2 * before.programPicture);

  // Controls made now are made for the new DPI, list columns too.
  auto& made = main_.Controls().Add({.kind = ui::ControlKind::ListView, .name = L"lvMadeLater",
                                     .parent = main_.PageHandle(cleanup_page::Drives), .x = 10, .y = 20,
                                     .w = 100, .h = 50});
  ui::SetColumns(made.hwnd, {{L"Name", 80}});
  const RECT m = RectIn(made.hwnd, main_.PageHandle(cleanup_page::Drives));
  EXPECT_EQ(m.left, ui::Scale(10, 2 * dpi));
  EXPECT_EQ(m.right - m.left, ui::Scale(100, 2 * dpi));
  EXPECT_EQ(ListView_GetColumnWidth(made.hwnd, 0), ui::Scale(80, 2 * dpi));

  // And back: the same layout as at the start.
  changeTo(dpi, window);
  const Snapshot back = snap();
  EXPECT_EQ(back.client.right, before.client.right);
  EXPECT_TRUE(::EqualRect(&back.next, &before.next));
  EXPECT_EQ(back.titleFont, before.titleFont);
  EXPECT_EQ(back.sidePicture.cx, before.sidePicture.cx);
  EXPECT_EQ(back.rowPicture, before.rowPicture);
  EXPECT_EQ(back.statePicture, before.statePicture);
}

TEST(Scaling, PicturesAreResizedSmoothlyAndTheKeyColourIsLeftOut) {
  // A 2 x 1 picture: key colour on the left, white on the right; at twice the DPI.
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -1, 1, 32, BI_RGB};
  void* bits = nullptr;
  HBITMAP src = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(src, nullptr);
  static_cast<uint32_t*>(bits)[0] = 0x00FF00FF;
  static_cast<uint32_t*>(bits)[1] = 0x00FFFFFF;
  ui::Bitmap big(ui::ScalePicture(src, 2 * ui::kDesignDpi, RGB(255, 0, 255)));
  ::DeleteObject(src);
  ASSERT_TRUE(big);
  const SIZE s = ui::BitmapSize(big.get());
  ASSERT_EQ(s.cx, 4);
  ASSERT_EQ(s.cy, 2);
  DIBSECTION ds{};
  ASSERT_TRUE(::GetObjectW(big.get(), sizeof ds, &ds));
  const auto* px = static_cast<const uint32_t*>(ds.dsBm.bmBits);
  EXPECT_EQ(px[0], 0u);               // the key colour: fully transparent, no magenta
  EXPECT_EQ(px[3], 0xFFFFFFFFu);      // opaque white
  // In between, a blend of white and transparent (premultiplied: grey with partial alpha).
  const uint32_t mid = px[1];
  EXPECT_GT(mid >> 24, 0u);
  EXPECT_LT(mid >> 24, 255u);
  EXPECT_EQ((mid >> 16) & 0xFF, mid >> 24);
  EXPECT_EQ(mid & 0xFF, mid >> 24);
}

TEST(Glyphs, ButtonWithATagShowsItsPictureAtItsDpiAndOtherTagsKeepNone) {
  // The programs carry a manifest for the version 6 buttons, which show image lists; the
  // test program does not, so it takes the same manifest for the windows it makes here.
  const std::wstring manifest = test::SourcePath(L"src\\app\\app.manifest");
  ACTCTXW ctx{};
  ctx.cbSize = sizeof ctx;
  ctx.lpSource = manifest.c_str();
  HANDLE actCtx = ::CreateActCtxW(&ctx);
  ASSERT_NE(actCtx, INVALID_HANDLE_VALUE);
  ULONG_PTR cookie = 0;
  ASSERT_TRUE(::ActivateActCtx(actCtx, &cookie));
  HWND top = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 40, 40, 420, 60, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  ui::ControlSet controls;
  struct Case { const wchar_t* name; int tag; bool shows; };
  const Case cases[] = {{L"btnTagged", ui::kGlyphDelete, true},
                        {L"btnNone", ui::kGlyphNone, false},
                        {L"btnPastTheStrip", ui::kGlyphCount, false}};
  int x = 0;
  for (const Case& c : cases) {
    ui::SetGlyph(ui::AddButton(controls, c.name, top, x, 10, 130, {}), c.tag);
    x += 135;
  }
  ::DeactivateActCtx(0, cookie);
  test::Settle();
  auto glyphSize = [&](const wchar_t* name) {
    BUTTON_IMAGELIST bil{};
    ::SendMessageW(test::Named(controls, name), BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&bil));
    int w = 0, h = 0;
    if (bil.himl) ImageList_GetIconSize(bil.himl, &w, &h);
    return w;
  };
  // Colours other than the button's face, its caption and its edges: the glyph's own.
  auto colourful = [&](const wchar_t* name) {
    int n = 0;
    for (uint32_t p : ScreenPixels(test::Named(controls, name))) {
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      n += std::max({r, g, b}) - std::min({r, g, b}) > 40;
    }
    return n;
  };
  for (const Case& c : cases) {
    EXPECT_EQ(glyphSize(c.name), c.shows ? 16 : 0) << c.name;
    EXPECT_EQ(colourful(c.name) > 20, c.shows) << c.name;
  }
  // At twice the DPI the picture is twice as large (drawn from the 2x strip).
  ui::RescaleWindowTree(top, ui::kDesignDpi, 2 * ui::kDesignDpi);
  EXPECT_EQ(glyphSize(L"btnTagged"), 32);
  EXPECT_EQ(glyphSize(L"btnNone"), 0);
  ::DestroyWindow(top);
  ::ReleaseActCtx(actCtx);
}
