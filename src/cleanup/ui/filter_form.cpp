/*
 * Builds the filter dialog: a name mask, two calendar dates, two size limits with units and three
 * safety classes, and reads them back as FilterCriteria. Create builds and lays out the controls
 * once, sizing the dialog around the space the calendars need. OnFirstShow resets the choices,
 * Execute shows the dialog modally, and Criteria reads the controls afterwards. AskFilter joins
 * Execute and Criteria, giving nothing when the dialog is cancelled.
 */
#include "cleanup/ui/filter_form.h"

#include <commctrl.h>

#include <algorithm>

#include "frame/format.h"
#include "frame/language.h"
#include "frame/ui/dpi.h"
#include "frame/ui/panel.h"
#include "frame/ui/prompts.h"

namespace vtl {

using ui::ControlKind;

namespace {

// A control's caption from the language file, under the control's own section name.
std::wstring Caption(const wchar_t* section) { return Language().GetText(section, L"Caption"); }

// Reads the calendar's current selection as a date value, with the time of day dropped.
double CalendarDate(HWND cal) {
  SYSTEMTIME st{};
  ::SendMessageW(cal, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&st));
  // A picked date counts from its midnight.
  st.wHour = st.wMinute = st.wSecond = st.wMilliseconds = 0;
  return SystemTimeToDate(st);
}

}  // namespace

