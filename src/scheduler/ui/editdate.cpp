// The date dialog of the scheduler window: a month calendar with OK and Cancel.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "frame/ui/dpi.h"
#include "frame/ui/controls.h"
#include "frame/ui/flatform.h"
#include "frame/ui/gdi.h"
#include "scheduler/ui/schedmain.h"

namespace vtl {

namespace {

// Modal dialog around one month calendar: Create builds and sizes it from the date given, and Date
// reads the calendar's selection once the modal loop has ended.
class TfrmEditDate : public ui::TFlatForm {
public:
  bool Create(HWND owner, const SYSTEMTIME& date) {
    RECT need{0, 0, 0, 0};
    if (!CreateForm(owner, L"frmEditDate", 260, 280)) return false;
    ui::Show(HelpButton(), false);
    calendar_ = ::CreateWindowExW(0, MONTHCAL_CLASSW, L"", WS_CHILD | WS_VISIBLE, 12, 44, 200, 160,
                                  hwnd(), nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(calendar_, WM_SETFONT, reinterpret_cast<WPARAM>(ui::UiFont()), FALSE);
    ::SendMessageW(calendar_, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need));
    // The calendar measures itself in pixels; the layout is in design units.
    const int dpi = ui::DpiOf(hwnd());
    // Width in design units: the calendar's own minimum, at least 180, plus 12 units of margin on
    // each side; a calendar needing 200 units gives a form 224 wide holding a calendar 200 wide at
    // x 12.
    const int w = std::max<int>(ui::Unscale(need.right, dpi), 180) + 24;
    const int h = std::max<int>(ui::Unscale(need.bottom, dpi), 150);
    ui::PlaceWindow(calendar_, 12, 44, w - 24, h);
    ::SetWindowPos(hwnd(), nullptr, 0, 0, ui::Scale(w, dpi), ui::Scale(44 + h + 50, dpi),
                   SWP_NOMOVE | SWP_NOZORDER);
    controls().Register(ui::ControlKind::Other, L"MonthCalendar", calendar_);
    ::SendMessageW(calendar_, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&date));
    // Both buttons are placed from w and h, so they stay right-aligned 12 units below the calendar
    // whatever size it asked for: OK at w - 196, Cancel at w - 100.
    ui::AddButton(controls(), L"btnOK", hwnd(), w - 196, 44 + h + 12, 88, [this] { SetModalResult(ui::mrOk); });
    ui::AddButton(controls(), L"btnCancel", hwnd(), w - 100, 44 + h + 12, 88,
                  [this] { SetModalResult(ui::mrCancel); });
    CentreOn(owner);
    return true;
  }
  SYSTEMTIME Date() const {
    SYSTEMTIME st{};
    ::SendMessageW(calendar_, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&st));
    return st;
  }

private:
  HWND calendar_ = nullptr;
};

}  // namespace

// False, with date left untouched, when the dialog cannot be built or is closed any way but OK;
// otherwise date takes the chosen day.
bool EditDate(HWND owner, SYSTEMTIME& date) {
  TfrmEditDate dialog;
  if (!dialog.Create(owner, date) || dialog.FlatShowModal() != ui::mrOk) return false;
  date = dialog.Date();
  // Only the day counts here; the caller keeps the hour and minute in fields of their own.
  date.wHour = date.wMinute = date.wSecond = date.wMilliseconds = 0;
  return true;
}

}  // namespace vtl
