// Main program entry: one instance per executable path, the skin, the language, the
// splash with its start-up log, the main window, the message loop.
#include <windows.h>

#include <commctrl.h>

#include <optional>
#include <string>

#include "app/features.h"
#include "frame/appfolder.h"
#include "frame/language.h"
#include "frame/main/mainform.h"
#include "frame/main/startup.h"
#include "frame/settings.h"
#include "frame/strings.h"
#include "frame/ui/dialogs.h"
#include "frame/ui/flatform.h"
#include "frame/ui/keyboard.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/ui/prompts.h"
#include "frame/ui/waitforms.h"
#include "frame/win/handles.h"

// A second start of the same executable path brings the first instance forward and exits with 0
// before any setup.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  vtl::TraceStartup(L"entry");
  wchar_t exe[MAX_PATH * 4] = {};
  ::GetModuleFileNameW(nullptr, exe, static_cast<DWORD>(std::size(exe)));
  vtl::SingleInstance instance(exe);
  if (!instance.IsFirst()) {
    instance.ActivateFirst();
    return 0;
  }

  vtl::win::ComInit com;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&icc);

  vtl::ui::TFlatFormSystem skin(vtl::AppFolder() + L"Data\\");
  vtl::ui::SetSkinSystem(&skin);
  vtl::TraceStartup(L"single instance, common controls, skin");
  // Before anything reads it: a file that cannot be read would be overwritten at close.
  const std::optional<std::wstring> settingsAside = vtl::SetAsideUnreadableIni(vtl::Settings::DefaultPath());
  const vtl::Settings settings(vtl::Settings::DefaultPath());
  const std::wstring languageFile = vtl::AppFolder() + L"Languages\\" + settings.Lang() + L".lng";
  // A failure does not stop the start; it is reported only after the main window is shown.
  const bool languageOk = vtl::LoadLanguageFile(vtl::Language(), languageFile);
  vtl::ui::FlatDialogPrompts prompts;
  vtl::ui::SetDefaultPrompts(&prompts);
  vtl::TraceStartup(L"settings, language");

  vtl::StartupLog log(vtl::AppFolder() + L"log.txt");
  vtl::TfrmSplash splash(log);
  splash.Create();
  splash.FlatShow();
  splash.SetStatus(vtl::Language().GetMessage(L"sLoading"));
  splash.SetStatus(L"Loading Main Window...");
  vtl::TraceStartup(L"splash shown");

  vtl::TfrmMain main;
  vtl::AddFeatures(main);
  // Destroying the main window posts WM_QUIT, which ends the message loop below.
  main.onDestroyed = [] { ::PostQuitMessage(0); };
  // The features build their pages once the window is up, or as soon as one is turned to.
  if (!main.Create([&](const std::wstring& text) { splash.SetStatus(text); }, true)) return 1;
  vtl::TraceStartup(L"main window built");
  // Done only after Create, so a later instance has a window handle to activate.
  instance.Publish(main.hwnd());
  splash.SetStatus(vtl::Language().GetMessage(L"sLoading"));

  ::ShowWindow(splash.hwnd(), SW_HIDE);
  main.ShowCentred(show);
  vtl::TraceStartup(L"main window painted");
  // Lets the pending messages of the first show run before the problem reports and the set-aside
  // and language notices appear above the window.
  vtl::ui::ProcessMessages();
  vtl::TraceStartup(L"main window shown");
  main.ReportStoreProblems();
  // Puts the path into the language's message for the key and shows it with the application's
  // caption, owned by the main window.
  const auto tell = [&](const wchar_t* key, const std::wstring& path) {
    vtl::ui::FlatMessageBox(main.hwnd(), vtl::Language().GetText(L"Application", L"Caption"),
                            vtl::FormatText(vtl::Language().GetMessage(key), {path}), vtl::ui::bsOk,
                            vtl::ui::iconExclamation);
  };
  if (settingsAside) tell(L"sSettingsSetAside", *settingsAside);
  if (!languageOk) tell(L"sLanguageFileUnusable", languageFile);

  // GetMessageW returns -1 on error, so the > 0 test ends the loop on an error as well as on
  // WM_QUIT.
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) vtl::ui::DispatchLoopMessage(msg);
  return 0;
}
