// Main program entry: language, skin, the main window and its message loop.
#include <windows.h>

#include <commctrl.h>

#include "frame/appfolder.h"
#include "frame/language.h"
#include "frame/main/mainform.h"
#include "frame/ui/dialogs.h"
#include "frame/ui/flatform.h"
#include "frame/win/handles.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  vtl::win::ComInit com;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&icc);

  wchar_t lang[128] = {};
  ::GetPrivateProfileStringW(L"General", L"Lang", L"english", lang, 128,
                             (vtl::AppFolder() + L"vt.ini").c_str());
  vtl::Language().LoadFromFile(vtl::AppFolder() + L"\\Languages\\" + lang + L".lng");

  vtl::ui::TFlatFormSystem skin(vtl::AppFolder() + L"Data\\");
  vtl::ui::SetSkinSystem(&skin);
  vtl::ui::FlatDialogPrompts prompts;
  vtl::ui::SetDefaultPrompts(&prompts);

  vtl::TfrmMain main;
  if (!main.Create()) return 1;
  main.ShowCentred(show);
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!::IsDialogMessageW(main.hwnd(), &msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  return 0;
}
