/*
 * Builds the program's own message box and one-line input dialog as forms, and offers them,
 * together with the shell's folder picker and the common open and save dialogs, through
 * FlatDialogPrompts. The message box sizes itself to its text. It wraps the text to a column that
 * fits the owner's work area and measures it. If the text is too tall, it shows it in a scrolling
 * read-only edit instead of a label. LayoutMessageBox places the buttons, and PaintFace draws the
 * icon. Layout is in design units, while text is measured in screen pixels and converted with
 * Scale and Unscale. Each button sets the modal result that FlatShowModal returns.
 */
#include "frame/ui/dialogs.h"

#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>

#include "frame/language.h"
#include "frame/ui/dpi.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/win/handles.h"

namespace vtl::ui {

namespace {

// Height of every message box button; the same value is passed to LayoutMessageBox so the layout
// matches the created buttons.
constexpr int kButtonHeight = 25;
// Left edge of the text, leaving room for the icon that PaintFace draws at 16.
constexpr int kLabelLeft = 64;

// Component names of the buttons. They serve as language sections for captions and as names for
// tests.
const wchar_t* ButtonName(MsgButton b) {
  switch (b) {
    case mbOk: return L"btnOk";
    case mbCancel: return L"btnCancel";
    case mbYes: return L"btnYes";
    case mbNo: return L"btnNo";
    case mbNoToAll: return L"btnNoToAll";
    case mbYesToAll: return L"btnYesToAll";
  }
  return L"btn";
}

// Captions used when the language file has no section for the button; '&' marks the access key.
const wchar_t* DefaultCaption(MsgButton b) {
  switch (b) {
    case mbOk: return L"OK";
    case mbCancel: return L"Cancel";
    case mbYes: return L"&Yes";
    case mbNo: return L"&No";
    case mbNoToAll: return L"No to All";
    case mbYesToAll: return L"Yes to All";
  }
  return L"";
}

// The text with line breaks where it would be wider than `maxPixels` in `font`.
std::wstring WrapForBox(const std::wstring& text, HFONT font, int maxPixels) {
  // Measures with the screen's DC and the given font, which is selected in and restored before the
  // DC is released.
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, font);
  const std::wstring wrapped = WrapText(text, maxPixels, [dc](std::wstring_view piece) {
    SIZE sz{};
    ::GetTextExtentPoint32W(dc, piece.data(), static_cast<int>(piece.size()), &sz);
    return static_cast<int>(sz.cx);
  });
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  return wrapped;
}

SIZE MeasureText(const std::wstring& text, HFONT font) {
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, font);
  // DT_CALCRECT on a zero-width rectangle measures each line at its natural width. Lines break
  // only at the newlines that WrapForBox inserted. The result is in screen pixels.
  RECT rc{0, 0, 0, 0};
  ::DrawTextW(dc, text.c_str(), -1, &rc, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  return {rc.right, rc.bottom};
}

// Any other icon maps to null, which Build turns into iconNone.
LPCWSTR SystemIcon(MsgIcon icon) {
  switch (icon) {
    case iconQuestion: return IDI_QUESTION;
    case iconInformation: return IDI_INFORMATION;
    case iconExclamation: return IDI_WARNING;
    case iconStop: return IDI_ERROR;
    default: return nullptr;
  }
}

}  // namespace

