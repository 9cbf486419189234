/*
 * Builds and runs a modal dialog in which the user ticks cookie files to delete. Create lays out a
 * checkbox list and four buttons and must run first, since it sets list_. Fill loads one row per
 * cookie and pushes each file's path into paths_ at the same index as its row. Execute calls Fill,
 * shows the dialog, and, when the dialog closes with Delete, maps the ticked rows back to paths.
 */
#include "privacy/ui/cookie_list.h"

#include <commctrl.h>

#include "frame/language.h"
#include "frame/ui/controls.h"
#include "frame/ui/dpi.h"
#include "frame/ui/listview.h"

namespace vtl {

using ui::ControlKind;

namespace {

// Uses the translated "Caption" text only when the language has the section; otherwise it returns
// the built-in English fallback.
std::wstring Caption(const wchar_t* section, const wchar_t* fallback) {
  const TLanguage& lang = Language();
  return lang.HasSection(section) ? lang.GetText(section, L"Caption") : fallback;
}

}  // namespace

bool TfrmCookieList::Create(HWND owner) {
  const int w = 480, h = 400;
  if (!CreateForm(owner, L"frmCookieList", w, h)) return false;
  ui::Show(HelpButton(), false);
  // The height is 400 - 36 - 52 = 312, which ends the list at y 348, above the button row at h -
  // 40 = 360.
  auto& list = controls().Add({.kind = ControlKind::ListView, .name = L"lvCookies",
                               .parent = hwnd(), .x = 12, .y = 36, .w = w - 24, .h = h - 36 - 52,
                               .style = LVS_SINGLESEL | LVS_NOSORTHEADER});
  list_ = list.hwnd;
  ui::PrepareListView(list_, true);
  const int y = h - 40;
  struct B { const wchar_t* name; const wchar_t* text; int x; std::function<void()> click; };
  // The right-hand pair is laid out from the width: Delete sits at 480 - 12 - 88 - 6 - 88 = 286
  // and Close at 380, with a 6-pixel gap and 12 pixels to the edge.
  const B buttons[] = {
      {L"btnSelectAll", L"Select All", 12, [this] { btnSelectAllClick(); }},
      {L"btnUnSelectAll", L"Unselect All", 106, [this] { btnUnselectAllClick(); }},
      {L"btnCookiesListRemove", L"Delete", w - 12 - 88 - 6 - 88, [this] { SetModalResult(ui::mrOk); }},
      {L"btnClose", L"Close", w - 12 - 88, [this] { SetModalResult(ui::mrCancel); }},
  };
  for (const B& b : buttons) {
    auto& c = controls().Add({.kind = ControlKind::Button, .name = b.name, .parent = hwnd(),
                              .x = b.x, .y = y, .w = 88, .h = 26, .text = Caption(b.name, b.text)});
    ::SendMessageW(c.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(ui::UiFont()), FALSE);
    // Delete and Close both end the modal loop through SetModalResult; Execute tells them apart by
    // mrOk.
    c.onClick = b.click;
  }
  return true;
}

void TfrmCookieList::CheckAll(bool on) {
  for (int i = 0; i < ui::RowCount(list_); ++i) ui::SetRowChecked(list_, i, on);
}

void TfrmCookieList::Fill(const std::vector<CookieFile>& cookies) {
  SetFormCaption(Caption(L"frmCookiesListCaption", L"Select Cookies to Delete"));
  RECT rc;
  ::GetClientRect(list_, &rc);
  // The one column takes the list's client width, converted back to unscaled units for SetColumns,
  // less 4.
  ui::SetColumns(list_, {{Caption(L"frmCookiesListColumnName1", L"Cookie"),
                          ui::Unscale(rc.right - rc.left, ui::DpiOf(list_)) - 4}});
  ui::ListUpdate update(list_);
  ui::ClearRows(list_);
  // paths_ is refilled in the same loop as the rows, so row i and paths_[i] always name the same
  // cookie.
  paths_.clear();
  for (const CookieFile& c : cookies) {
    ui::AddRow(list_, c.site);
    paths_.push_back(c.path);
  }
}

std::optional<std::vector<std::wstring>> TfrmCookieList::Execute(const std::vector<CookieFile>& cookies) {
  Fill(cookies);
  CentreOn(::GetWindow(hwnd(), GW_OWNER));
  if (FlatShowModal() != ui::mrOk) return std::nullopt;
  std::vector<std::wstring> chosen;
  // The loop is bounded by both counts. No ticks with Delete gives an empty vector, which differs
  // from nullopt.
  for (int i = 0; i < ui::RowCount(list_) && i < static_cast<int>(paths_.size()); ++i)
    if (ui::IsRowChecked(list_, i)) chosen.push_back(paths_[static_cast<size_t>(i)]);
  return chosen;
}

}  // namespace vtl