bool TfrmFilter::Create(HWND owner) {
  const int w = 470, h = 488;
  if (!CreateForm(owner, L"frmFilter", w, h)) return false;
  ui::Show(HelpButton(), false);
  const ui::Background face = FaceBackground();
  auto font = [](HWND c, HFONT f = nullptr) {
    ::SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(f ? f : ui::UiFont()), FALSE);
  };
  // The group panel is handed to the control set by Adopt, so the set owns it; only its window
  // handle is returned.
  auto group = [&](const wchar_t* name, int x, int y, int gw, int gh) {
    auto panel = std::make_unique<ui::Panel>();
    panel->Create(hwnd(), x, y, gw, gh, face, ui::Panel::Frame::Group, Caption(name));
    HWND wnd = panel->hwnd();
    controls().Adopt(ControlKind::GroupBox, name, std::move(panel));
    return wnd;
  };
  auto check = [&](const wchar_t* name, HWND parent, int x, int y, int cw) {
    auto& c = controls().Add({.kind = ControlKind::CheckBox, .name = name, .parent = parent, .x = x,
                              .y = y, .w = cw, .h = 20, .text = Caption(name)});
    font(c.hwnd);
    return c.hwnd;
  };
  // The units run Bytes, KB, MB, GB, so index 2 makes MB the default; Criteria passes the chosen
  // index on to FilterSizeLimit.
  auto units = [&](const wchar_t* name, HWND parent, int x, int y) {
    auto& c = controls().Add({.kind = ControlKind::ComboBox, .name = name, .parent = parent, .x = x,
                              .y = y, .w = 80, .h = 200});
    font(c.hwnd);
    for (const wchar_t* u : {L"Bytes", L"KB", L"MB", L"GB"})
      ::SendMessageW(c.hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u));
    ::SendMessageW(c.hwnd, CB_SETCURSEL, 2, 0);
    return c.hwnd;
  };

  auto& keep = controls().Add({.kind = ControlKind::Label, .name = L"labKeepFiles",
                               .parent = hwnd(), .x = 16, .y = 36, .w = w - 32, .h = 18,
                               .text = Caption(L"labKeepFiles")});
  keepLabel_ = keep.hwnd;
  font(keep.hwnd);

  HWND byName = nameGroup_ = group(L"grpByName", 12, 58, w - 24, 52);
  byName_ = check(L"chkName", byName, 10, 20, 130);
  auto& name = controls().Add({.kind = ControlKind::Edit, .name = L"edName", .parent = byName,
                               .x = 146, .y = 19, .w = w - 24 - 160, .h = 22,
                               .exStyle = WS_EX_CLIENTEDGE});
  ::SetWindowLongW(name.hwnd, GWL_STYLE, ::GetWindowLongW(name.hwnd, GWL_STYLE) & ~WS_BORDER);
  name_ = name.hwnd;
  font(name.hwnd);
  // Typing a mask ticks the name criterion and emptying the box unticks it.
  name.onChange = [this] { ui::SetChecked(byName_, !ui::GetText(name_).empty()); };

  // The calendars take the size they need for the dialog font; the dialog follows them.
  RECT need{0, 0, 0, 0};
  {
    // A hidden calendar measured with the dialog font and then destroyed; only its minimum size is
    // kept.
    HWND probe = ::CreateWindowExW(0, MONTHCAL_CLASSW, L"", WS_CHILD | MCS_WEEKNUMBERS, 0, 0, 10, 10,
                                   hwnd(), nullptr, ::GetModuleHandleW(nullptr), nullptr);
    font(probe);
    ::SendMessageW(probe, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need));
    ::DestroyWindow(probe);
  }
  // The calendar measures itself in pixels of its font; every position here is in design units.
  const int dpi = ui::DpiOf(hwnd());
  // Each calendar is at least 200 by 150 design units, whatever the measurement says.
  const int calW = std::max<int>(ui::Unscale(need.right, dpi), 200),
            calH = std::max<int>(ui::Unscale(need.bottom, dpi), 150);
  // Two calendars side by side with margins: with calW = 200, dateW = 10 + 200 + 12 + 200 + 10 =
  // 432.
  const int dateW = 10 + calW + 12 + calW + 10;
  HWND byDate = group(L"grpByDate", 12, 114, dateW, calH + 56);
  notOlder_ = check(L"chkNotOlderThan", byDate, 10, 20, calW);
  newer_ = check(L"chkNewerThan", byDate, 10 + calW + 12, 20, calW);
  for (int i = 0; i < 2; ++i) {
    const std::wstring calName = L"MonthCalendar" + std::to_wstring(i + 1);
    auto& cal = controls().Register(ControlKind::Other, calName,
                                    ::CreateWindowExW(0, MONTHCAL_CLASSW, L"", WS_CHILD | WS_VISIBLE | MCS_WEEKNUMBERS,
                                                      0, 0, 0, 0, byDate, nullptr,
                                                      ::GetModuleHandleW(nullptr), nullptr));
    calendars_[i] = cal.hwnd;
    font(cal.hwnd);
    ui::PlaceWindow(cal.hwnd, 10 + i * (calW + 12), 44, calW, calH);
  }
  // The layout below was planned for a date group ending at 324: with calH = 150, below = 114 +
  // 206 + 4 = 324 and shift is 0; with calH = 170 everything below moves down 20.
  const int below = 114 + calH + 56 + 4;
  // Everything under the calendars moves with them.
  const int shift = below - 324;
  HWND bySize = group(L"grpBySize", 12, 324 + shift, dateW, 82);
  smallerOn_ = check(L"chkSmallerThan", bySize, 10, 22, 130);
  // Both size boxes take 0 to 100 in steps of 0.5.
  smaller_ = ui::MakeDecimalSpin(controls(), L"edSmallerThan", bySize, 146, 21, 110, 0, 100.0, 0, 0.5);
  smallerUnit_ = units(L"cmbSmallerThan", bySize, 264, 21);
  largerOn_ = check(L"chkLargerThan", bySize, 10, 50, 130);
  larger_ = ui::MakeDecimalSpin(controls(), L"edLargenThan", bySize, 146, 49, 110, 0, 100.0, 0, 0.5);
  largerUnit_ = units(L"cmbLargenThan", bySize, 264, 49);

  HWND bySafety = group(L"grpBySecurity", 12, 410 + shift, 300, 52);
  safe_ = check(L"chkSafe", bySafety, 10, 20, 90);
  warning_ = check(L"chkWarning", bySafety, 104, 20, 90);
  critical_ = check(L"chkCritical", bySafety, 198, 20, 90);
  for (HWND c : {safe_, warning_, critical_}) ui::SetChecked(c, true);

  auto button = [&](const wchar_t* bname, const wchar_t* fallback, int x, int y, int result, DWORD style) {
    const TLanguage& lang = Language();
    auto& b =
        controls().Add({.kind = ControlKind::Button, .name = bname, .parent = hwnd(), .x = x,
                        .y = y, .w = 66, .h = 25,
                        .text = lang.HasSection(bname) ? lang.GetText(bname, L"Caption") : fallback,
                        .style = style});
    font(b.hwnd);
    b.onClick = [this, result] { SetModalResult(result); };
    return b.hwnd;
  };
  ok_ = button(L"btnOK", L"OK", w - 148, 420, ui::mrOk, BS_DEFPUSHBUTTON);
  cancel_ = button(L"btnCancel", L"Cancel", w - 78, 420, ui::mrCancel, 0);
  // With calW = 200 and no shift the dialog is 12 + 432 + 12 = 456 wide and 410 + 52 + 16 = 478
  // high; the sizes given to Create are replaced here.
  const int width = 12 + dateW + 12, height = 410 + shift + 52 + 16;
  // Design units, like every position here: scaled for the window's DPI.
  const auto px = [this](int v) { return ui::Scaled(hwnd(), v); };
  ::SetWindowPos(hwnd(), nullptr, 0, 0, px(width), px(height), SWP_NOMOVE | SWP_NOZORDER);
  // OK and Cancel move to the lower right once the width is known: with width 456, OK sits at 298
  // and Cancel at 374.
  ui::PlaceWindow(ok_, width - 12 - 70 - 6 - 70, 410 + shift + 20, 70, 25);
  ui::PlaceWindow(cancel_, width - 12 - 70, 410 + shift + 20, 70, 25);
  ::SetWindowPos(CloseButton(), nullptr, px(width - 14 - 22), px(5), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ::SetWindowPos(nameGroup_, nullptr, 0, 0, px(dateW), px(52), SWP_NOMOVE | SWP_NOZORDER);
  ::SetWindowPos(name_, nullptr, 0, 0, px(dateW - 160), px(22), SWP_NOMOVE | SWP_NOZORDER);
  ::SetWindowPos(keepLabel_, nullptr, 0, 0, px(dateW), px(18), SWP_NOMOVE | SWP_NOZORDER);
  return true;
}