bool TfrmFlatMessageBox::Build(HWND owner, const std::wstring& caption, const std::wstring& text,
                               ButtonSet buttonSet, MsgIcon icon) {
  // An icon with no system counterpart becomes iconNone, so PaintFace draws nothing for it.
  icon_ = SystemIcon(icon) ? icon : iconNone;
  // The title bar height is known only once the skin is assigned; the label sits below it.
  const int titleBar = SkinSystem() && SkinSystem()->pieceSize(SkinPiece::Top).cy > 0
                           ? SkinSystem()->pieceSize(SkinPiece::Top).cy
                           : 25;
  const int labelTop = titleBar + 18;
  // The whole box stays on the owner's monitor: a long text wraps to a readable column no
  // wider than the work area allows, and one taller than the work area scrolls in place,
  // so the title and the buttons are always on screen. Pixels of the screen's font are
  // measured; the layout is in design units.
  const int dpi = SystemDpi();
  const RECT work = WorkAreaFor(owner);
  const int workW = Unscale(work.right - work.left, dpi), workH = Unscale(work.bottom - work.top, dpi);
  constexpr int kEdge = 8;  // kept free around the box on the work area
  // For example, a work area 1000 units wide leaves 1000 - 16 - 64 - 30 = 890, so the column is
  // the smaller of kMsgMaxTextWidth and 890. It is never narrower than 80.
  const int maxText = std::max(80, std::min(kMsgMaxTextWidth, workW - 2 * kEdge - kLabelLeft - 30));
  const std::wstring shown = WrapForBox(text, UiFont(), Scale(maxText, dpi));
  const SIZE measured = MeasureText(shown, UiFont());
  SIZE textSize{Unscale(measured.cx, dpi), Unscale(measured.cy, dpi)};
  // Reserves 60 units below the text for the buttons, and leaves at least 40 units of text height
  // even on a tiny work area.
  const int maxTextHeight = std::max(40, workH - 2 * kEdge - labelTop - 60);
  const bool scrolls = textSize.cy > maxTextHeight;
  if (scrolls) {
    textSize.cy = maxTextHeight;
    // Widens the box by the scroll bar plus 8 so the bar does not cover the text, but keeps it
    // within the widest column the work area allows.
    textSize.cx = std::min<LONG>(textSize.cx + Unscale(::GetSystemMetrics(SM_CXVSCROLL), dpi) + 8,
                           workW - 2 * kEdge - kLabelLeft - 30);
  }
  const MsgBoxLayout l =
      LayoutMessageBox(kLabelLeft, labelTop, textSize.cx, textSize.cy, buttonSet, kButtonHeight);
  // The form takes its full size from the layout, so the layout must be computed before the form
  // exists.
  if (!CreateForm(owner, L"frmFlatMessageBox", l.width, l.height)) return false;
  SetFormCaption(caption);
  // With the close button hidden and WM_CLOSE refused in OnMessage, only the buttons can end the
  // box.
  Show(CloseButton(), false);
  Show(HelpButton(), false);
  iconTop_ = l.iconTop;

  // Too tall for the screen: the same words in a read-only box that scrolls.
  auto& label = scrolls ? controls().Add({.kind = ControlKind::Edit, .name = L"Label1", .parent = hwnd(),
                                          .x = kLabelLeft, .y = labelTop, .w = textSize.cx + 2,
                                          .h = textSize.cy, .text = shown,
                                          .style = ES_MULTILINE | ES_READONLY | WS_VSCROLL})
                        : controls().Add({.kind = ControlKind::Label, .name = L"Label1", .parent = hwnd(),
                                          .x = kLabelLeft, .y = labelTop, .w = textSize.cx + 2,
                                          .h = textSize.cy, .text = shown, .style = SS_NOPREFIX});
  ::SendMessageW(label.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), FALSE);

  bool first = true;
  HWND firstButton = nullptr;
  // The first placed button is the default push button and gets the focus.
  for (const PlacedButton& pb : l.buttons) {
    auto& b = controls().Add(
        {.kind = ControlKind::Button,
         .name = ButtonName(pb.button),
         .parent = hwnd(),
         .x = pb.left,
         .y = l.buttonTop,
         .w = kMsgButtonWidth,
         .h = kButtonHeight,
         .text = Language().IsLoaded() && Language().HasSection(ButtonName(pb.button))
                     ? Language().GetText(ButtonName(pb.button), L"Caption")
                     : DefaultCaption(pb.button),
         .style = static_cast<DWORD>(first ? BS_DEFPUSHBUTTON : 0)});
    ::SendMessageW(b.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), FALSE);
    const int result = pb.button;
    b.onClick = [this, result] { SetModalResult(result); };
    // Esc answers Cancel when that button is present, or OK when OK is the only button. For other
    // sets this loop leaves escapeResult_ alone.
    if (pb.button == mbCancel || (pb.button == mbOk && l.buttons.size() == 1)) escapeResult_ = result;
    if (first) firstButton = b.hwnd;
    first = false;
  }
  if (firstButton) ::SetFocus(firstButton);
  CentreOnScreen(owner);
  return true;
}

