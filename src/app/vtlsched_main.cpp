// Tray scheduler entry: one instance per installation, the skin, the language of "vt.ini",
// the scheduler window with its tray icon, the message loop.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include "frame/appfolder.h"
#include "frame/language.h"
#include "frame/settings.h"
#include "frame/trace.h"
#include "frame/ui/dialogs.h"
#include "frame/ui/flatform.h"
#include "frame/ui/keyboard.h"
#include "frame/ui/single_instance.h"
#include "frame/win/handles.h"
#include "res/art_ids.h"
#include "scheduler/schedfunc.h"
#include "scheduler/ui/schedmain.h"

int WINAPI wWinMain(HINSTANCE module, HINSTANCE, PWSTR, int) {
  wchar_t exe[MAX_PATH * 4] = {};
  ::GetModuleFileNameW(nullptr, exe, static_cast<DWORD>(std::size(exe)));
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  const vtl::SchedStartOptions options = vtl::ParseSchedCommandLine(argv ? argc : 0, argv);
  if (argv) ::LocalFree(argv);

  vtl::SingleInstance instance(exe);
  if (!instance.IsFirst()) {
    // The running scheduler sits hidden in the tray: coming to the front means showing
    // its window, unless this start asked for none.
    if (HWND first = instance.FirstWindow(); first && !options.hide)
      ::PostMessageW(first, vtl::kSchedOpenMessage, 0, ::GetCurrentProcessId());
    return 0;
  }

  vtl::win::ComInit com;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_DATE_CLASSES};
  ::InitCommonControlsEx(&icc);

  vtl::ui::TFlatFormSystem skin(vtl::AppFolder() + L"Data\\");
  vtl::ui::SetSkinSystem(&skin);
  const vtl::Settings settings(vtl::Settings::DefaultPath());
  vtl::Language().LoadFromFile(vtl::AppFolder() + L"Languages\\" + settings.Lang() + L".lng");
  vtl::ui::FlatDialogPrompts prompts;
  vtl::ui::SetDefaultPrompts(&prompts);

  auto icon = [module](int id) {
    return static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON,
                                           ::GetSystemMetrics(SM_CXSMICON),
                                           ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  };
  vtl::TfrmSchedulerMain main(vtl::SchedSettings::DefaultPath(), exe);
  if (!main.Create(options, icon(IDI_TRAY_ENABLED), icon(IDI_TRAY_DISABLED))) return 1;
  instance.Publish(main.hwnd());
  // What the scheduler absorbs is written where its user reads what it did.
  vtl::SetTraceSink([&main](std::wstring_view line) {
    main.Log().AppendLine(std::wstring(line), vtl::NowLocal());
  });

  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) vtl::ui::DispatchLoopMessage(msg);
  main.SaveAtExit();
  vtl::SetTraceSink({});
  return 0;
}
