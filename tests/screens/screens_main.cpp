// Renders every page of the main window and every dialog into BMP files, for people to
// look at (scripts/screenshots turns them into PNG files).
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>
#include <string>

#include "app/features.h"
#include "backup/report.h"
#include "backup/ui/backup_feature.h"
#include "backup/ui/ftp_connections.h"
#include "backup/ui/view_report.h"
#include "cleanup/disposal.h"
#include "cleanup/modes.h"
#include "cleanup/ui/cleanup_feature.h"
#include "cleanup/ui/junk_edit.h"
#include "frame/appfolder.h"
#include "frame/format.h"
#include "frame/language.h"
#include "frame/main/about.h"
#include "frame/main/mainform.h"
#include "frame/main/startup.h"
#include "frame/strings.h"
#include "frame/ui/background_job.h"
#include "frame/ui/dialogs.h"
#include "frame/ui/flatform.h"
#include "frame/ui/listview.h"
#include "frame/ui/waitforms.h"
#include "frame/ui/window.h"
#include "frame/win/handles.h"
#include "privacy/ui/privacy_feature.h"
#include "scheduler/ui/schedmain.h"
#include "support/control_names.h"
#include "support/sample_run.h"
#include "sysconfig/shutdown_job.h"
#include "sysconfig/ui/shutdown_page.h"
#include "sysconfig/ui/startup_page.h"
#include "sysconfig/ui/sysconfig_feature.h"
#include "sysconfig/ui/tweak_page.h"

namespace {

// Output folder taken from the first argument; every picture is written there as the given name
// plus ".bmp", joined with a single backslash.
std::wstring g_out;

// Pumps pending messages eight times with a 25 ms sleep between rounds, at least about 200 ms in
// all, so that layout, painting and background updates reach the screen before a capture.
void Settle() {
  for (int i = 0; i < 8; ++i) {
    vtl::ui::ProcessMessages();
    ::Sleep(25);
  }
}

// Declared ahead because SaveWindow uses it before its definition below.
bool SaveRect(const RECT& rc, const std::wstring& name);

// Captures the screen area under the window's rectangle rather than the window itself, so the
// window must be visible and on top; anything overlapping it lands in the picture too.
bool SaveWindow(HWND wnd, const std::wstring& name) {
  Settle();
  RECT rc;
  ::GetWindowRect(wnd, &rc);
  return SaveRect(rc, name);
}

// Captures a rectangle without calling Settle first, which the timer callbacks below need when a
// menu loop is already running.
void SaveScreen(const RECT& rc, const std::wstring& name) { SaveRect(rc, name); }

// Copies the screen pixels inside rc into a 24-bit DIB section and writes it out as a bottom-up
// BMP file; the result is true when the file could be created, and the write calls' outcomes are
// not checked.
bool SaveRect(const RECT& rc, const std::wstring& name) {
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  HDC screen = ::GetDC(nullptr);
  HDC mem = ::CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  // A positive height makes a bottom-up bitmap, the row order the BMP file keeps, so the bits can
  // be written out unchanged.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB};
  void* bits = nullptr;
  HBITMAP bmp = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // The bitmap is selected into the memory DC only for the BitBlt and then deselected, so it can
  // be deleted below.
  HGDIOBJ old = ::SelectObject(mem, bmp);
  ::BitBlt(mem, 0, 0, w, h, screen, rc.left, rc.top, SRCCOPY);
  ::SelectObject(mem, old);
  // BMP rows are padded to a multiple of 4 bytes: a width of 100 gives (300 + 3) & ~3 = 300 bytes,
  // a width of 101 gives (303 + 3) & ~3 = 304.
  const DWORD stride = ((static_cast<DWORD>(w) * 3 + 3) & ~3u);
  const DWORD size = stride * static_cast<DWORD>(h);
  // The file header records the total file size and the offset of the pixel data, which comes
  // straight after the two headers (14 + 40 = 54 bytes).
  BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(sizeof fh + sizeof bi.bmiHeader + size), 0, 0,
                      static_cast<DWORD>(sizeof fh + sizeof bi.bmiHeader)};
  // CREATE_ALWAYS overwrites a picture of the same name from an earlier run.
  HANDLE f = ::CreateFileW((g_out + L"\\" + name + L".bmp").c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
  DWORD done = 0;
  // When the file cannot be created nothing is written, but the GDI objects are still released
  // below.
  if (f != INVALID_HANDLE_VALUE) {
    ::WriteFile(f, &fh, sizeof fh, &done, nullptr);
    ::WriteFile(f, &bi.bmiHeader, sizeof bi.bmiHeader, &done, nullptr);
    ::WriteFile(f, bits, size, &done, nullptr);
    ::CloseHandle(f);
  }
  ::DeleteObject(bmp);
  ::DeleteDC(mem);
  ::ReleaseDC(nullptr, screen);
  return f != INVALID_HANDLE_VALUE;
}

void SaveScreen(const RECT& rc, const std::wstring& name);

// Saves whatever modal window or menu is up once the message loop is idle, then closes it.
std::wstring g_modalName;
// Timer callback run from inside whatever modal or menu loop is active. It kills its own timer so
// it fires once. If a popup menu window (system class "#32768") is visible, it saves and ends that
// menu; otherwise it saves the active window and posts WM_CLOSE so the modal loop returns to its
// caller.
void CALLBACK SaveModal(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  if (HWND menu = ::FindWindowW(L"#32768", nullptr); menu && ::IsWindowVisible(menu)) {
    SaveWindow(menu, g_modalName);
    ::EndMenu();
    return;
  }
  HWND active = ::GetActiveWindow();
  SaveWindow(active, g_modalName);
  ::PostMessageW(active, WM_CLOSE, 0, 0);
}
// Must be called before the call that blocks in a modal loop, since the timer only fires while
// some loop dispatches messages; a second call before the timer fires replaces the name.
void WhenModal(const std::wstring& name) {
  g_modalName = name;
  ::SetTimer(nullptr, 0, 400, SaveModal);
}

// Zero-pads to two digits so the pictures sort in order: 3 gives "03", 12 gives "12".
std::wstring Two(int i) { return (i < 10 ? L"0" : L"") + std::to_wstring(i); }

}  // namespace