void TfrmFlatMessageBox::PaintFace(HDC dc) {
  // With iconNone, nothing is drawn.
  if (!icon_) return;
  static const wchar_t* const kPictures[] = {L"MsgQuestion", L"MsgInformation", L"MsgExclamation",
                                             L"MsgStop"};
  // The program's own pictures (magenta is the see-through colour); the system's icons
  // stand in where a program carries none.
  Bitmap pic(static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), kPictures[icon_ - 1],
                                               IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  // Placed and sized for the window's DPI like the text beside it.
  const int dpi = DpiOf(hwnd()), x = Scale(16, dpi), y = Scale(iconTop_, dpi);
  // At design DPI the bitmap is drawn with magenta as the see-through colour. At any other DPI it
  // is first scaled, keeping magenta see-through, then drawn with alpha. With no bitmap resource,
  // the system icon is drawn at 32 design units.
  if (pic && dpi != kDesignDpi) {
    Bitmap shown(ScalePicture(pic.get(), dpi, RGB(255, 0, 255)));
    DrawAlphaBitmap(dc, shown.get(), x, y);
  } else if (pic) {
    DrawBitmap(dc, pic.get(), x, y, RGB(255, 0, 255));
  } else {
    ::DrawIconEx(dc, x, y, ::LoadIconW(nullptr, SystemIcon(icon_)), Scale(32, dpi), Scale(32, dpi), 0,
                 nullptr, DI_NORMAL);
  }
}

bool TfrmFlatMessageBox::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    // Answering WM_CLOSE here and not passing it on keeps Alt+F4 and the system menu from closing
    // the box.
    case WM_CLOSE:  // only the buttons end a message box
      result = 0;
      return true;
    case WM_COMMAND:
      // IDCANCEL with no control window comes from the Esc key. A Cancel button's click carries
      // its window and arrives through its onClick instead.
      if (LOWORD(wp) == IDCANCEL && lp == 0) {
        if (escapeResult_) SetModalResult(escapeResult_);
        result = 0;
        return true;
      }
      return false;
  }
  return false;
}

bool TfrmInputQuery::Build(HWND owner, const InputQueryArgs& args) {
  // A fixed 360 by 150 design-unit form.
  const int w = 360, h = 150;
  if (!CreateForm(owner, L"frmInputQuery", w, h)) return false;
  SetFormCaption(args.caption);
  Show(HelpButton(), false);
  auto& prompt = controls().Add({.kind = ControlKind::Label, .name = L"labPrompt", .parent = hwnd(),
                                 .x = 20, .y = 44, .w = w - 40, .h = 16, .text = args.prompt});
  auto& edit = controls().Add({.kind = ControlKind::Edit, .name = L"edSession", .parent = hwnd(),
                               .x = 20, .y = 64, .w = w - 40, .h = 22, .text = args.value,
                               .style = static_cast<DWORD>(args.passwordChar ? ES_PASSWORD : 0),
                               .exStyle = WS_EX_CLIENTEDGE});
  edit_ = edit.hwnd;
  ::SetWindowLongW(edit.hwnd, GWL_STYLE, ::GetWindowLongW(edit.hwnd, GWL_STYLE) & ~WS_BORDER);
  if (args.passwordChar) ::SendMessageW(edit.hwnd, EM_SETPASSWORDCHAR, args.passwordChar, 0);
  if (args.maxLength > 0) ::SendMessageW(edit.hwnd, EM_SETLIMITTEXT, static_cast<WPARAM>(args.maxLength), 0);
  auto text = [](const wchar_t* section, const wchar_t* fallback) {
    return Language().IsLoaded() && Language().HasSection(section)
               ? Language().GetText(section, L"Caption")
               : std::wstring(fallback);
  };
  // The buttons are right-aligned and 10 units apart: OK at 360 - 20 - 156 - 10 = 174 and Cancel
  // at 262, each 78 wide.
  auto& ok = controls().Add({.kind = ControlKind::Button, .name = L"btnOK", .parent = hwnd(),
                             .x = w - 20 - 2 * 78 - 10, .y = h - 40, .w = 78, .h = 25,
                             .text = text(L"btnOK", L"OK"), .style = BS_DEFPUSHBUTTON});
  auto& cancel = controls().Add({.kind = ControlKind::Button, .name = L"btnCancel",
                                 .parent = hwnd(), .x = w - 20 - 78, .y = h - 40, .w = 78, .h = 25,
                                 .text = text(L"btnCancel", L"Cancel")});
  for (HWND c : {prompt.hwnd, edit.hwnd, ok.hwnd, cancel.hwnd})
    ::SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), FALSE);
  ok.onClick = [this] { SetModalResult(mrOk); };
  cancel.onClick = [this] { SetModalResult(mrCancel); };
  // After focusing the edit, all its text is selected, so typing replaces the given value.
  CentreOnScreen();
  ::SetFocus(edit.hwnd);
  ::SendMessageW(edit.hwnd, EM_SETSEL, 0, -1);
  return true;
}

