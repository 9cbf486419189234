/*
 * Implements the borderless skinned window. A process-wide TFlatFormSystem loads the frame
 * pictures from module resources. Each TFlatForm composes those pictures into a bitmap the size of
 * the window, cuts the window's region from the corner masks, paints its caption on it, and
 * reports the title bar as caption so it can be dragged. CreateForm must come first. FlatShow and
 * FlatShowModal then go through PrepareShow, which rebuilds the skin when the size changed and
 * applies the language once, before the first show. WM_DPICHANGED rescales the children, the title
 * bar and the skin. Help opens through an HtmlHelpW entry point looked up at run time.
 */
#include "frame/ui/flatform.h"

#include <windowsx.h>

#include <algorithm>

#include <vector>

#include "frame/appfolder.h"
#include "frame/language.h"
#include "frame/ui/apply_language.h"
#include "frame/ui/dpi.h"
#include "frame/ui/keyboard.h"
#include "frame/ui/mask.h"

namespace vtl::ui {

namespace {

// Indexed by the SkinPiece value and used as resource names, so the order must match that
// enumeration.
constexpr const wchar_t* kPieceNames[kSkinPieceCount] = {
    L"TopLeft", L"Top", L"TopRight", L"Left", L"Right", L"BottomLeft", L"Bottom", L"BottomRight",
    L"TopLeftMask", L"TopRightMask"};

// Not owned here. Null means no skin: BuildSkin only fills the face colour and an all-white mask,
// and CreateForm takes its pictures from the program's Data folder.
TFlatFormSystem* g_skin = nullptr;

// Reads a bitmap's pixels as 0x00RRGGBB, top row first.
std::vector<uint32_t> PixelsOf(HBITMAP bmp, int w, int h) {
  // Alpha is cleared so mask pixels compare by colour alone.
  std::vector<uint32_t> px = ui::ReadPixels(bmp, w, h);
  for (auto& p : px) p &= 0x00FFFFFF;
  return px;
}

// Each run becomes a one-pixel-high rectangle. The run {x0=2, x1=10, y=5} gives (2,5,10,6). The
// bounds are the union of all of them, and no runs give an empty region.
HRGN RegionFromRuns(const std::vector<MaskRun>& runs) {
  std::vector<char> buf(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
  auto* data = reinterpret_cast<RGNDATA*>(buf.data());
  data->rdh.dwSize = sizeof(RGNDATAHEADER);
  data->rdh.iType = RDH_RECTANGLES;
  data->rdh.nCount = static_cast<DWORD>(runs.size());
  data->rdh.nRgnSize = static_cast<DWORD>(runs.size() * sizeof(RECT));
  RECT bounds{0, 0, 0, 0};
  auto* rects = reinterpret_cast<RECT*>(data->Buffer);
  for (size_t i = 0; i < runs.size(); ++i) {
    rects[i] = {runs[i].x0, runs[i].y, runs[i].x1, runs[i].y + 1};
    ::UnionRect(&bounds, &bounds, &rects[i]);
  }
  data->rdh.rcBound = bounds;
  return ::ExtCreateRegion(nullptr, static_cast<DWORD>(buf.size()), data);
}

}  // namespace

// Performs no range check: p must be one of the kSkinPieceCount pieces.
const wchar_t* SkinPieceName(SkinPiece p) { return kPieceNames[static_cast<int>(p)]; }

TFlatFormSystem::TFlatFormSystem(std::wstring skinFolder, HMODULE module)
    : folder_(std::move(skinFolder)) {
  if (!module) module = ::GetModuleHandleW(nullptr);
  // A piece missing from the resources stays null, and BuildSkin draws nothing for it.
  for (int i = 0; i < kSkinPieceCount; ++i)
    pieces_[static_cast<size_t>(i)].reset(static_cast<HBITMAP>(
        ::LoadImageW(module, kPieceNames[i], IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
}

TFlatFormSystem* SkinSystem() { return g_skin; }
void SetSkinSystem(TFlatFormSystem* skin) { g_skin = skin; }

bool TFlatForm::CreateForm(HWND owner, const std::wstring& name, int width, int height,
                           DWORD exStyle) {
  name_ = name;
  captionFont_.reset(MakeFont(L"Verdana", 9, true));
  // The window class name starts with "Vantrel", which RescaleWindowTree uses to count a window as
  // one of ours.
  if (!CreateBound({L"VantrelFlatForm", CS_DBLCLKS}, exStyle | WS_EX_CONTROLPARENT,
                   WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX, L"", 0, 0, width,
                   height, owner))
    return false;

  const std::wstring folder = g_skin ? g_skin->folder() : AppFolder() + L"Data\\";
  PictureButton::Style style;
  style.key = CLR_INVALID;
  // Placed in design units here; SetTitleBarHeight later moves the buttons to their scaled places.
  closeButton_.Create(hwnd(), width - 14 - 22, 4, 19, 22, style);
  closeButton_.SetPictures(LoadBitmapFile(folder + L"Buttons\\Main\\x.bmp"),
                           LoadBitmapFile(folder + L"Buttons\\Main\\x.over.bmp"));
  // Shows the minimize pictures and stays hidden, but it is still registered and still excluded
  // from the draggable title area.
  helpButton_.Create(hwnd(), width - 14 - 48, 4, 19, 22, style);
  helpButton_.SetPictures(LoadBitmapFile(folder + L"Buttons\\Main\\minimize.bmp"),
                          LoadBitmapFile(folder + L"Buttons\\Main\\minimize.over.bmp"));
  ::ShowWindow(helpButton_.hwnd(), SW_HIDE);
  controls_.Register(ControlKind::Button, L"btnFormClose", closeButton_.hwnd()).onClick = [this] {
    Close();
  };
  controls_.Register(ControlKind::Button, L"btnFormHelp", helpButton_.hwnd()).onClick = [this] {
    ShowHelp();
  };

  // A Top piece 30 high at 144 DPI gives a 45-pixel bar. Without a skin, kDefaultTitleBar is
  // scaled instead.
  SetTitleBarHeight(Scaled(hwnd(), g_skin && g_skin->pieceSize(SkinPiece::Top).cy > 0
                                        ? g_skin->pieceSize(SkinPiece::Top).cy
                                        : kDefaultTitleBar));
  return true;
}

void TFlatForm::SetFormCaption(const std::wstring& caption) {
  caption_ = caption;
  if (hwnd()) {
    ::SetWindowTextW(hwnd(), caption.c_str());
    RECT title{0, 0, 0, titleBarHeight_};
    ::GetClientRect(hwnd(), &title);
    // Only the title strip is repainted, without erasing.
    title.bottom = titleBarHeight_;
    ::InvalidateRect(hwnd(), &title, FALSE);
  }
}

void TFlatForm::SetTitleBarHeight(int h) {
  titleBarHeight_ = h;
  if (!hwnd()) return;
  RECT rc;
  ::GetClientRect(hwnd(), &rc);
  const int dpi = DpiOf(hwnd());
  // The buttons end with the title bar: their pictures' last rows would otherwise show as a
  // tab hanging below it (more of it, the larger the scale).
  const int top = Scale(5, dpi), height = std::clamp(h - top, 1, Scale(22, dpi));
  ::SetWindowPos(closeButton_.hwnd(), nullptr, rc.right - Scale(14 + 22, dpi), top, Scale(19, dpi), height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetWindowPos(helpButton_.hwnd(), nullptr, rc.right - Scale(14 + 48, dpi), top, Scale(19, dpi), height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  ::InvalidateRect(hwnd(), nullptr, TRUE);
}

void TFlatForm::SetBorderColor(COLORREF c) {
  borderColor_ = c;
  if (hwnd()) ::InvalidateRect(hwnd(), nullptr, TRUE);
}

void TFlatForm::BuildSkin() {
  RECT rc;
  ::GetWindowRect(hwnd(), &rc);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  // A window with no area gets nothing built and keeps its old skin.
  if (w <= 0 || h <= 0) return;
  HDC screen = ::GetDC(nullptr);
  Bitmap bmp(::CreateCompatibleBitmap(screen, w, h));
  Bitmap mask(::CreateCompatibleBitmap(screen, w, h));
  ::ReleaseDC(nullptr, screen);
  if (!bmp || !mask) return;
  // The pieces are drawn for 96 DPI: resized for the window's (masks keep exact colours).
  const int dpi = DpiOf(hwnd());
  // Lives only for this build. At 96 DPI the original pieces are drawn unchanged.
  std::array<Bitmap, kSkinPieceCount> resized;
  auto piece = [&](SkinPiece p) -> HBITMAP {
    HBITMAP original = g_skin->piece(p);
    if (dpi == kDesignDpi || !original) return original;
    Bitmap& r = resized[static_cast<size_t>(p)];
    if (!r) {
      // Masks are resized by nearest pixel so their colours stay exact for KeptRuns.
      const bool isMask = p == SkinPiece::TopLeftMask || p == SkinPiece::TopRightMask;
      r.reset(isMask ? ScaleMask(original, dpi) : ScalePicture(original, dpi));
    }
    return r.get();
  };
  auto size = [&](SkinPiece p) { return BitmapSize(piece(p)); };
  {
    MemoryDC dc;
    dc.Select(bmp.get());
    Brush face(::CreateSolidBrush(kFaceColour));
    RECT all{0, 0, w, h};
    ::FillRect(dc.get(), &all, face.get());
    if (g_skin) {
      const SIZE tl = size(SkinPiece::TopLeft), tr = size(SkinPiece::TopRight);
      const SIZE bt = size(SkinPiece::Bottom), br = size(SkinPiece::BottomRight);
      const SIZE bl = size(SkinPiece::BottomLeft), rt = size(SkinPiece::Right);
      // An edge is repeated along its side: a window taller or wider than the picture
      // (a long message) keeps its frame all the way.
      const auto tile = [&](SkinPiece p, int x, int y, int endX, int endY) {
        // Draws at least one tile, then repeats until a tile reaches endX or endY. An end of 0
        // means a single column or row. A Top piece 10 wide from x=20 with end 55 lands at 20, 30,
        // 40 and 50, and the corner drawn afterwards covers the overhang.
        const SIZE s = size(p);
        if (s.cx <= 0 || s.cy <= 0) return;
        for (int ty = y;; ty += s.cy) {
          for (int tx = x;; tx += s.cx) {
            DrawBitmap(dc.get(), piece(p), tx, ty);
            if (tx + s.cx >= endX) break;
          }
          if (ty + s.cy >= endY) break;
        }
      };
      DrawBitmap(dc.get(), piece(SkinPiece::TopLeft), 0, 0);
      tile(SkinPiece::Top, tl.cx, 0, w - tr.cx, 0);
      tile(SkinPiece::Left, 0, tl.cy, 0, h - bl.cy);
      tile(SkinPiece::Bottom, tl.cx, h - bt.cy, w - br.cx, 0);
      tile(SkinPiece::Right, w - rt.cx, tr.cy, 0, h - br.cy);
      // Corners go on after the edges so they cover any edge overhang.
      DrawBitmap(dc.get(), piece(SkinPiece::TopRight), w - tr.cx, 0);
      DrawBitmap(dc.get(), piece(SkinPiece::BottomRight), w - br.cx, h - br.cy);
      DrawBitmap(dc.get(), piece(SkinPiece::BottomLeft), 0, h - bl.cy);
    }
  }
  {
    MemoryDC dc;
    dc.Select(mask.get());
    RECT all{0, 0, w, h};
    ::FillRect(dc.get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    if (g_skin) {
      DrawBitmap(dc.get(), piece(SkinPiece::TopLeftMask), 0, 0);
      DrawBitmap(dc.get(), piece(SkinPiece::TopRightMask),
                 w - size(SkinPiece::TopRightMask).cx, 0);
    }
  }
  skinBitmap_ = std::move(bmp);
  // The pattern cache goes with the old picture.
  patternCache_.reset();
  const auto runs = KeptRuns(PixelsOf(mask.get(), w, h), w, h, w);
  ::SetWindowRgn(hwnd(), RegionFromRuns(runs), TRUE);  // the system owns the region now
  // The size this skin was built for, counted by buildCount_.
  builtW_ = w;
  builtH_ = h;
  ++buildCount_;
  ::InvalidateRect(hwnd(), nullptr, TRUE);
}

void TFlatForm::PrepareShow() {
  RECT rc;
  ::GetWindowRect(hwnd(), &rc);
  // The skin is rebuilt only when its size differs from the window's.
  if (!SkinBuiltAt(rc.right - rc.left, rc.bottom - rc.top)) BuildSkin();
  if (!firstShowDone_) {
    firstShowDone_ = true;
    // Runs on the first show only: texts first, then the caption from the form's language section
    // if code set none, then OnFirstShow. OnEveryShow runs on each show.
    ApplyLanguage(hwnd(), Language());
    // A window whose own code gave it no caption takes its form section's.
    if (caption_.empty() && Language().HasSection(name_))
      SetFormCaption(Language().GetText(name_, L"Caption"));
    OnFirstShow();
  }
  OnEveryShow();
}

void TFlatForm::FlatShow() {
  PrepareShow();
  ::ShowWindow(hwnd(), SW_SHOW);
  ::UpdateWindow(hwnd());
}

int TFlatForm::FlatShowModal() {
  PrepareShow();
  HWND owner = ::GetWindow(hwnd(), GW_OWNER);
  const bool ownerEnabled = owner && ::IsWindowEnabled(owner);
  // Only an owner that was enabled is disabled, and later re-enabled.
  if (ownerEnabled) ::EnableWindow(owner, FALSE);
  modalResult_ = mrNone;
  inModal_ = true;
  ::ShowWindow(hwnd(), SW_SHOW);
  ::SetForegroundWindow(hwnd());
  MSG m;
  // Leaves once a result is set, or when the window is gone or hidden.
  while (modalResult_ == mrNone && hwnd() && ::IsWindowVisible(hwnd())) {
    const BOOL got = ::GetMessageW(&m, nullptr, 0, 0);
    // GetMessageW gives 0 on WM_QUIT and -1 on failure. The quit is posted again so the outer loop
    // ends too, and the dialog counts as cancelled.
    if (got <= 0) {
      ::PostQuitMessage(static_cast<int>(m.wParam));
      if (modalResult_ == mrNone) modalResult_ = mrCancel;
      break;
    }
    DispatchLoopMessage(m);
  }
  if (modalResult_ == mrNone) modalResult_ = mrCancel;
  inModal_ = false;
  // The owner is enabled again before this window hides, so it can take activation back.
  if (ownerEnabled) ::EnableWindow(owner, TRUE);
  if (hwnd()) ::ShowWindow(hwnd(), SW_HIDE);
  if (owner) ::SetActiveWindow(owner);
  return modalResult_;
}

void TFlatForm::Close() {
  // Returns at once while closing_ is set.
  if (closing_) return;
  CloseAction action = CloseAction::Hide;
  OnClose(action);
  if (action == CloseAction::None) return;  // the window stays as it is
  // In a modal loop only the result is set; the loop itself hides the window. A result that is
  // already set is kept.
  if (inModal_) {
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    return;
  }
  ::ShowWindow(hwnd(), SW_HIDE);
}

void TFlatForm::ShowHelp() { OpenHelp(); }

RECT WorkAreaFor(HWND onto) {
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  // The work area of the monitor holding the window, falling back to the primary one. If that
  // fails, the system's work area is used.
  if (::GetMonitorInfoW(::MonitorFromWindow(onto, MONITOR_DEFAULTTOPRIMARY), &mi)) return mi.rcWork;
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

void TFlatForm::CentreOnScreen(HWND onto) {
  const RECT work = WorkAreaFor(onto);
  RECT rc;
  ::GetWindowRect(hwnd(), &rc);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  // A window larger than the area keeps its title bar on it.
  ::SetWindowPos(hwnd(), nullptr, std::max<int>(work.left, work.left + (work.right - work.left - w) / 2),
                 std::max<int>(work.top, work.top + (work.bottom - work.top - h) / 2), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFlatForm::CentreOn(HWND other) {
  if (!other) return CentreOnScreen();
  RECT o, rc;
  ::GetWindowRect(other, &o);
  ::GetWindowRect(hwnd(), &rc);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  ::SetWindowPos(hwnd(), nullptr, o.left + (o.right - o.left - w) / 2,
                 o.top + (o.bottom - o.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFlatForm::PaintFrame(HDC dc) {
  RECT rc;
  ::GetClientRect(hwnd(), &rc);
  if (skinBitmap_) {
    DrawBitmap(dc, skinBitmap_.get(), 0, 0);
  } else {
    Brush face(::CreateSolidBrush(kFaceColour));
    ::FillRect(dc, &rc, face.get());
  }
  if (!caption_.empty()) {
    const int dpi = DpiOf(hwnd());
    // The caption box runs from 15 design units in to 64 short of the right edge, stopping above
    // the buttons.
    RECT title{Scale(15, dpi), Scale(3, dpi), rc.right - Scale(14 + 50, dpi), titleBarHeight_};
    // Put back afterwards: check boxes and buttons share their parent's DC (CS_PARENTDC),
    // and would draw their captions white and bold with it.
    const int saved = ::SaveDC(dc);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(255, 255, 255));
    ::SelectObject(dc, captionFont_.get());
    ::DrawTextW(dc, caption_.c_str(), -1, &title,
                DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    ::RestoreDC(dc, saved);
  }
  // The hook runs last, so a form draws over the frame and caption.
  PaintFace(dc);
}

LRESULT TFlatForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  // The form's own handler runs first, then child routing, then the defaults below.
  if (OnMessage(msg, wp, lp, result)) return result;
  if (RouteChildMessage(msg, wp, lp, result)) return result;
  switch (msg) {
    case WM_ERASEBKGND:
      // No erase: WM_PAINT covers the whole client area with the skin or the face colour.
      return 1;
    case WM_PRINTCLIENT:
      PaintFrame(reinterpret_cast<HDC>(wp));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(hwnd(), &ps);
      PaintFrame(dc);
      ::EndPaint(hwnd(), &ps);
      return 0;
    }
    case WM_NCHITTEST: {
      LRESULT hit = Default(msg, wp, lp);
      if (hit != HTCLIENT) return hit;
      POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ::ScreenToClient(hwnd(), &pt);
      // Below the title bar the point stays client.
      if (pt.y > titleBarHeight_) return hit;
      for (HWND b : {closeButton_.hwnd(), helpButton_.hwnd()}) {
        RECT br;
        ::GetWindowRect(b, &br);
        ::MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&br), 2);
        // Bounds included, hidden or not.
        if (pt.x >= br.left && pt.x <= br.right && pt.y >= br.top && pt.y <= br.bottom) return hit;
      }
      // In the title bar but on neither button: the system treats a drag here as moving the
      // window.
      return HTCAPTION;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return reinterpret_cast<LRESULT>(BackgroundBrushFor(hwnd(), reinterpret_cast<HWND>(lp),
                                                          reinterpret_cast<HDC>(wp),
                                                          FaceBackground(), patternCache_));
    case WM_CLOSE:
      Close();
      return 0;
    case kWmDpiChanged: {
      // Read before RescaleWindowTree overwrites this window's entry. Then the title bar scales
      // (30 at 96 to 144 gives 45), the font is remade, the window takes the suggested rectangle,
      // the skin is rebuilt for that size, and the buttons are placed again.
      const int oldDpi = DpiOf(hwnd());
      RescaleWindowTree(hwnd(), oldDpi, LOWORD(wp));
      titleBarHeight_ = ::MulDiv(titleBarHeight_, LOWORD(wp), oldDpi);
      captionFont_.reset(MakeFont(L"Verdana", 9, true, false, LOWORD(wp)));
      const auto* r = reinterpret_cast<const RECT*>(lp);
      ::SetWindowPos(hwnd(), nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      BuildSkin();
      SetTitleBarHeight(titleBarHeight_);
      return 0;
    }
    case WM_COMMAND:
      // IDCANCEL with lParam 0 does not come from a control, which is how Esc arrives.
      if (LOWORD(wp) == IDCANCEL && lp == 0) {  // Esc
        Close();
        return 0;
      }
      break;
  }
  return Default(msg, wp, lp);
}

// --- HTML Help -----------------------------------------------------------------------

namespace {

using HtmlHelpWFn = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);

HtmlHelpWFn HtmlHelpEntry() {
  // Runs once, and its result, including null, is kept for the process. It reads a class's
  // registered server path, expands environment variables, checks the file exists and loads it.
  // Any failed step gives null.
  static HtmlHelpWFn fn = [] () -> HtmlHelpWFn {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CLASSES_ROOT,
                        L"CLSID\\{adb880a6-d8ff-11cf-9377-00aa003b7a11}\\InprocServer32", 0,
                        KEY_READ, &key) != ERROR_SUCCESS)
      return nullptr;
    wchar_t path[MAX_PATH] = {};
    // One character is left free so the string is always terminated.
    DWORD size = sizeof(path) - sizeof(wchar_t), type = 0;
    const LONG rc = ::RegQueryValueExW(key, nullptr, nullptr, &type,
                                       reinterpret_cast<BYTE*>(path), &size);
    ::RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return nullptr;
    wchar_t expanded[MAX_PATH] = {};
    ::ExpandEnvironmentStringsW(path, expanded, MAX_PATH);
    if (::GetFileAttributesW(expanded) == INVALID_FILE_ATTRIBUTES) return nullptr;
    HMODULE lib = ::LoadLibraryW(expanded);
    return lib ? reinterpret_cast<HtmlHelpWFn>(::GetProcAddress(lib, "HtmlHelpW")) : nullptr;
  }();
  return fn;
}

}  // namespace

// The topic is appended directly after "Help.chm", so a topic must bring its own separator; an
// empty topic opens the file's default.
void OpenHelp(const std::wstring& topic, HWND owner) { OpenHelpFile(L"Help.chm" + topic, owner); }

void OpenHelpFile(const std::wstring& file, HWND owner) {
  HtmlHelpWFn fn = HtmlHelpEntry();
  // Does nothing when the help entry point is not available.
  if (!fn) return;
  const std::wstring target = AppFolder() + file;
  // The window it returns is not used.
  fn(owner, target.c_str(), 0 /* HH_DISPLAY_TOPIC */, 0);
}

}  // namespace vtl::ui
