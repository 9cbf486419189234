// Shutdown helper started by the scheduled shutdown job, with no arguments or with "ask".
// With "ask" the user sees a countdown and may cancel or shut down at once; when the count
// runs out the computer shuts down as if nobody were there.
#include <windows.h>

#include <commctrl.h>

#include "frame/appfolder.h"
#include "frame/language.h"
#include "frame/settings.h"
#include "frame/ui/dialogs.h"
#include "frame/ui/flatform.h"
#include "frame/ui/gdi.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/win/handles.h"
#include "sysconfig/powerdown.h"
#include "sysconfig/sysreg.h"

namespace {

using vtl::ui::ControlKind;

class TfrmPowerDown : public vtl::ui::TFlatForm {
public:
  bool Create() {
    const vtl::TLanguage& lang = vtl::Language();
    const int w = 400, h = 150;
    // A topmost window with no owner, so the countdown stays in front of other programs' windows.
    if (!CreateForm(nullptr, L"frmPowerDown", w, h, WS_EX_TOPMOST)) return false;
    SetFormCaption(lang.GetMessage(L"sPowerDownTitle"));
    vtl::ui::Show(HelpButton(), false);
    label_ = controls().Add({.kind = ControlKind::Other, .name = L"labPowerDownCountdown",
                             .parent = hwnd(), .x = 20, .y = 52, .w = w - 40, .h = 36}).hwnd;
    Font(label_);
    // Every button is 120 by 25 pixels, 42 pixels above the bottom edge, and closes the modal loop
    // with the result it is given.
    auto button = [&](const wchar_t* name, const std::wstring& text, int x, int result) {
      auto& b = controls().Add({.kind = ControlKind::Button, .name = name, .parent = hwnd(), .x = x,
                                .y = h - 42, .w = 120, .h = 25, .text = text});
      Font(b.hwnd);
      b.onClick = [this, result] { SetModalResult(result); };
    };
    // Right-aligned pair: Cancel spans 260 to 380 (a 20-pixel margin in the 400 width), and this
    // one spans 132 to 252, 8 pixels to its left.
    button(L"btnPowerDownNow", lang.GetMessage(L"sPowerDownNow"), w - 20 - 120 - 8 - 120, vtl::ui::mrOk);
    button(L"btnPowerDownCancel", lang.GetMessage(L"sPowerDownCancel"), w - 20 - 120, vtl::ui::mrCancel);
    // Fills the label with the full count before the first tick, which comes only after a second.
    ShowLeft();
    CentreOnScreen();
    ::SetTimer(hwnd(), 1, 1000, nullptr);
    return true;
  }

protected:
  // Handles only timer 1 and returns false for every other message. Each tick takes one second
  // off; at zero the timer stops and the form ends with mrOk, the same result as the Now button.
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
    if (msg != WM_TIMER || wp != 1) return false;
    if (--left_ <= 0) {
      ::KillTimer(hwnd(), 1);
      SetModalResult(vtl::ui::mrOk);
    }
    // Runs on the last tick too, so the label reads 0 as the form closes.
    ShowLeft();
    result = 0;
    return true;
  }

private:
  static void Font(HWND w) { ::SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(vtl::ui::UiFont()), FALSE); }
  void ShowLeft() {
    std::wstring text = vtl::Language().GetMessage(L"sPowerDownCountdown");
    const size_t at = text.find(L"%d");
    // Only the first %d is filled in, and a negative count shows as 0; a message without %d is
    // shown unchanged.
    if (at != std::wstring::npos) text.replace(at, 2, std::to_wstring(left_ > 0 ? left_ : 0));
    vtl::ui::SetText(label_, text);
  }

  HWND label_ = nullptr;
  int left_ = vtl::kPowerDownCountdown;
};

}  // namespace

// Reads the options from the command line, then sets up COM, the common controls, the skin, the
// language from the saved settings and the dialog prompts, all before RunPowerDown can show a form
// or message box. Its return value is the process's exit code.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const vtl::PowerDownOptions options = vtl::ParsePowerDownArgs(::GetCommandLineW());
  vtl::win::ComInit com;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&icc);
  vtl::ui::TFlatFormSystem skin(vtl::AppFolder() + L"Data\\");
  vtl::ui::SetSkinSystem(&skin);
  const vtl::Settings settings(vtl::Settings::DefaultPath());
  vtl::Language().LoadFromFile(vtl::AppFolder() + L"Languages\\" + settings.Lang() + L".lng");
  vtl::ui::FlatDialogPrompts prompts;
  vtl::ui::SetDefaultPrompts(&prompts);

  vtl::PowerDownCalls calls;
  // Confirms only when the form was created and ended with mrOk, either from the Now button or
  // because the count ran out.
  calls.confirm = [] {
    TfrmPowerDown form;
    return form.Create() && form.FlatShowModal() == vtl::ui::mrOk;
  };
  // A failed shutdown is reported with the system's error text. The code is returned whether it
  // succeeded or not.
  calls.shutdown = [] {
    const DWORD rc = vtl::SystemShutdown();
    if (rc != ERROR_SUCCESS) {
      const std::wstring why = vtl::SystemErrorText(rc);
      vtl::ui::FlatMessageBox(nullptr, vtl::Language().GetMessage(L"sPowerDownTitle"),
                              vtl::Language().GetMessage(L"sPowerDownFailed") + L"\r\n" + why,
                              vtl::ui::bsOk, vtl::ui::iconStop);
    }
    return rc;
  };
  return vtl::RunPowerDown(options, calls);
}