// Returns 2 without an output folder and 1 when the main window cannot be created; otherwise it
// works through every section in order and returns 0.
int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  g_out = argv[1];
  // Lives to the end of wmain, so COM stays initialised for every window and job below.
  vtl::win::ComInit com;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&icc);
  vtl::Language().LoadFromFile(vtl::AppFolder() + L"Languages\\english.lng");
  // The skin object is local to wmain and its address is registered, so it has to outlive every
  // window created here.
  vtl::ui::TFlatFormSystem skin(vtl::AppFolder() + L"Data\\");
  vtl::ui::SetSkinSystem(&skin);

  {
    // The scope destroys the splash window and the log object before the log file is deleted after
    // it.
    vtl::StartupLog log(g_out + L"\\splash-log.txt");
    vtl::TfrmSplash splash(log);
    splash.Create();
    splash.FlatShow();
    splash.SetStatus(vtl::Language().GetMessage(L"sLoading3"));
    SaveWindow(splash.hwnd(), L"dialog_splash");
  }
  ::DeleteFileW((g_out + L"\\splash-log.txt").c_str());

  vtl::TfrmMain main;
  vtl::AddFeatures(main);
  // Page and dialog pictures need the created window, so a failure here ends the run.
  if (!main.Create()) return 1;
  main.CreateSharedDialogs();
  vtl::CleanupPages& cleanup = main.FeatureOf<vtl::CleanupFeature>()->Scans();
  main.ShowCentred(SW_SHOW);
  // The host's own page is shown with no mode and every other page in junk-file mode; each picture
  // is named after the page.
  for (const vtl::PageDecl& d : main.routes().Pages()) {
    main.SetMode(d.page == vtl::host_page::MainForm ? vtl::mdNone : vtl::mdJunkFiles);
    main.ShowPage(d.page);
    SaveWindow(main.hwnd(), L"main_" + std::wstring(d.page.Name()));
  }
  // The options pages are switched while the clean-options page is showing.
  main.ShowPage(vtl::host_page::CleanOptions);
  for (const vtl::OptionsPage p : main.optionsPages()) {
    main.ShowOptionsPage(p);
    SaveWindow(main.hwnd(), L"options_" + std::wstring(p.Name()));
  }
  // A real junk scan and a large-file scan over a small tree made for the pictures.
  {
    const std::wstring tree = vtl::AppFolder() + L"Temp\\screens-tree";
    // Creates the parent folder first, then a file of exactly size bytes of 'x'; the handle and
    // the write result are not checked.
    auto write = [](const std::wstring& path, size_t size) {
      ::SHCreateDirectoryExW(nullptr, path.substr(0, path.find_last_of(L'\\')).c_str(), nullptr);
      HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      std::string data(size, 'x');
      DWORD done = 0;
      ::WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &done, nullptr);
      ::CloseHandle(h);
    };
    write(tree + L"\\Reports\\~draft-2025.tmp", 48200);
    write(tree + L"\\Reports\\budget.xls.bak", 1203400);
    write(tree + L"\\Downloads\\installer.log.old", 5320);
    write(tree + L"\\Downloads\\video-raw.avi", 31457280);
    write(tree + L"\\Downloads\\setup-tool.exe", 26214400);
    write(tree + L"\\Projects\\build\\output.pdb", 8388608);
    write(tree + L"\\Projects\\cache\\thumbs.chk", 733);
    // The path list is emptied and reset before the tree is added as a target, so the scan covers
    // the drive entries and the tree.
    cleanup.btnClearAllPathsClick();
    cleanup.btnAllDrivesClick();
    cleanup.AddTarget(tree);
    main.FeatureButtonClick(L"btnJunkFiles");
    SaveWindow(main.hwnd(), L"scan_01_Drives");
    main.ShowPage(vtl::host_page::CleanOptions);
    SaveWindow(main.hwnd(), L"scan_02_CleanOptions_Junk");
    // Unchecks every drive row except the last, re-reading the count each round: with 3 rows, rows
    // 0 and 1 are unchecked and row 2 stays checked.
    for (int i = 0; i < ListView_GetItemCount(vtl::test::Named(main, L"DrivesList")) - 1; ++i)
      ListView_SetCheckState(vtl::test::Named(main, L"DrivesList"), i, FALSE);
    cleanup.StartScan();
    // Blocks until the scan's background jobs finish, so the results list is filled before it is
    // captured.
    vtl::ui::BackgroundJob::WaitForAll();
    cleanup.Results().CheckAllVisible(true);
    SaveWindow(main.hwnd(), L"scan_03_ScanResults_Junk");
    main.ShowPage(vtl::cleanup_page::ScanStatistics);
    SaveWindow(main.hwnd(), L"scan_04_ScanStatistics_Junk");
    main.FeatureButtonClick(L"btnLargeFiles");
    main.ShowPage(vtl::host_page::CleanOptions);
    // The large-file threshold is set to 1 so the files in the tree exceed it.
    cleanup.LargeValue().SetValue(1);
    SaveWindow(main.hwnd(), L"scan_05_CleanOptions_Large");
    cleanup.StartScan();
    vtl::ui::BackgroundJob::WaitForAll();
    SaveWindow(main.hwnd(), L"scan_06_ScanResults_Large");
    main.ShowPage(vtl::cleanup_page::ScanStatistics);
    SaveWindow(main.hwnd(), L"scan_07_ScanStatistics_Large");
    main.FeatureButtonClick(L"btnOldFiles");
    main.ShowPage(vtl::host_page::CleanOptions);
    SaveWindow(main.hwnd(), L"scan_08_CleanOptions_Old");
    main.ShowPage(vtl::cleanup_page::Scan);
    // The scan page is only shown, not run, so its title and current path are filled in by hand
    // for the picture.
    vtl::ui::SetText(vtl::test::Named(main, L"labScanTitle"), vtl::Language().GetMessage(L"sScanningDrives"));
    vtl::ui::SetText(vtl::test::Named(main, L"labScanningFileName"), tree + L"\\Projects\\build\\");
    SaveWindow(main.hwnd(), L"scan_09_Scan");

    // The results page with its menus, and the two dialogs it uses.
    main.FeatureButtonClick(L"btnLargeFiles");
    // A fresh large-file scan fills the results list that the row menu and the clean-all menu act
    // on.
    cleanup.StartScan();
    vtl::ui::BackgroundJob::WaitForAll();
    cleanup.Results().CheckAllVisible(true);
    vtl::ui::SelectRow(vtl::test::Named(main, L"lvScanResults"), 1);
    // Static because a lambda passed as a timer callback cannot capture; the callbacks read the
    // main window from here.
    static HWND s_main;
    // Each timer below is armed before the call that opens a menu; it fires inside that menu's
    // loop, captures the main window's area with the menu over it, and EndMenu lets the call
    // return.
    s_main = main.hwnd();
    ::SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
      ::KillTimer(nullptr, id);
      RECT rc;
      ::GetWindowRect(s_main, &rc);
      SaveScreen(rc, L"actions_01_RowMenu");
      ::EndMenu();
    });
    RECT lr;
    ::GetWindowRect(vtl::test::Named(main, L"lvScanResults"), &lr);
    // Opens the row menu at a point 120 by 60 pixels inside the list's top-left corner.
    cleanup.ShowRowMenu(POINT{lr.left + 120, lr.top + 60});
    ::SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
      ::KillTimer(nullptr, id);
      RECT rc;
      ::GetWindowRect(s_main, &rc);
      SaveScreen(rc, L"actions_02_CleanAllMenu");
      ::EndMenu();
    });
    RECT cb;
    ::GetWindowRect(vtl::test::Named(main, L"btnScanResultsCleanAll"), &cb);
    ::SetCursorPos(cb.left + 10, cb.top - 70);
    // The clean-all click opens its menu while the cursor sits just above the button; the second
    // timer captures it.
    cleanup.btnScanResultsCleanAllClick();
    cleanup.Filter().FlatShow();
    SaveWindow(cleanup.Filter().hwnd(), L"actions_03_FilterDialog");
    ::ShowWindow(cleanup.Filter().hwnd(), SW_HIDE);
    vtl::Record folder;
    folder.Set(L"Folder", tree + L"\\Downloads");
    // Two folders are added so the organize dialog has entries to list.
    main.tables().OraganizeToFolders().Append(folder);
    folder.Set(L"Folder", tree + L"\\Projects");
    main.tables().OraganizeToFolders().Append(folder);
    cleanup.Organize().FlatShow();
    SaveWindow(cleanup.Organize().hwnd(), L"actions_04_OrganizeDialog");
    ::ShowWindow(cleanup.Organize().hwnd(), SW_HIDE);

    // Duplicates: the options and the groups after a content scan.
    write(tree + L"\\Photos\\holiday.jpg", 2400000);
    // Three copies of one photo and two of a text file give the content scan two duplicate groups.
    write(tree + L"\\Backup\\Photos\\holiday.jpg", 2400000);
    write(tree + L"\\Downloads\\holiday (1).jpg", 2400000);
    write(tree + L"\\Projects\\notes.txt", 1800);
    write(tree + L"\\Backup\\notes.txt", 1800);
    main.FeatureButtonClick(L"btnDuplicateFiles");
    main.ShowPage(vtl::host_page::CleanOptions);
    SaveWindow(main.hwnd(), L"dups_01_Options");
    ::SendMessageW(vtl::test::Named(main, L"chkDupSameContent"), BM_CLICK, 0, 0);
    // BM_CLICK above simulates a user click, so the checkbox's handler runs before the scan
    // starts.
    cleanup.StartScan();
    vtl::ui::BackgroundJob::WaitForAll();
    SaveWindow(main.hwnd(), L"dups_02_Groups");
    {
      // The small dialogs that add a junk-file pattern or an allowed duplicate.
      vtl::TfrmJunkFilesOptionsEdit junk;
      // Each dialog is created, shown, captured and hidden; both are destroyed at the end of the
      // scope.
      junk.Create(main.hwnd());
      junk.FlatShow();
      SaveWindow(junk.hwnd(), L"dups_03_JunkPatternDialog");
      ::ShowWindow(junk.hwnd(), SW_HIDE);
      vtl::TfrmDuplicatesOptionsEdit allowed;
      allowed.Create(main.hwnd());
      allowed.FlatShow();
      SaveWindow(allowed.hwnd(), L"dups_04_AllowedDuplicateDialog");
      ::ShowWindow(allowed.hwnd(), SW_HIDE);
    }

    // A secure deletion, then the restore page and the folder cleaner page; the store keeps
    // nothing from earlier renderings.
    for (const vtl::Record& r : main.tables().RecoveryFiles().ReadAll()) {
      // A prefix test: rfind with a start position of 0 matches only at the start, so only records
      // from this tree are removed, together with their stored copies.
      if (r.Get(L"OriginalFileName").rfind(tree, 0) != 0) continue;
      ::DeleteFileW((r.Get(L"NewLocation") + r.Get(L"NewFileName")).c_str());
      main.tables().RecoveryFiles().Delete(r.RowId);
    }
    // Two files of the tree are disposed of so the restore page lists exactly these.
    vtl::DisposeFile(tree + L"\\Reports\\budget.xls.bak", true, false, main.tables().RecoveryFiles());
    vtl::DisposeFile(tree + L"\\Downloads\\installer.log.old", true, false, main.tables().RecoveryFiles());
    main.GroupButtonClick(vtl::Group::RestoreDeleted);
    SaveWindow(main.hwnd(), L"actions_05_RecoveryFiles");
    vtl::Record clean;
    clean.Set(L"Folder", tree + L"\\Downloads");
    main.tables().FolderCleaner().Append(clean);
    clean.Set(L"Folder", vtl::AppFolder() + L"Temp");
    main.tables().FolderCleaner().Append(clean);
    main.FeatureButtonClick(L"btnFolderCleaner");
    SaveWindow(main.hwnd(), L"actions_06_FolderCleaner");

    // Backups: the selection, both destinations, the saved connections, the restore page
    // and an upload in progress. The registers keep nothing from the pictures.
    vtl::BackupFeature& backup = *main.FeatureOf<vtl::BackupFeature>();
    // One folder entry and one file entry are added to the local backup selection.
    main.FeatureButtonClick(L"btnBackupLocal");
    backup.AddEntry({tree + L"\\Reports", true});
    backup.AddEntry({tree + L"\\Downloads\\video-raw.avi", false});
    SaveWindow(main.hwnd(), L"backup_01_SelectFiles");
    // Moves to the options page of the backup just selected.
    main.btnNextClick();
    vtl::ui::SetText(vtl::test::Named(main, L"edZipPassword"), L"secret");
    SaveWindow(main.hwnd(), L"backup_02_Options_Local");
    main.FeatureButtonClick(L"btnBackupRemote");
    main.btnNextClick();
    // Fills the remote options page's edit fields by control name.
    for (auto [name, text] : {std::pair{L"edBackupFTPSession", L"Office server"}, {L"edBackupFTPHost", L"ftp.example.com"},
                              {L"edBackupFTPUser", L"backup"}, {L"edBackupFTPPassword", L"secret"},
                              {L"edBackupFTPRemoteDir", L"/nightly"}})
      vtl::ui::SetText(vtl::test::Named(main, name), text);
    SaveWindow(main.hwnd(), L"backup_03_Options_Remote");
    vtl::Table& connections = main.tables().FTPConnections();
    vtl::SaveFtpConnection(connections, {L"Office server", L"ftp.example.com", L"21", L"backup", L"secret", L"/nightly"});
    vtl::SaveFtpConnection(connections, {L"Home NAS", L"192.168.1.20", L"2121", L"me", L"pw", L"/volume1/backups"});
    {
      // The dialog is built on the connections table after the two saved connections, so both show
      // up; the scope destroys it.
      vtl::TfrmFTPConnections dlg(connections);
      dlg.Create(main.hwnd());
      vtl::ui::SelectRow(dlg.List(), 0);
      dlg.FlatShow();
      SaveWindow(dlg.hwnd(), L"backup_04_FTPConnections");
    }
    // Empties the connections table entirely, including any rows it held before this run.
    for (const vtl::Record& r : connections.ReadAll()) connections.Delete(r.RowId);
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    // Two local rows and one remote row, all stamped with the current time, fill the restore page.
    vtl::AddLocalBackupRow(main.tables().LocalBackup(), L"D:\\Reports.zip", now);
    vtl::AddLocalBackupRow(main.tables().LocalBackup(), L"C:\\Backups\\documents.zip", now);
    vtl::Record up;
    up.SetDateTime(L"Date", now).Set(L"Host", L"ftp.example.com").Set(L"FileName", L"nightly.zip");
    main.tables().FTPBackup().Append(up);
    main.FeatureButtonClick(L"btnBackupRestoreRestoreFiles");
    vtl::ui::SelectRow(backup.LocalList(), 0);
    SaveWindow(main.hwnd(), L"backup_05_Restore");
    // Both backup registers are emptied again after the restore picture.
    for (vtl::Table* t : {&main.tables().LocalBackup(), &main.tables().FTPBackup()})
      for (const vtl::Record& r : t->ReadAll()) t->Delete(r.RowId);
    {
      // The main window's own progress form is used, with a cancel button, at position 40 of 100.
      vtl::ui::TfrmProgress& progress = main.Progress();
      progress.SetFileText(vtl::Language().GetMessage(L"sUploadingBackupFile"));
      progress.SetAnimationVisible(true);
      progress.SetCancelVisible(true);
      progress.ShowProgress(main.hwnd());
      progress.SetMax(100);
      progress.SetPosition(40);
      SaveWindow(progress.hwnd(), L"backup_06_Transfer");
      progress.CloseProgress();
    }
  }
  // The registry cleaner's findings over a small subtree made for the picture, and the
  // cookie list with a few cookie files.
  {
    // Test values are written under this key of the current user's registry only, and the whole
    // tree is deleted after the findings are captured.
    const std::wstring key = L"Software\\VantrelScreens";
    // Creates the subkey if needed and writes a REG_SZ whose size includes the terminating null:
    // "abc" is stored as 4 wide characters, 8 bytes. If the key cannot be created the value is
    // skipped.
    auto set = [&](const std::wstring& sub, const wchar_t* name, const std::wstring& text) {
      HKEY k;
      if (::RegCreateKeyExW(HKEY_CURRENT_USER, (key + sub).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                            nullptr) != ERROR_SUCCESS)
        return;
      ::RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
      ::RegCloseKey(k);
    };
    set(L"\\Old Editor\\Settings", L"InstallDir", L"C:\\Program Files\\Old Editor\\editor.exe /restore");
    set(L"\\Old Editor\\Recent", L"File1", L"C:\\Documents\\Reports\\draft-2019.doc");
    set(L"\\Player\\Plugins", L"Visualiser", L"rundll32.exe C:\\Program Files\\Player\\vis.dll,Start");
    set(L"\\Player", L"SkinFolder", L"C:\\Program Files\\Player\\Skins\\");
    set(L"\\Classes\\{6B0E2A14-5C1F-4D7E-9A3B-2F8C1D0E7A51}\\InprocServer32", L"",
        L"C:\\Program Files\\Player\\shellext.dll");
    auto& registry = main.FeatureOf<vtl::PrivacyFeature>()->Registry();
    // The scan is limited to the test key, and the class registrations to its Classes subkey, so
    // nothing else in the registry is reported.
    registry.Scope().roots = {{HKEY_CURRENT_USER, key}};
    registry.Scope().classes = {HKEY_CURRENT_USER, key + L"\\Classes"};
    // BM_SETCHECK on the next two lines only changes the check marks and does not notify the
    // parent the way a click does.
    main.FeatureButtonClick(L"btnRegistryCleaner");
    ::SendMessageW(vtl::test::Named(main, L"rdRegistryCleanerSimple"), BM_SETCHECK, BST_UNCHECKED, 0);
    ::SendMessageW(vtl::test::Named(main, L"rdRegistryCleanerAdvanced"), BM_SETCHECK, BST_CHECKED, 0);
    SaveWindow(main.hwnd(), L"registry_01_Options");
    registry.ScanRegistry();
    vtl::ui::BackgroundJob::WaitForAll();
    // Rows 0 and 2 are checked to show both states.
    vtl::ui::SetRowChecked(registry.List(), 0, true);
    vtl::ui::SetRowChecked(registry.List(), 2, true);
    SaveWindow(main.hwnd(), L"registry_02_Findings");
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());

    main.FeatureButtonClick(L"btnInternetPrivacy");
    SaveWindow(main.hwnd(), L"privacy_01_InternetPrivacy");
    vtl::TfrmCookieList& cookies = main.FeatureOf<vtl::PrivacyFeature>()->CookieList();
    // The cookie list is filled directly with four file names and their addresses, and row 2 is
    // checked.
    cookies.Fill({{L"a.txt", L"user@news.example.com/"}, {L"b.txt", L"user@shop.example.org/cart"},
                  {L"c.txt", L"user@ads.example.net/"}, {L"d.txt", L"user@mail.example.com/"}});
    vtl::ui::SetRowChecked(cookies.List(), 2, true);
    cookies.CentreOn(main.hwnd());
    cookies.FlatShow();
    SaveWindow(cookies.hwnd(), L"privacy_02_CookieList");
    ::ShowWindow(cookies.hwnd(), SW_HIDE);
  }
  // Split and combine: the three pages with something in them, then the report window.
  {
    main.FeatureButtonClick(L"btnSplitCombineFiles");
    SaveWindow(main.hwnd(), L"split_01_SplitCombine");
    // Split page fields are set by name; CB_SETCURSEL and BM_SETCHECK do not notify the parent, so
    // no handlers run.
    main.FeatureButtonClick(L"btnSplitFiles");
    vtl::ui::SetText(vtl::test::Named(main, L"edSplitFilesFileToSplit"), L"C:\\Users\\Tom\\Videos\\holiday-2026.avi");
    vtl::ui::SetText(vtl::test::Named(main, L"edSplitFilesDestination"), L"F:\\");
    vtl::ui::SetText(vtl::test::Named(main, L"edSplitFilesVolumeSize"), L"650");
    ::SendMessageW(vtl::test::Named(main, L"cmbSplitFilesSizeUM"), CB_SETCURSEL, 2, 0);
    ::SendMessageW(vtl::test::Named(main, L"chkSplitFilesDeleteFile"), BM_SETCHECK, BST_CHECKED, 0);
    SaveWindow(main.hwnd(), L"split_02_SplitFiles");
    // Snapshot of the split register taken before the two sample rows are appended, so that
    // afterwards only rows missing from the snapshot are deleted.
    vtl::Table& splits = main.tables().Split();
    const auto before = splits.ReadAll();
    SYSTEMTIME day{2026, 3, 0, 14};
    for (const auto& [original, first] :
         {std::pair<const wchar_t*, const wchar_t*>{L"C:\\Users\\Tom\\Videos\\holiday-2026.avi", L"F:\\holiday-2026.spl"},
          {L"D:\\Backups\\photos-archive.zip", L"D:\\Volumes\\photos-archive.spl"}}) {
      vtl::Record r;
      r.SetDateTime(L"Date", day);
      r.Set(L"OriginalFileName", original);
      r.Set(L"NewFileName", first);
      splits.Append(r);
    }
    main.FeatureButtonClick(L"btnCombineFiles");
    vtl::ui::SelectRow(vtl::test::Named(main, L"lvUnSplitFiles"), 0);
    SaveWindow(main.hwnd(), L"split_03_UnsplitFiles");
    // Each current row is checked against every snapshot row by RowId; any row not found there was
    // added above and is deleted.
    for (const vtl::Record& r : splits.ReadAll()) {
      bool kept = false;
      for (const vtl::Record& b : before) kept = kept || b.RowId == r.RowId;
      if (!kept) splits.Delete(r.RowId);
    }

    // The report window is filled from a sample run and the report files in the application
    // folder, with sizes formatted by FormatSize64.
    const vtl::RunState run = vtl::test::SampleRun();
    vtl::TfrmViewReport view;
    view.Create(main.hwnd(), run, vtl::ReportFilesOf(vtl::AppFolder()),
                [](long long n) { return vtl::FormatSize64(n); });
    view.CentreOn(main.hwnd());
    view.FlatShow();
    SaveWindow(view.hwnd(), L"dialog_report");
  }
  // System configuration: the four pages as the prefix has them (one start-up entry added
  // for the picture), the entry dialog and every tweak category.
  {
    vtl::SysConfigFeature& sys = *main.FeatureOf<vtl::SysConfigFeature>();
    // A sample start-up entry is written to the current user's Run key just for the picture and
    // deleted again right after it.
    const wchar_t* run = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    HKEY key = nullptr;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, run, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    const std::wstring demo = L"\"C:\\Program Files\\Notes\\notes.exe\" /tray";
    ::RegSetValueExW(key, L"Vantrel Screens Notes", 0, REG_SZ, reinterpret_cast<const BYTE*>(demo.c_str()),
                     static_cast<DWORD>((demo.size() + 1) * sizeof(wchar_t)));
    main.FeatureButtonClick(L"btnStartUpManager");
    SaveWindow(main.hwnd(), L"sysconfig_01_StartUpManager");
    ::RegDeleteValueW(key, L"Vantrel Screens Notes");
    ::RegCloseKey(key);
    {
      vtl::TfrmStartUpEdit edit;
      // The edit dialog is filled with a title, a name, a command line, a location and a flag.
      edit.Create(main.hwnd(), {vtl::Language().GetMessage(L"sAddStartupProgram"), L"Notes",
                                L"\"C:\\Program Files\\Notes\\notes.exe\" /tray", vtl::ssUserFolder, false});
      edit.FlatShow();
      SaveWindow(edit.hwnd(), L"sysconfig_02_StartUpEditDialog");
      ::ShowWindow(edit.hwnd(), SW_HIDE);
    }
    // The picture's job is a job of its own, removed again; the scheduler service is left as it is.
    sys.Shutdown().SetStartsSchedulerService(false);
    // Giving the job its own name lets it be deleted afterwards without touching any other job;
    // the scheduler service is not started.
    sys.Shutdown().SetJobName(L"Vantrel Screens Shutdown Task");
    // BM_CLICK on the enable checkbox runs its handler, as a user click would.
    main.FeatureButtonClick(L"btnShutDownManager");
    ::SendMessageW(vtl::test::Named(main, L"chkShutdownManagerEnable"), BM_CLICK, 0, 0);
    SaveWindow(main.hwnd(), L"sysconfig_03_ShutdownManager");
    ::SendMessageW(vtl::test::Named(main, L"cmbShutdownManagerWhen"), CB_SETCURSEL, 2, 0);
    // CB_SETCURSEL does not send a selection-change notification, so the handler is called
    // directly to update the page for index 2.
    sys.Shutdown().cmbShutdownManagerWhenClick();
    SaveWindow(main.hwnd(), L"sysconfig_04_ShutdownManagerWeekly");
    vtl::DeleteShutdownJob(L"Vantrel Screens Shutdown Task");
    main.FeatureButtonClick(L"btnSystemTweak");
    // One picture per tweak category, numbered with two digits: sysconfig_05_Tweak00,
    // sysconfig_05_Tweak01, and so on.
    for (int i = 0; i < sys.Tweaks().CategoryCount(); ++i) {
      sys.Tweaks().SelectCategory(i);
      SaveWindow(main.hwnd(), L"sysconfig_05_Tweak" + Two(i));
    }
    main.FeatureButtonClick(L"btnAddRemovePrograms");
    SaveWindow(main.hwnd(), L"sysconfig_06_AddRemovePrograms");
  }
  // The main window goes back to its own page before the message boxes are shown over it.
  main.ShowPage(vtl::host_page::MainForm);

  {
    vtl::ui::TfrmFlatMessageBox box;
    // Each message box is built, shown and captured in its own scope, so it is destroyed before
    // the next.
    box.Build(main.hwnd(), L"Vantrel 2",
              vtl::Language().GetMessage(L"SecureDeleteFilesConfirm"), vtl::ui::bsYesNo, vtl::ui::iconQuestion);
    box.FlatShow();
    SaveWindow(box.hwnd(), L"dialog_messagebox_question");
  }
  {
    vtl::ui::TfrmFlatMessageBox box;
    box.Build(main.hwnd(), L"Vantrel 2", L"The backup was created.", vtl::ui::bsOk, vtl::ui::iconInformation);
    box.FlatShow();
    SaveWindow(box.hwnd(), L"dialog_messagebox_information");
  }
  {
    // The longest of the warnings a clean-up may give: the files left out of an archive.
    vtl::ui::TfrmFlatMessageBox box;
    box.Build(main.hwnd(), L"Vantrel 2",
              vtl::Language().GetMessage(L"sZipFilesMissing") +
                  L"\nD:\\Photos\\2004\\Holiday\\IMG_0042.JPG\nD:\\Photos\\2004\\Holiday\\IMG_0043.JPG",
              vtl::ui::bsOk, vtl::ui::iconExclamation);
    box.FlatShow();
    SaveWindow(box.hwnd(), L"dialog_messagebox_zip_missing");
  }
  {
    vtl::ui::TfrmFlatMessageBox box;
    // FormatText puts the drive into the message's placeholder.
    box.Build(main.hwnd(), L"Vantrel 2",
              vtl::FormatText(vtl::Language().GetMessage(L"sHostRootDriveWarning"), {L"Z:\\"}),
              vtl::ui::bsYesNo, vtl::ui::iconExclamation);
    box.FlatShow();
    SaveWindow(box.hwnd(), L"dialog_messagebox_host_root");
  }
  {
    // An uninstall entry's properties with a 5,000-character name: wrapped within the screen.
    vtl::ui::TfrmFlatMessageBox box;
    // Appends the 23-character phrase until the text reaches 5,000 characters: 218 rounds give
    // 5,014.
    std::wstring name;
    while (name.size() < 5000) name += L"Very Long Program Name ";
    box.Build(main.hwnd(), L"Vantrel 2",
              name + L"\r\n\r\n" + vtl::Language().GetMessage(L"sUninstallPath") + L" C:\\Program Files\\Tool\\uninst.exe /x",
              vtl::ui::bsOk, vtl::ui::iconExclamation);
    box.FlatShow();
    SaveWindow(box.hwnd(), L"dialog_messagebox_long_text");
  }
  {
    vtl::ui::TfrmInputQuery query;
    // A query dialog with a caption, a prompt and a default text; the last two values are given as
    // 0 and 255.
    query.Build(main.hwnd(), {L"Save Connection", L"Name of the connection:", L"My server", 0, 255});
    query.FlatShow();
    SaveWindow(query.hwnd(), L"dialog_inputquery");
  }
  {
    vtl::ui::TfrmPleaseWait wait;
    wait.Create(main.hwnd());
    // Showing the please-wait form does not block, so it can be captured and then closed.
    wait.ShowPleaseWait(vtl::Language().GetMessage(L"sScanningRegistry"), true);
    SaveWindow(wait.hwnd(), L"dialog_pleasewait");
    wait.CloseWait();
  }
  {
    // A progress form of its own rather than the main window's, at position 62 of 100.
    vtl::ui::TfrmProgress progress;
    progress.Create(main.hwnd());
    progress.SetFileText(L"C:\\Documents\\Reports\\annual-report-2026.xlsx");
    progress.SetAnimationVisible(true);
    progress.ShowProgress(main.hwnd());
    progress.SetMax(100);
    progress.SetPosition(62);
    SaveWindow(progress.hwnd(), L"dialog_progress");
    progress.CloseProgress();
  }
  {
    // Shown with plain ShowWindow rather than FlatShow.
    vtl::TfrmAbout about;
    about.Create(main.hwnd());
    ::ShowWindow(about.hwnd(), SW_SHOW);
    SaveWindow(about.hwnd(), L"dialog_about");
  }
  ::ShowWindow(main.hwnd(), SW_HIDE);
  {
    // The scheduler window on a settings file of its own, one picture per function.
    const std::wstring ini = vtl::AppFolder() + L"Temp\\screens-vtsched.ini";
    // The scheduler reads its settings from this file written here, with five numbered sections,
    // and the file is deleted at the end.
    const char* text =
        "[General]\r\nEnabled=1\r\n"
        "[Section1]\r\nEnabled=1\r\nIntervals=3\r\nTime3=2\r\nHour=22\r\nMin=30\r\nParameters=1|0|1|\r\n"
        "[Section2]\r\nEnabled=1\r\nIntervals=4\r\nDayOfWeek=5\r\nParameters=1|1|0|1|1|0|1|1|1|\r\n"
        "[Section3]\r\nEnabled=1\r\nIntervals=1\r\nTime1=45\r\n"
        "Parameters=C:\\Windows\\Temp|D:\\Downloads\\Incoming|C:\\Users\\Public\\Scratch|\r\n"
        "[Section4]\r\nIntervals=6\r\nParameters=C:\\Program Files\\Backup Tool\\backup.exe|C:\\Notes\\today.txt|\r\n"
        "[Section5]\r\nEnabled=1\r\nIntervals=7\r\nMB=500\r\nParameters=C:\\Temp|D:\\Projects|\r\n";
    HANDLE f = ::CreateFileW(ini.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD done = 0;
    ::WriteFile(f, text, static_cast<DWORD>(strlen(text)), &done, nullptr);
    ::CloseHandle(f);
    // The enabled scheduler writes its logon entry: the prefix gets back what it had.
    const bool hadLogonEntry = !vtl::ReadLogonEntry().empty();
    // Whether a logon entry existed is read before the scheduler is created, so the entry is
    // deleted afterwards only when there was none.
    vtl::TfrmSchedulerMain sched(ini, vtl::AppFolder() + L"vtlsched.exe");
    sched.Create({false, false, true});
    sched.mnConfigClick();
    const wchar_t* names[] = {L"registry", L"privacy", L"folders", L"launch", L"junk"};
    // One picture per function, named from the names array, such as sched_00_registry.
    for (int i = 0; i < vtl::kSchedFuncCount; ++i) {
      sched.btnFunctionClick(i);
      SaveWindow(sched.hwnd(), L"sched_" + Two(i) + L"_" + names[i]);
    }
    // The date dialog is modal: the timer armed here fires inside its loop, saves the active
    // window and closes it, so btnDateClick returns.
    WhenModal(L"sched_date_dialog");
    sched.btnDateClick();
    RECT rc;
    ::GetWindowRect(sched.hwnd(), &rc);
    // The tray menu opens 40 pixels inside the scheduler window's lower-right corner; SaveModal
    // finds the visible menu window, saves it and ends the menu.
    WhenModal(L"sched_tray_menu");
    sched.PopupTrayMenu({rc.right - 40, rc.bottom - 40});
    sched.btnCancelClick();
    ::DeleteFileW(ini.c_str());
    if (!hadLogonEntry) vtl::DeleteLogonEntry();
  }
  // Every window still open is a local object that is destroyed when wmain returns.
  return 0;
}
