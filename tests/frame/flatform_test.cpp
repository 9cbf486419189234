#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "frame/appfolder.h"
#include "frame/language.h"
#include "frame/ui/background_job.h"
#include "frame/ui/dialogs.h"
#include "frame/ui/flatform.h"
#include "frame/ui/gdi.h"
#include "frame/ui/msgbox_layout.h"
#include "support/control_names.h"
#include "support/fixtures.h"
#include "support/ui_helpers.h"

using namespace vtl;
using namespace vtl::ui;

namespace {

class CountingForm : public TFlatForm {
public:
  int firstShows = 0, everyShows = 0;

protected:
  void OnFirstShow() override { ++firstShows; }
  void OnEveryShow() override { ++everyShows; }
};

LRESULT HitTest(HWND wnd, int x, int y) {
  POINT pt{x, y};
  ::ClientToScreen(wnd, &pt);
  return ::SendMessageW(wnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
}

}  // namespace

TEST(FlatForm, SkinIsRebuiltOnlyWhenTheSizeChanged) {
  CountingForm form;
  ASSERT_TRUE(form.CreateForm(nullptr, L"frmTest", 300, 200));
  form.FlatShow();
  EXPECT_EQ(form.SkinBuildCount(), 1);
  form.Close();
  form.FlatShow();
  EXPECT_EQ(form.SkinBuildCount(), 1);
  form.Close();
  ::SetWindowPos(form.hwnd(), nullptr, 0, 0, 320, 220, SWP_NOMOVE | SWP_NOZORDER);
  form.FlatShow();
  EXPECT_EQ(form.SkinBuildCount(), 2);
  EXPECT_TRUE(form.SkinBuiltAt(320, 220));
  // The language texts and the form's own first-show work run once only.
  EXPECT_EQ(form.firstShows, 1);
  EXPECT_EQ(form.everyShows, 3);
}

TEST(FlatForm, TitleBarDragsExceptOverTheTitleButtons) {
  TFlatForm form;
  ASSERT_TRUE(form.CreateForm(nullptr, L"frmTest", 300, 200));
  form.FlatShow();
  test::Settle();
  const int bar = form.TitleBarHeight();
  EXPECT_EQ(HitTest(form.hwnd(), 40, bar / 2), HTCAPTION);
  EXPECT_EQ(HitTest(form.hwnd(), 40, bar), HTCAPTION);
  EXPECT_EQ(HitTest(form.hwnd(), 40, bar + 1), HTCLIENT);
  // The hidden help button's area is not a drag area either.
  ASSERT_FALSE(::IsWindowVisible(form.HelpButton()));
  EXPECT_EQ(HitTest(form.hwnd(), 300 - 14 - 48 + 5, 10), HTCLIENT);
  EXPECT_EQ(HitTest(form.hwnd(), 300 - 14 - 22 + 5, 10), HTCLIENT);
}

TEST(FlatForm, CaptionsComeFromTheLanguageAtFirstShowOnly) {
  TLanguage& lang = Language();
  lang.LoadFromBytes("[labHello]\nCaption=Hello|there\n");
  TFlatForm form;
  ASSERT_TRUE(form.CreateForm(nullptr, L"frmTest", 300, 200));
  HWND label = form.controls()
                   .Add({.kind = ControlKind::Label, .name = L"labHello", .parent = form.hwnd(),
                         .x = 20, .y = 40, .w = 200, .h = 40, .text = L"design"})
                   .hwnd;
  HWND other = form.controls()
                   .Add({.kind = ControlKind::Label, .name = L"labOther", .parent = form.hwnd(),
                         .x = 20, .y = 90, .w = 200, .h = 20, .text = L"kept"})
                   .hwnd;
  form.FlatShow();
  EXPECT_EQ(GetText(label), L"Hello\r\nthere");
  EXPECT_EQ(GetText(other), L"kept");
  SetText(label, L"changed by code");
  form.Close();
  form.FlatShow();
  EXPECT_EQ(GetText(label), L"changed by code");
  lang.Unload();
}

TEST(FlatMessageBox, ButtonsEndItWithTheirResults) {
  FlatDialogPrompts prompts;
  struct Case { ButtonSet set; const wchar_t* press; int result; };
  const Case cases[] = {
      {bsYesNo, L"btnNo", mrNo}, {bsYesNo, L"btnYes", mrYes}, {bsOk, L"btnOk", mrOk},
      {bsYesAllNoAllCancel, L"btnYesToAll", mrYesToAll}, {bsYesNoCancel, L"btnCancel", mrCancel},
      {static_cast<ButtonSet>(1), L"btnOk", mrOk},  // a set the box does not know still has a way out
  };
  for (const auto& c : cases) {
    std::wstring pressed = c.press;
    int width = 0;
    test::WhenIdle([&] {
      HWND box = test::ActivePopup();
      RECT rc;
      ::GetWindowRect(box, &rc);
      width = rc.right - rc.left;
      // The close request of the title bar is ignored: only the buttons end it.
      ::SendMessageW(box, WM_CLOSE, 0, 0);
      ::SendMessageW(FindControl(box, pressed), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(prompts.MessageBox(nullptr, L"Vantrel 2", L"Delete it?", c.set, iconQuestion), c.result);
    if (c.set == bsYesNo) {
      EXPECT_GE(width, 292);
    }
  }
}

TEST(FlatMessageBox, ShowMessageHasOkAndTheExclamationIcon) {
  TfrmFlatMessageBox box;
  ASSERT_TRUE(box.Build(nullptr, L"Vantrel 2", L"Done.", bsOk, iconExclamation));
  EXPECT_NE(test::Named(box, L"btnOk"), nullptr);
  EXPECT_EQ(test::FindNamed(box.controls(), L"btnYes"), nullptr);
  EXPECT_EQ(box.icon(), iconExclamation);
  // Looked at while the box is on screen: it offers no title-bar close button.
  bool boxShown = false, closeShown = true;
  test::WhenIdle([&] {
    boxShown = ::IsWindowVisible(box.hwnd()) != FALSE;
    closeShown = ::IsWindowVisible(box.CloseButton()) != FALSE;
    ::SendMessageW(test::Named(box, L"btnOk"), BM_CLICK, 0, 0);
  });
  EXPECT_EQ(box.FlatShowModal(), mrOk);
  EXPECT_TRUE(boxShown);
  EXPECT_FALSE(closeShown);
}

// A very long text (a 5,000-character program name with its command) gives a box that fits
// the work area, title and buttons on screen, with the command's line still in its text;
// one taller than the screen scrolls inside the box.
TEST(FlatMessageBox, LongTextsFitTheWorkArea) {
  RECT work;
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  enum Scroll { kEither, kNo, kYes };
  struct Case {
    std::wstring text;
    Scroll scrolls;
    const wchar_t* lastWords;
  } cases[] = {
      // Wrapped, it may still be taller than the screen: then it scrolls; either way it fits.
      {std::wstring(5000, L'W') + L"\r\n\r\nUninstall command: C:\\Tools\\uninst.exe /x", kEither, L"C:\\Tools\\uninst.exe /x"},
      {std::wstring(300, L'W') + L" and a few words", kNo, L"words"},
      {[] {
         std::wstring t;
         for (int i = 0; i < 400; ++i) t += L"Line " + std::to_wstring(i) + L" of a long report\r\n";
         return t + L"The end.";
       }(),
       kYes, L"The end."},
  };
  for (const Case& c : cases) {
    TfrmFlatMessageBox box;
    ASSERT_TRUE(box.Build(nullptr, L"Vantrel 2", c.text, bsYesNo, iconInformation));
    RECT rc;
    ::GetWindowRect(box.hwnd(), &rc);
    EXPECT_GE(rc.left, work.left);
    EXPECT_GE(rc.top, work.top);
    EXPECT_LE(rc.right, work.right);
    EXPECT_LE(rc.bottom, work.bottom);
    RECT yes;
    ::GetWindowRect(test::Named(box, L"btnYes"), &yes);
    EXPECT_LE(yes.bottom, rc.bottom);
    wchar_t cls[32] = {};
    ::GetClassNameW(test::Named(box, L"Label1"), cls, 32);
    if (c.scrolls != kEither) {
      EXPECT_EQ(_wcsicmp(cls, L"Edit") == 0, c.scrolls == kYes);
    }
    const int n = ::GetWindowTextLengthW(test::Named(box, L"Label1"));
    std::wstring shown(static_cast<size_t>(n) + 1, L'\0');
    ::GetWindowTextW(test::Named(box, L"Label1"), shown.data(), n + 1);
    EXPECT_NE(shown.find(c.lastWords), std::wstring::npos);
  }
}

TEST(FlatInputQuery, LimitsTheTextAndCancelKeepsTheValue) {
  FlatDialogPrompts prompts;
  InputQueryArgs args{L"Session", L"Name:", L"old", 0, 255};
  test::WhenIdle([] {
    HWND dlg = test::ActivePopup();
    HWND edit = FindControl(dlg, L"edSession");
    ::SetWindowTextW(edit, std::wstring(300, L'x').c_str());
    ::SendMessageW(edit, WM_CHAR, L'y', 0);  // typing is refused past the limit
    ::SendMessageW(FindControl(dlg, L"btnCancel"), BM_CLICK, 0, 0);
  });
  EXPECT_FALSE(prompts.InputQuery(nullptr, args));
  EXPECT_EQ(args.value, L"old");

  test::WhenIdle([] {
    HWND dlg = test::ActivePopup();
    HWND edit = FindControl(dlg, L"edSession");
    ::SendMessageW(edit, EM_SETSEL, 0, -1);
    for (int i = 0; i < 300; ++i) ::SendMessageW(edit, WM_CHAR, L'a', 0);
    ::SendMessageW(FindControl(dlg, L"btnOK"), BM_CLICK, 0, 0);
  });
  ASSERT_TRUE(prompts.InputQuery(nullptr, args));
  EXPECT_EQ(args.value, std::wstring(255, L'a'));

  // Enter in the edit confirms, as the OK button does.
  test::WhenIdle([] {
    HWND edit = FindControl(test::ActivePopup(), L"edSession");
    ::SetWindowTextW(edit, L"typed");
    ::SetFocus(edit);
    ::PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  });
  ASSERT_TRUE(prompts.InputQuery(nullptr, args));
  EXPECT_EQ(args.value, L"typed");
}

TEST(Pictures, ADesignTimePathIsReadFromTheApplicationFolder) {
  // A picture of ours under the application folder, named as the design tools store it.
  const std::wstring folder = AppFolder() + L"Data";
  ::CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring placed = folder + L"\\vtl-design-path-test.bmp";
  test::WriteFile(placed, test::ReadFile(test::SourcePath(L"installation\\Data\\bg.bmp")));
  Bitmap found(LoadBitmapFile(L"..\\Bin\\Data\\vtl-design-path-test.bmp"));
  Bitmap missing(LoadBitmapFile(L"..\\Bin\\Data\\no such picture.bmp"));
  ::DeleteFileW(placed.c_str());
  EXPECT_NE(found.get(), nullptr);
  EXPECT_EQ(missing.get(), nullptr);
}

TEST(ShippedLanguage, HasEveryTitleTheMainWindowShows) {
  TLanguage lang;
  lang.LoadFromFile(test::SourcePath(L"installation\\Languages\\english.lng"));
  ASSERT_TRUE(lang.HasSection(L"Messages"));
  EXPECT_EQ(lang.GetText(L"Application", L"Caption"), L"Vantrel 2");
  for (const char* key : {"sLoading", "sLoading1", "sLoading2", "sLoading3", "sLoading4",
                          "sLoading5", "sModJunkFiles", "sModDuplicateFiles",
                          "sModRestoreDeletedFiles", "sModSystemTweak", "sPleaseWait",
                          "S_ViewReportConfirm", "sNothingFound"}) {
    const std::wstring k(key, key + strlen(key));
    EXPECT_NE(lang.GetMessage(k), k) << key;
  }
  // The Clean All menu and the row menu name the same action the same way.
  EXPECT_EQ(lang.GetMessage(L"mnSchredFiles").rfind(lang.GetMessage(L"mnSchredFile"), 0), 0u);
}

#include "frame/ui/waitforms.h"

TEST(PleaseWait, CancelReachesTheAttachmentAndEachShowStartsAfresh) {
  Language().LoadFromBytes("[btnCancel]\nCaption=Stop it\n");
  TfrmPleaseWait wait;
  ASSERT_TRUE(wait.Create(nullptr));
  TfrmProgress progress;
  ASSERT_TRUE(progress.Create(nullptr));
  // Both windows' Cancel reads as the language file has it.
  EXPECT_EQ(GetText(test::Named(wait, L"btnCancel")), L"Stop it");
  EXPECT_EQ(GetText(test::Named(progress, L"btnCancel")), L"Stop it");
  Language().Unload();
  bool stop = false;
  wait.onCancel = [&stop] { stop = true; };
  wait.ShowPleaseWait(L"Scanning", true);
  EXPECT_TRUE(::IsWindowVisible(test::Named(wait, L"btnCancel")));
  ::SendMessageW(test::Named(wait, L"btnCancel"), BM_CLICK, 0, 0);
  EXPECT_TRUE(stop);
  EXPECT_TRUE(wait.Cancelled());
  EXPECT_FALSE(::IsWindowVisible(wait.hwnd()));

  wait.ShowPleaseWait(L"Again", false);
  EXPECT_FALSE(wait.Cancelled());
  EXPECT_FALSE(::IsWindowVisible(test::Named(wait, L"btnCancel")));
  EXPECT_EQ(GetText(test::Named(wait, L"labText")), L"Again");
  // Without Cancel, neither the title bar's close nor Esc cancels or closes the wait.
  stop = false;
  ::SendMessageW(wait.hwnd(), WM_CLOSE, 0, 0);
  ::SendMessageW(wait.hwnd(), WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(stop);
  EXPECT_FALSE(wait.Cancelled());
  EXPECT_TRUE(::IsWindowVisible(wait.hwnd()));
  wait.CloseWait();

  wait.ShowPleaseWait(L"Once more", true);  // with Cancel, Esc is Cancel
  ::SendMessageW(wait.hwnd(), WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(stop);
  EXPECT_TRUE(wait.Cancelled());
  EXPECT_FALSE(::IsWindowVisible(wait.hwnd()));
}

TEST(Progress, CancelReachesTheAttachmentAndTheWindowStays) {
  TfrmProgress progress;
  ASSERT_TRUE(progress.Create(nullptr));
  int stops = 0;
  progress.onCancel = [&] { ++stops; };
  progress.ShowProgress(nullptr);
  progress.SetMax(200);
  progress.SetPosition(50);
  EXPECT_EQ(progress.Percent(), 25);
  ::SendMessageW(progress.CloseButton(), BM_CLICK, 0, 0);  // the title bar's close is Cancel
  EXPECT_TRUE(progress.Cancelled());
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(::IsWindowVisible(progress.hwnd()));
  progress.CloseProgress();

  progress.ShowProgress(nullptr);  // the next use starts with Cancelled false
  EXPECT_FALSE(progress.Cancelled());
  // A loop that hid Cancel cannot be cancelled from the title bar or by Esc either.
  progress.SetCancelVisible(false);
  ::SendMessageW(progress.CloseButton(), BM_CLICK, 0, 0);
  ::SendMessageW(progress.hwnd(), WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(progress.Cancelled());
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(::IsWindowVisible(progress.hwnd()));
  progress.CloseProgress();
}

#include "frame/ui/speedbutton.h"

TEST(SpeedButton, HoverPictureLastsUntilTheMouseHasLeft) {
  TFlatForm form;
  ASSERT_TRUE(form.CreateForm(nullptr, L"frmTest", 200, 120));
  form.FlatShow();
  TRoundedFlatSpeedButton button;
  ASSERT_TRUE(button.Create(form.hwnd(), 40, 50));
  RECT rc;
  ::GetWindowRect(button.hwnd(), &rc);
  ::SetCursorPos(rc.left + 5, rc.top + 5);
  ::SendMessageW(button.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(button.MouseOver());
  EXPECT_EQ(ChooseGlyph(2, button.State(), button.MouseOver()).index, 1);
  ::SetCursorPos(rc.right + 60, rc.bottom + 60);
  // The shared timer notices the mouse has gone; a busy machine may take a few ticks.
  for (int i = 0; i < 200 && button.MouseOver(); ++i) test::Settle(1);
  EXPECT_FALSE(button.MouseOver());
  EXPECT_EQ(ChooseGlyph(2, button.State(), button.MouseOver()).index, 0);
}

TEST(SpeedButton, GroupKeepsOneButtonDown) {
  TFlatForm form;
  ASSERT_TRUE(form.CreateForm(nullptr, L"frmTest", 200, 120));
  TRoundedFlatSpeedButton a, b;
  ASSERT_TRUE(a.Create(form.hwnd(), 10, 50));
  ASSERT_TRUE(b.Create(form.hwnd(), 40, 50));
  a.SetGroupIndex(1);
  b.SetGroupIndex(1);
  ::SendMessageW(a.hwnd(), BM_CLICK, 0, 0);
  EXPECT_TRUE(a.Down());
  EXPECT_EQ(a.State(), SpeedState::Exclusive);
  ::SendMessageW(b.hwnd(), BM_CLICK, 0, 0);
  EXPECT_TRUE(b.Down());
  EXPECT_FALSE(a.Down());
  ::SendMessageW(b.hwnd(), BM_CLICK, 0, 0);  // the last one down cannot be released
  EXPECT_TRUE(b.Down());
}

// Long work on a worker: what it posts runs on the window thread in order, then its end,
// however many calls it posts (more than a thread's message queue holds);
// Stop reaches it through the flag and through the WorkControl it hands on; a job that
// throws still ends.
TEST(BackgroundJob, PostsRunInOrderOnTheWindowThreadThenTheEnd) {
  constexpr int kCalls = 20000;
  const DWORD windowThread = ::GetCurrentThreadId();
  std::vector<int> seen;
  DWORD workerThread = 0;
  bool wrongThread = false;
  auto job = BackgroundJob::Start(
      [&](const BackgroundJob::Context& c) {
        workerThread = ::GetCurrentThreadId();
        for (int i = 0; i < kCalls; ++i)
          c.Post([&, i] {
            wrongThread |= ::GetCurrentThreadId() != windowThread;
            seen.push_back(i);
          });
      },
      [&] {
        wrongThread |= ::GetCurrentThreadId() != windowThread;
        seen.push_back(-1);
      });
  EXPECT_TRUE(seen.empty());  // nothing runs inside Start
  BackgroundJob::WaitForAll();
  ASSERT_EQ(seen.size(), static_cast<size_t>(kCalls) + 1);
  for (int i = 0; i < kCalls; ++i) ASSERT_EQ(seen[static_cast<size_t>(i)], i);
  EXPECT_EQ(seen.back(), -1);
  EXPECT_FALSE(wrongThread);
  EXPECT_NE(workerThread, windowThread);
  EXPECT_TRUE(job->Finished());
  EXPECT_EQ(BackgroundJob::Running(), 0);
}

TEST(BackgroundJob, StopReachesTheJobAndAFailedJobStillEnds) {
  bool started = false, sawStop = false, ended = false;
  auto job = BackgroundJob::Start(
      [&](const BackgroundJob::Context& c) {
        c.Post([&] { started = true; });
        const WorkControl work = c.Work();
        while (!work.Stopped()) ::Sleep(1);
        sawStop = c.Stopped();
      },
      [&] { ended = true; });
  for (int i = 0; i < 1000 && !started; ++i) test::Settle(1);
  ASSERT_TRUE(started);
  EXPECT_FALSE(ended);
  job->Stop();
  BackgroundJob::WaitForAll();
  EXPECT_TRUE(sawStop);
  EXPECT_TRUE(ended);

  bool failedEnded = false;
  BackgroundJob::Start([](const BackgroundJob::Context&) { throw std::runtime_error("lost"); },
                       [&] { failedEnded = true; });
  BackgroundJob::WaitForAll();
  EXPECT_TRUE(failedEnded);
}
