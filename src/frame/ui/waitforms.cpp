#include "frame/ui/waitforms.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>

#include "frame/language.h"
#include "frame/ui/panel.h"

namespace vtl::ui {

namespace {
constexpr UINT_PTR kIndicatorTimer = 1;

// Cancel by its own style: the window itself may be hidden at that moment.
bool Offered(HWND button) { return (::GetWindowLongW(button, GWL_STYLE) & WS_VISIBLE) != 0; }

std::wstring CancelCaption() {
  const TLanguage& lang = Language();
  return lang.IsLoaded() && lang.HasSection(L"btnCancel") ? lang.GetText(L"btnCancel", L"Caption") : L"Cancel";
}

}  // namespace

// --- ActivityIndicator --------------------------------------------------------------

bool ActivityIndicator::Create(HWND parent, int x, int y, int size) {
  return CreateBound({L"VantrelActivity", 0}, 0, WS_CHILD | WS_VISIBLE, L"", x, y, size, size, parent);
}

void ActivityIndicator::Start() {
  if (running_) return;
  running_ = true;
  ::SetTimer(hwnd(), kIndicatorTimer, 80, nullptr);
}

void ActivityIndicator::Stop() {
  running_ = false;
  ::KillTimer(hwnd(), kIndicatorTimer);
  ::InvalidateRect(hwnd(), nullptr, FALSE);
}

LRESULT ActivityIndicator::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_TIMER:
      step_ = (step_ + 1) % 12;
      ::InvalidateRect(hwnd(), nullptr, FALSE);
      return 0;
  }
  return PaintedWindow::WndProc(msg, wp, lp);
}

void ActivityIndicator::Paint(HDC dc, const RECT& rc) {
  PaintParentBackground(hwnd(), dc);
  // Twelve dots on a circle; the lit one walks round, the ones behind it fade.
  const double cx = rc.right / 2.0, cy = rc.bottom / 2.0, r = rc.right * 0.36;
  const int dot = std::max(2, static_cast<int>(rc.right / 9));
  for (int i = 0; i < 12; ++i) {
    const int age = (step_ - i + 12) % 12;
    const int fade = running_ ? std::min(age * 18, 190) : 190;
    Brush b(::CreateSolidBrush(RGB(26 + fade * 3 / 4, 115 + fade / 2, 170 + fade / 4)));
    const double a = i * 3.14159265358979 / 6.0;
    const int x = static_cast<int>(cx + r * std::sin(a)), y = static_cast<int>(cy - r * std::cos(a));
    HGDIOBJ oldBrush = ::SelectObject(dc, b.get());
    HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(NULL_PEN));
    ::Ellipse(dc, x - dot, y - dot, x + dot, y + dot);
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldBrush);
  }
}

// --- TfrmPleaseWait -----------------------------------------------------------------

bool TfrmPleaseWait::Create(HWND owner) {
  const int w = 380, h = 150;
  if (!CreateForm(owner, L"frmPleaseWait", w, h, WS_EX_TOPMOST)) return false;
  auto& head = controls().Add({.kind = ControlKind::Other, .name = L"labPleaseWait",
                               .parent = hwnd(), .x = 76, .y = 42, .w = w - 96, .h = 18});
  heading_ = head.hwnd;
  UseFont(heading_, UiBoldFont());
  auto& text = controls().Add({.kind = ControlKind::Other, .name = L"labText", .parent = hwnd(),
                               .x = 76, .y = 64, .w = w - 96, .h = 36,
                               .style = SS_NOPREFIX | SS_PATHELLIPSIS});
  text_ = text.hwnd;
  UseFont(text_, UiFont());
  indicator_.Create(hwnd(), 22, 44, 40);
  controls().Register(ControlKind::Animation, L"Animate", indicator_.hwnd());
  auto& cancel = controls().Add({.kind = ControlKind::Button, .name = L"btnCancel",
                                 .parent = hwnd(), .x = (w - 84) / 2, .y = h - 38, .w = 84, .h = 25,
                                 .text = CancelCaption()});
  cancel_ = cancel.hwnd;
  UseFont(cancel_, UiFont());
  cancel.onClick = [this] { btnCancelClick(); };
  CentreOnScreen();
  return true;
}

void TfrmPleaseWait::OnEveryShow() {
  const std::wstring heading = Language().GetMessage(L"sPleaseWait");
  SetFormCaption(heading);
  ui::SetText(heading_, heading);
  indicator_.Start();
  cancelled_ = false;
}