bool TfrmInputQuery::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  // Enter in the edit comes as IDOK from no control: the default button's answer.
  if (msg == WM_COMMAND && LOWORD(wp) == IDOK && lp == 0) {
    SetModalResult(mrOk);
    result = 0;
    return true;
  }
  return false;
}

std::wstring TfrmInputQuery::Value() const { return GetText(edit_); }

int FlatDialogPrompts::MessageBox(HWND owner, const std::wstring& caption,
                                  const std::wstring& text, ButtonSet buttonSet, MsgIcon icon) {
  TfrmFlatMessageBox box;
  // A box that cannot be built answers mrCancel.
  if (!box.Build(owner, caption, text, buttonSet, icon)) return mrCancel;
  return box.FlatShowModal();
}

bool FlatDialogPrompts::InputQuery(HWND owner, InputQueryArgs& args) {
  TfrmInputQuery dlg;
  if (!dlg.Build(owner, args)) return false;
  // Enter in the edit is OK and Esc is Cancel through the dialog keys.
  if (dlg.FlatShowModal() != mrOk) return false;
  // args.value is changed only when OK ends the dialog.
  args.value = dlg.Value();
  return true;
}

std::optional<std::wstring> FlatDialogPrompts::PickFolder(HWND owner, const std::wstring& title,
                                                          const std::wstring& initial) {
  BROWSEINFOW bi{};
  bi.hwndOwner = owner;
  bi.lpszTitle = title.c_str();
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  // The initial folder travels through lParam. Once the dialog is initialized, the callback
  // selects it, and only when it is not empty.
  bi.lParam = reinterpret_cast<LPARAM>(initial.c_str());
  bi.lpfn = [](HWND wnd, UINT msg, LPARAM, LPARAM data) -> int {
    if (msg == BFFM_INITIALIZED && data && *reinterpret_cast<const wchar_t*>(data))
      ::SendMessageW(wnd, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
  };
  win::CoTaskMem<ITEMIDLIST> pidl(::SHBrowseForFolderW(&bi));
  // Returns nullopt when the user cancels, or when the chosen item has no file-system path.
  if (!pidl.get()) return std::nullopt;
  wchar_t path[MAX_PATH];
  if (!::SHGetPathFromIDListW(pidl.get(), path)) return std::nullopt;
  return std::wstring(path);
}

std::vector<std::wstring> FlatDialogPrompts::PickFiles(HWND owner, const FileDialogArgs& args) {
  std::wstring filter = args.filter;
  for (auto& c : filter)
    if (c == L'|') c = L'\0';
  // Turns '|' separators into NULs and adds one more NUL after the one c_str already supplies. For
  // example, "Text|*.txt" becomes "Text\0*.txt\0\0".
  filter.push_back(L'\0');
  std::vector<wchar_t> buf(32768, L'\0');
  // The initial path is copied only when it fits with a terminator left over; the buffer is
  // already zero-filled.
  if (!args.initialPath.empty() && args.initialPath.size() < buf.size())
    std::copy(args.initialPath.begin(), args.initialPath.end(), buf.begin());
  OPENFILENAMEW ofn{sizeof ofn};
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = buf.data();
  ofn.nMaxFile = static_cast<DWORD>(buf.size());
  ofn.lpstrTitle = args.title.empty() ? nullptr : args.title.c_str();
  ofn.lpstrDefExt = args.defaultExt.empty() ? nullptr : args.defaultExt.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
              (args.save ? (args.askOverwrite ? OFN_OVERWRITEPROMPT : 0) | OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST) |
              (args.multiSelect ? OFN_ALLOWMULTISELECT : 0);
  const BOOL ok = args.save ? ::GetSaveFileNameW(&ofn) : ::GetOpenFileNameW(&ofn);
  if (!ok) return {};
  std::vector<std::wstring> out;
  // With several files chosen, the buffer holds the folder, then each file name, each ending in a
  // NUL, with an empty string at the end. For example, "C:\dir\0a.txt\0b.txt\0\0" gives
  // C:\dir\a.txt and C:\dir\b.txt.
  std::wstring first(buf.data());
  const wchar_t* p = buf.data() + first.size() + 1;
  // A single selection leaves just the full path followed by an empty string, so it is returned as
  // is.
  if (!args.multiSelect || *p == L'\0') return {first};
  for (; *p; p += wcslen(p) + 1) out.push_back(first + L"\\" + p);
  return out;
}

}  // namespace vtl::ui