// Runs once, before the first showing; later openings keep what the user chose last.
void TfrmFilter::OnFirstShow() {
  // The first use in a run starts from no criterion chosen; the three safety classes stay
  // ticked, so a first filter by name alone shows the rows it matches.
  for (HWND c : {byName_, notOlder_, newer_, smallerOn_, largerOn_}) ui::SetChecked(c, false);
  for (HWND c : {safe_, warning_, critical_}) ui::SetChecked(c, true);
  ui::SetText(name_, L"");
  // Done after the name is emptied, so the name criterion ends unticked whatever the box's change
  // handler did.
  ui::SetChecked(byName_, false);
  smaller_.SetValue(0);
  larger_.SetValue(0);
}

bool TfrmFilter::Execute() {
  SetFormCaption(Caption(L"frmFilter"));
  CentreOn(::GetWindow(hwnd(), GW_OWNER));
  return FlatShowModal() == ui::mrOk;
}

std::optional<FilterCriteria> TfrmFilter::AskFilter() {
  return ui::AskDialog<FilterCriteria>(L"frmFilter", [this]() -> std::optional<FilterCriteria> {
    if (!Execute()) return std::nullopt;
    return Criteria();
  });
}

// Both dates are read whether or not their boxes are ticked; the flags beside them say which ones
// apply.
FilterCriteria TfrmFilter::Criteria() const {
  auto on = [](HWND c) { return ui::IsChecked(c); };
  auto unit = [](HWND c) { return static_cast<int>(::SendMessageW(c, CB_GETCURSEL, 0, 0)); };
  FilterCriteria c;
  c.byName = on(byName_);
  c.nameMask = ui::GetText(name_);
  c.notOlderThan = on(notOlder_);
  c.notOlderDate = CalendarDate(calendars_[0]);
  c.newerThan = on(newer_);
  c.newerDate = CalendarDate(calendars_[1]);
  // The boxes show the values the filter uses (a typed 500 in a box of 0 to 100 reads 100).
  smaller_.SetValue(smaller_.Value());
  larger_.SetValue(larger_.Value());
  c.smallerThan = on(smallerOn_);
  c.smallerLimit = FilterSizeLimit(smaller_.Value(), unit(smallerUnit_));
  c.largerThan = on(largerOn_);
  c.largerLimit = FilterSizeLimit(larger_.Value(), unit(largerUnit_));
  c.safe = on(safe_);
  c.warning = on(warning_);
  c.critical = on(critical_);
  return c;
}

}  // namespace vtl