void TfrmPleaseWait::ShowPleaseWait(const std::wstring& text, bool showCancel) {
  indicator_.Start();
  ui::SetText(text_, text);
  Show(HelpButton(), false);
  Show(cancel_, showCancel);
  // No pump here: the work runs on a worker and the caller returns to the message loop,
  // where a pump would only run the job's posted calls (its end among them) inside the
  // caller.
  FlatShow();
}

void TfrmPleaseWait::SetText(const std::wstring& text) { ui::SetText(text_, text); }

void TfrmPleaseWait::CloseWait() {
  indicator_.Stop();
  ::ShowWindow(hwnd(), SW_HIDE);
}

void TfrmPleaseWait::btnCancelClick() {
  if (onCancel) onCancel();
  cancelled_ = true;
  CloseWait();
}

void TfrmPleaseWait::OnClose(CloseAction& action) {
  // The title bar's close button and Esc are a Cancel, where the caller offers one; a wait
  // that cannot be cancelled stays until its caller closes it.
  if (Offered(cancel_)) btnCancelClick();
  action = CloseAction::None;
}

// --- TfrmProgress -------------------------------------------------------------------

bool TfrmProgress::Create(HWND owner) {
  const int w = 420, h = 160;
  if (!CreateForm(owner, L"frmProgress", w, h, WS_EX_TOPMOST)) return false;
  indicator_.Create(hwnd(), 22, 44, 36);
  controls().Register(ControlKind::Animation, L"SplitFilesAnimate", indicator_.hwnd());
  auto& file = controls().Add({.kind = ControlKind::Other, .name = L"labFile", .parent = hwnd(),
                               .x = 70, .y = 46, .w = w - 90, .h = 30,
                               .style = SS_NOPREFIX | SS_PATHELLIPSIS});
  file_ = file.hwnd;
  UseFont(file_, UiFont());
  auto& bar = controls().Add({.kind = ControlKind::ProgressBar, .name = L"ProgressBar",
                              .parent = hwnd(), .x = 22, .y = 88, .w = w - 44, .h = 18});
  bar_ = bar.hwnd;
  ::SendMessageW(bar_, PBM_SETRANGE32, 0, 100);
  auto& cancel = controls().Add({.kind = ControlKind::Button, .name = L"btnCancel",
                                 .parent = hwnd(), .x = (w - 84) / 2, .y = h - 40, .w = 84, .h = 25,
                                 .text = CancelCaption()});
  cancel_ = cancel.hwnd;
  UseFont(cancel_, UiFont());
  cancel.onClick = [this] { btnCancelClick(); };
  return true;
}

void TfrmProgress::OnEveryShow() {
  Show(HelpButton(), false);
  // The title bar's close button acts as Cancel; the window stays until its caller closes it.
  if (Control* close = ControlOf(CloseButton())) close->onClick = [this] {
    if (Offered(cancel_)) btnCancelClick();
  };
  cancelled_ = false;
  if (::IsWindowVisible(indicator_.hwnd())) indicator_.Start();
}

void TfrmProgress::ShowProgress(HWND centreOn) {
  // No message loop here: the work it stands for runs on a worker, and the window paints
  // when the window thread is back in its own loop. A loop here could run a job's posted
  // end while the caller (itself such a posted call) is still busy.
  CentreOn(centreOn);
  FlatShow();
}

void TfrmProgress::CloseProgress() {
  indicator_.Stop();
  ::ShowWindow(hwnd(), SW_HIDE);
}

void TfrmProgress::btnCancelClick() {
  if (onCancel) onCancel();
  cancelled_ = true;
}

void TfrmProgress::OnClose(CloseAction& action) {
  if (Offered(cancel_)) btnCancelClick();
  action = CloseAction::None;
}

void TfrmProgress::SetFileText(const std::wstring& text) { ui::SetText(file_, text); }
void TfrmProgress::SetCancelVisible(bool visible) { Show(cancel_, visible); }
void TfrmProgress::SetAnimationVisible(bool visible) {
  Show(indicator_.hwnd(), visible);
  if (visible) indicator_.Start();
  else indicator_.Stop();
}

void TfrmProgress::SetMax(long long max) {
  max_ = max;
  UpdateBar();
}

void TfrmProgress::SetPosition(long long pos) {
  position_ = pos;
  UpdateBar();
}

int TfrmProgress::Percent() const {
  if (max_ <= 0) return 0;
  const long long p = position_ * 100 / max_;
  return static_cast<int>(p < 0 ? 0 : p > 100 ? 100 : p);
}

void TfrmProgress::UpdateBar() {
  ::SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(Percent()), 0);
}

}  // namespace vtl::ui
