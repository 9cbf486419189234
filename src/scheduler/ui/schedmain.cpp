/*
 * Runs the scheduler's tray window: it loads the five functions from SchedSettings into funcs_,
 * shows one of them at a time in one shared set of controls, and writes them back on OK and at
 * session end. PutIntoWindow copies a record into the controls and TakeFromWindow copies it back,
 * around each page switch, while kept_ holds the copy that Cancel returns to. A five-second timer,
 * running only while the scheduler is enabled, lets CheckFunctions pick the due functions and
 * queues them. Queued runs go one at a time on a background job, with a please-wait window up and
 * the main window disabled, and each run's end logs its report and starts the next. Tray clicks,
 * menu commands and messages from other processes all arrive through OnMessage.
 */
#include "scheduler/ui/schedmain.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <optional>

#include "frame/appfolder.h"
#include "frame/language.h"
#include "frame/settings.h"
#include "frame/strings.h"
#include "frame/trace.h"
#include "frame/ui/controls.h"
#include "frame/ui/dpi.h"
#include "frame/ui/gdi.h"
#include "frame/ui/glyphs.h"
#include "frame/ui/listview.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/ui/prompts.h"
#include "frame/ui/row_images.h"
#include "frame/ui/spin.h"
#include "scheduler/params.h"
#include "scheduler/runners.h"

namespace vtl {

using ui::ControlKind;

namespace {

// Timer id and period of the due check; the timer exists only while the scheduler is enabled (see
// SetEnabledState).
constexpr UINT_PTR kCheckTimer = 1;
constexpr UINT kCheckMs = 5000;
constexpr int kFormW = 665, kFormH = 520;
// The right-hand column starts at x 148 and leaves a 14-unit margin: 665 - 148 - 14 = 503 units
// wide.
constexpr int kRowsX = 148, kRowsW = kFormW - kRowsX - 14;

std::wstring Msg(const wchar_t* key) { return Language().GetMessage(key); }
std::wstring Caption(const wchar_t* section) { return Language().GetText(section, L"Caption"); }

void SetFont(HWND c, HFONT f = nullptr) {
  ::SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(f ? f : ui::UiFont()), FALSE);
}

// The option rows of the interval group, top to bottom, and the kind each one stands for.
constexpr const wchar_t* kRadioNames[8] = {L"radEvery1", L"radEvery2", L"radEvery3", L"radEvery4",
                                           L"radEvery5", L"radEvery6", L"radEvery8", L"radEvery7"};
// Row 6 stands for kind 8 (once on a date) and row 7 for kind 7 (free space), so a row index is
// never a kind; PutIntoWindow and TakeFromWindow map through this table in both directions.
constexpr int kRowKind[8] = {1, 2, 3, 4, 5, 6, 8, 7};

constexpr const wchar_t* kButtonNames[kSchedFuncCount] = {
    L"btnRegistryCleaner", L"btnInternetPrivacy", L"btnFolderCleaner", L"btnApplicationLauncher",
    L"btnJunkFiles"};
constexpr const wchar_t* kButtonPictures[kSchedFuncCount] = {
    L"RegistryCleaner.bmp", L"InternetPrivacy.bmp", L"FolderCleaner.bmp", L"AppLauncher.bmp",
    L"StartupManager.bmp"};
constexpr const wchar_t* kButtonCaptions[kSchedFuncCount] = {
    L"sModSchedRegistryCleaner", L"sModSchedInternetPrivacy", L"sModSchedFolderCleaner",
    L"sModSchedAppLauncher", L"sModSchedJunkFiles"};
constexpr const wchar_t* kPageNames[kSchedFuncCount] = {L"Registry", L"Privacy", L"Folders",
                                                        L"Launch", L"StartUp"};

// Rows of the privacy tree that carry the nine flags, in flag order (rows 0 and 5 are the
// two group rows).
constexpr int kPrivacyFlagRows[kPrivacyFlagCount] = {1, 2, 3, 4, 6, 7, 8, 9, 10};

// Text that does not start with a number gives min; otherwise the number is clamped and then
// truncated, so "150.7" in 1..100 gives 100, "12.9" gives 12, "-3" gives 1 and "7abc" gives 7.
int SpinValue(HWND edit, int min, int max) {
  // Older windows held decimal values; the integer part counts.
  const std::wstring text = ui::GetText(edit);
  wchar_t* end = nullptr;
  const double v = std::wcstod(text.c_str(), &end);
  if (end == text.c_str()) return min;
  return static_cast<int>(std::clamp<double>(v, min, max));
}

// With check boxes, a tree item's state image index sits in bits 12 to 15 of its state: 1 is an
// empty box, 2 a ticked one and 0 no box at all (the group rows).
bool TreeChecked(HWND tree, HTREEITEM item) {
  return ((TreeView_GetItemState(tree, item, TVIS_STATEIMAGEMASK) >> 12) & 0xF) == 2;
}

void SetTreeChecked(HWND tree, HTREEITEM item, bool on) {
  TreeView_SetItemState(tree, item, INDEXTOSTATEIMAGEMASK(on ? 2 : 1), TVIS_STATEIMAGEMASK);
}

// The date alone, without the time, in the user's short date format; used for the date box and for
// reading it back through ParseDateTimeText.
std::wstring ShortDateText(DateTime t) {
  const SYSTEMTIME st = ToSystemTime(t);
  wchar_t text[128] = {};
  ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, text, 128, nullptr);
  return text;
}

}  // namespace

// "/startup" and "/enable" count in any position and any case; "/hide" counts only as the first
// argument and only in lower case, so "prog /startup /hide" still opens the window.
SchedStartOptions ParseSchedCommandLine(int argc, wchar_t** argv) {
  SchedStartOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::wstring p = ToLower(argv[i]);
    if (p == L"/startup") o.startup = true;
    if (p == L"/enable") o.enable = true;
  }
  o.hide = argc > 1 && std::wstring_view(argv[1]) == L"/hide";
  return o;
}

// The log sits beside the settings file: the path up to and including its last backslash, then
// "vtsched.log"; a path without a backslash gives npos + 1 = 0 and so just "vtsched.log".
// settings_ must be declared before log_ in the class so it is already built when this runs.
TfrmSchedulerMain::TfrmSchedulerMain(std::wstring settingsPath, std::wstring exePath)
    : settings_(std::move(settingsPath)), exePath_(std::move(exePath)),
      log_([&] {
        const std::wstring& p = settings_.File().Path();
        return p.substr(0, p.find_last_of(L'\\') + 1) + L"vtsched.log";
      }()) {}

void TfrmSchedulerMain::StopRuns() {
  // A run still going reports to this window: it is stopped and its end (which logs it) seen
  // to first, and the runs waiting behind it are dropped.
  queue_.clear();
  // Dropped along with the queue, so no page reload follows runs that were stopped.
  refreshWhenDone_ = false;
  if (ui::BackgroundJob::StillRunning(job_)) {
    job_->Stop();
    ui::BackgroundJob::WaitForAll();
  }
}

// Runs are stopped first, while the window, timer and tray icon that their end step uses still
// exist.
TfrmSchedulerMain::~TfrmSchedulerMain() {
  StopRuns();
  if (hwnd()) ::KillTimer(hwnd(), kCheckTimer);
  tray_.Remove();
  if (menu_) ::DestroyMenu(menu_);
}

bool TfrmSchedulerMain::Create(const SchedStartOptions& options, HICON enabledIcon,
                               HICON disabledIcon) {
  // Before anything reads or writes it: the handle and the exit save would otherwise
  // rewrite a damaged file over whatever the user might still recover from it.
  const std::optional<std::wstring> aside = SetAsideUnreadableIni(settings_.File().Path());
  // The form must exist before anything below, which needs hwnd() for the controls, timer, tray
  // icon and stored handle.
  if (!CreateForm(nullptr, L"frmSchedulerMain", kFormW, kFormH)) return false;
  SetFormCaption(Caption(L"frmSchedulerMain"));
  ui::Show(HelpButton(), true);
  BuildControls();
  BuildMenu();
  ApplyCaptions();
  CentreOnScreen();

  // A missing icon falls back to the stock application icon for that state.
  const HICON fallback = ::LoadIconW(nullptr, IDI_APPLICATION);
  tray_.Init(hwnd(), kSchedTrayMessage, enabledIcon ? enabledIcon : fallback,
             disabledIcon ? disabledIcon : fallback, L"Vantrel 2 Scheduler");
  enabled_ = settings_.Enabled();
  hideIcon_ = settings_.HideTrayIcon();
  ::CheckMenuItem(menu_, idHideTrayIcon, hideIcon_ ? MF_CHECKED : MF_UNCHECKED);
  // The window handle goes into the shared file so a process reading it can reach this window;
  // SaveAtExit puts 0 back.
  settings_.WriteHandle(static_cast<long long>(reinterpret_cast<intptr_t>(hwnd())));
  // false: a start does not rewrite the Run key, but it starts the timer and sets the menu tick
  // and tray icon to the stored state.
  SetEnabledState(enabled_, false);

  for (int i = 0; i < kSchedFuncCount; ++i) {
    funcs_[i] = settings_.ReadFunc(i);
    // Names are not stored in the file; they come from the language text by index.
    funcs_[i].name = Msg(SchedFuncNameKey(i).data());
  }
  // The copy Cancel returns to, taken before any editing.
  kept_ = funcs_;

  // With /startup, each function's page is shown and filled in turn, and those enabled with kind 6
  // (Windows start) are queued with their stored parameters.
  if (options.startup) {
    for (int i = 0; i < kSchedFuncCount; ++i) {
      ShowPage(i);
      PutIntoWindow(i);
      // Its own last run stays: a start is no schedule of the kinds that count periods.
      if (funcs_[i].enabled && funcs_[i].intervalKind == 6) RunFunction(i, funcs_[i].parameters);
    }
  }
  ShowPage(current_);
  PutIntoWindow(current_);
  // /enable turns the scheduler on through the menu handler, which also writes the Run key; when
  // it is already on nothing changes.
  if (options.enable && !enabled_) mnEnabledClick();
  if (!options.hide) mnConfigClick();
  // The notice about a set-aside settings file comes last, once the window and its state are
  // complete.
  if (aside)
    ui::Prompts().MessageBox(hwnd(), Caption(L"frmSchedulerMain"),
                             FormatText(Msg(L"sSettingsSetAside"), {*aside}), ui::bsOk, ui::iconExclamation);
  return true;
}

// Builds every control once; later code only fills and reads them. Coordinates are design units,
// and controls with a group or page parent are placed relative to it.
void TfrmSchedulerMain::BuildControls() {
  ui::ControlSet& c = controls();
  const ui::Background face = FaceBackground();
  const std::wstring pictures = AppFolder() + L"Data\\Buttons\\Scheduler\\";
  // The five function buttons stack 92 units apart down the left edge: button i at y = 48 + 92 *
  // i, so the last starts at 416.
  for (int i = 0; i < kSchedFuncCount; ++i) {
    auto button = std::make_unique<ui::PictureButton>();
    ui::PictureButton::Style style;
    style.layout = ui::PictureButton::Layout::CaptionBelow;
    button->Create(hwnd(), 14, 48 + i * 92, 120, 86, style, Msg(kButtonCaptions[i]));
    button->SetPictures(ui::LoadBitmapFile(pictures + kButtonPictures[i]), nullptr);
    funcButtons_[i] = button->hwnd();
    // i is captured by value, so each button switches to its own function.
    c.Adopt(ControlKind::ImageButton, kButtonNames[i], std::move(button)).onClick = [this, i] {
      btnFunctionClick(i);
    };
  }

  funcName_ = c.Add({.kind = ControlKind::Label, .name = L"labFuncName", .parent = hwnd(),
                     .x = kRowsX, .y = 46, .w = 300, .h = 20}).hwnd;
  SetFont(funcName_, ui::UiBoldFont());
  chkEnabled_ = c.Add({.kind = ControlKind::CheckBox, .name = L"chkEnabled", .parent = hwnd(),
                       .x = kRowsX, .y = 68, .w = 300, .h = 20, .text = Caption(L"chkEnabled")}).hwnd;
  SetFont(chkEnabled_);

  // The interval controls below are children of this group, so their x and y count from its
  // corner.
  auto groupPanel = std::make_unique<ui::Panel>();
  groupPanel->Create(hwnd(), kRowsX, 92, kRowsW, 232, face, ui::Panel::Frame::Group,
                     Caption(L"grpIntervals"));
  HWND group = groupPanel->hwnd();
  c.Adopt(ControlKind::GroupBox, L"grpIntervals", std::move(groupPanel));

  auto label = [&](const wchar_t* name, int x, int y, int w, const std::wstring& text) {
    HWND l = c.Add({.kind = ControlKind::Label, .name = name, .parent = group, .x = x, .y = y + 3,
                    .w = w, .h = 18, .text = text}).hwnd;
    SetFont(l);
    return l;
  };
  auto spin = [&](const wchar_t* name, int x, int y, int w, int min, int max) {
    Spin s;
    s.edit = c.Add({.kind = ControlKind::Edit, .name = name, .parent = group, .x = x, .y = y,
                    .w = w, .h = 22, .style = ES_NUMBER}).hwnd;
    SetFont(s.edit);
    s.arrows = ui::AddWholeNumberArrows(c, name, s.edit, min, max);
    return s;
  };

  // Rows are 25 units apart; the first radio carries WS_GROUP so the eight form one group. Rows
  // with a spin box beside them stay narrow, rows 5 and 7 are wide for their longer captions.
  for (int r = 0; r < 8; ++r) {
    const int y = 20 + r * 25;
    const int w = r == 5 ? 300 : r == 7 ? 250 : r == 6 ? 80 : 62;
    radios_[r] = c.Add({.kind = ControlKind::RadioButton, .name = kRadioNames[r], .parent = group,
                        .x = 10, .y = y, .w = w, .h = 20,
                        .style = static_cast<DWORD>(r == 0 ? WS_GROUP : 0)}).hwnd;
    SetFont(radios_[r]);
  }
  // The same y values as the radios (20 + 25 * r), so each box lines up with its row.
  const int rowY[8] = {20, 45, 70, 95, 120, 145, 170, 195};
  const wchar_t* timeNames[5] = {L"edTime1", L"edTime2", L"edTime3", L"edTime4", L"edTime5"};
  // The five period boxes sit on rows 0 to 4 and accept 1 to 100, the same range TakeFromWindow
  // clamps to.
  for (int i = 0; i < 5; ++i) time_[i] = spin(timeNames[i], 76, rowY[i] - 1, 56, 1, 100);
  label(L"labMinutes", 138, rowY[0], 120, Caption(L"labMinutes"));
  label(L"labHours", 138, rowY[1], 120, Caption(L"labHours"));
  label(L"labDays", 138, rowY[2], 40, Caption(L"labDays"));
  label(L"labDaysAt", 180, rowY[2], 22, Caption(L"labDaysAt"));
  hour_ = spin(L"edHour", 204, rowY[2] - 1, 48, 0, 23);
  label(L"labHourColon", 255, rowY[2], 8, L":");
  min_ = spin(L"edMin", 264, rowY[2] - 1, 48, 0, 59);
  label(L"labWeeks", 138, rowY[3], 80, Caption(L"labWeeks"));
  days_ = c.Add({.kind = ControlKind::ComboBox, .name = L"cmbDays", .parent = group, .x = 220,
                 .y = rowY[3] - 1, .w = 130, .h = 200}).hwnd;
  SetFont(days_);
  label(L"labMonths", 138, rowY[4], 100, Caption(L"labMonths"));
  dayOfMonth_ = spin(L"edDayofMonth", 240, rowY[4] - 1, 48, 1, 31);
  label(L"labMonths2", 294, rowY[4], 110, Caption(L"labMonths2"));
  date_ = c.Add({.kind = ControlKind::Edit, .name = L"edDate", .parent = group, .x = 94,
                 .y = rowY[6] - 1, .w = 96, .h = 22}).hwnd;
  SetFont(date_);
  ui::AddButton(c, L"btnDate", group, 192, rowY[6] - 1, 26, [this] { btnDateClick(); }, 22);
  onDateHour_ = spin(L"edOnDateHour", 224, rowY[6] - 1, 48, 0, 23);
  label(L"labOnDateColon", 275, rowY[6], 8, L":");
  onDateMin_ = spin(L"edOnDateMin", 284, rowY[6] - 1, 48, 0, 59);
  // 1 to 1000000000 MB, matching the clamp in TakeFromWindow.
  mb_ = spin(L"edMB", 264, rowY[7] - 1, 96, 1, 1000000000);
  label(L"labMB", 366, rowY[7], 30, L"MB");
  ui::SetGlyph(ui::AddButton(c, L"btnRunNow", group, kRowsW - 104, 16, 94, [this] { btnRunNowClick(); }), ui::kGlyphRun);

  // One page per function, added in index order, so page i always belongs to function i (ShowPage
  // relies on this).
  auto book = std::make_unique<ui::Notebook>();
  book->Create(hwnd(), kRowsX, 332, kRowsW, 136, face);
  notebook_ = book.get();
  c.Adopt(ControlKind::Panel, L"Notebook", std::move(book));
  for (int i = 0; i < kSchedFuncCount; ++i) notebook_->AddPage(c, kPageNames[i]);
  const int listH = 136, listW = kRowsW;

  HWND registry = notebook_->PageHandle(0);
  registryList_ = c.Add({.kind = ControlKind::ListView, .name = L"RegistryList", .parent = registry,
                         .x = 0, .y = 0, .w = listW, .h = listH,
                         .style = LVS_NOCOLUMNHEADER | LVS_SINGLESEL}).hwnd;
  // Three fixed rows in this order; row r carries flag r of the registry function's parameters.
  ui::PrepareListView(registryList_, true);
  ui::SetColumns(registryList_, {{L"", listW - 30}});
  for (const wchar_t* root : {L"HKEY_CURRENT_USER", L"HKEY_LOCAL_MACHINE", L"HKEY_USERS"})
    ui::AddRow(registryList_, root);

  // The privacy tree is built without check boxes; the style is added right after, as the comment
  // below says.
  privacyTree_ = c.Add({.kind = ControlKind::TreeView, .name = L"PrivacyTree",
                        .parent = notebook_->PageHandle(1), .x = 0, .y = 0, .w = listW, .h = listH,
                        .style = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                        .exStyle = WS_EX_CLIENTEDGE})
                     .hwnd;
  // Check boxes must be switched on after the tree exists to get their state pictures.
  ::SetWindowLongW(privacyTree_, GWL_STYLE, ::GetWindowLongW(privacyTree_, GWL_STYLE) | TVS_CHECKBOXES);
  SetFont(privacyTree_);
  ui::KeepRowImagesAtDpi(privacyTree_, TVSIL_NORMAL, [](int dpi) { return ui::MakeStripImageList(L"Privacy", RGB(255, 0, 255), dpi); });
  {
    const wchar_t* rows[11] = {L"sModSchedInternetPrivacy", L"sModSchedInternetCache",
                               L"sModSchedInternetCookies", L"sModSchedRecentlyTypesURLs",
                               L"sModSchedInternetHistory", L"sModSchedMostRecentDocuments",
                               L"sModSchedRecentDocuments", L"sModSchedRecentWordpadFileList",
                               L"sModSchedRecentPaintFileList", L"sModSchedRecentDirect3DApp",
                               L"sModSchedRecentDirectDrawApp"};
    // Picture index per row; each row shows the same picture selected or not.
    const int image[11] = {0, 0, 0, 0, 0, 1, 1, 2, 3, 4, 4};
    HTREEITEM parent = TVI_ROOT;
    // Rows 0 and 5 are top-level groups and each other row goes under the latest group, so rows 1
    // to 4 sit under row 0 and rows 6 to 10 under row 5.
    for (int r = 0; r < 11; ++r) {
      const bool groupRow = r == 0 || r == 5;
      std::wstring text = Msg(rows[r]);
      TVINSERTSTRUCTW ins{};
      ins.hParent = groupRow ? TVI_ROOT : parent;
      ins.hInsertAfter = TVI_LAST;
      ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
      ins.item.pszText = text.data();
      ins.item.iImage = ins.item.iSelectedImage = image[r];
      privacyRows_[r] = TreeView_InsertItem(privacyTree_, &ins);
      if (groupRow) {
        parent = privacyRows_[r];
        // A group row is a heading, not a choice: no box.
        TreeView_SetItemState(privacyTree_, parent, INDEXTOSTATEIMAGEMASK(0), TVIS_STATEIMAGEMASK);
      }
    }
    TreeView_Expand(privacyTree_, privacyRows_[0], TVE_EXPAND);
    TreeView_Expand(privacyTree_, privacyRows_[5], TVE_EXPAND);
  }

  // Builds one path page: an owner-data list on the left and its add and delete buttons on the
  // right; returns the list handle.
  auto listPage = [&](int page, const wchar_t* listName, const wchar_t* addName,
                      const wchar_t* delName, std::function<void()> add) {
    HWND parent = notebook_->PageHandle(page);
    // The rows live here and the list only shows them: a list of tens of thousands of
    // entries (a hand-made or damaged file) fills and saves at once instead of inserting
    // every row into the control at each start and page switch.
    ui::Control& control = c.Add({.kind = ControlKind::ListView, .name = listName, .parent = parent,
                                  .x = 0, .y = 0, .w = listW - 116, .h = listH,
                                  .style = LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_OWNERDATA});
    HWND list = control.hwnd;
    // The list holds no text: for each row it asks with LVN_GETDISPINFOW and gets the string from
    // rows_, cut to the buffer size; an index outside the rows leaves the buffer as it was.
    control.onNotify = [this, list](NMHDR* hdr) -> LRESULT {
      if (hdr->code != LVN_GETDISPINFOW) return 0;
      auto* info = reinterpret_cast<NMLVDISPINFOW*>(hdr);
      const std::vector<std::wstring>& rows = RowsOf(list);
      if ((info->item.mask & LVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0 &&
          info->item.iItem >= 0 && static_cast<size_t>(info->item.iItem) < rows.size())
        ::lstrcpynW(info->item.pszText, rows[info->item.iItem].c_str(), info->item.cchTextMax);
      return 0;
    };
    ui::PrepareListView(list, false);
    ui::SetColumns(list, {{L"", listW - 146}});
    ui::AddButton(c, addName, parent, listW - 108, 0, 108, std::move(add));
    ui::AddButton(c, delName, parent, listW - 108, 32, 108, [this, list] { btnDeleteClick(list); });
    return list;
  };
  // The add lambdas read foldersTree_ and junkFolders_ at click time, after these assignments, so
  // they get the real handles.
  foldersTree_ = listPage(2, L"FoldersTree", L"btnAddFolder", L"btnDeleteFolder",
                          [this] { btnAddFolderClick(foldersTree_); });
  launchTree_ = listPage(3, L"LaunchTree", L"btnAddLaunch", L"btnDeleteLaunch",
                         [this] { btnAddLaunchClick(); });
  junkFolders_ = listPage(4, L"lvJunkFolders", L"btnJunkAdd", L"btnJunkDelete",
                          [this] { btnAddFolderClick(junkFolders_); });

  // OK and Cancel sit at the bottom right, 14 units from the edge.
  ui::AddButton(c, L"btnOK", hwnd(), kFormW - 14 - 190, kFormH - 42, 90, [this] { btnOKClick(); });
  ui::AddButton(c, L"btnCancel", hwnd(), kFormW - 14 - 94, kFormH - 42, 94,
                [this] { btnCancelClick(); });
}

// The tray menu; idConfig is its default item, drawn in bold. Double-click on the icon reaches it
// through OnMessage.
void TfrmSchedulerMain::BuildMenu() {
  menu_ = ::CreatePopupMenu();
  auto item = [&](UINT id, const wchar_t* key) {
    ::AppendMenuW(menu_, MF_STRING, id, Msg(key).c_str());
  };
  item(idStartMST, L"mnStartVTL");
  ::AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
  item(idEnabled, L"mnEnableSched");
  item(idConfig, L"mnOpenSched");
  item(idRunLog, L"mnRunLog");
  item(idHideTrayIcon, L"mnHideTrayIcon");
  ::AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
  item(idDisable, L"mnDisableClose");
  item(idClose, L"mnClose");
  ::SetMenuDefaultItem(menu_, idConfig, FALSE);
}

// The first five radios share one caption; rows 5, 6 and 7 take sEvery6, sEvery7 and sEvery8. The
// days go in from Sunday, so a combo index is the weekday with 0 = Sunday, as TSchedFunc stores
// it.
void TfrmSchedulerMain::ApplyCaptions() {
  for (int r = 0; r < 8; ++r) {
    const wchar_t* key = r < 5 ? L"sEvery" : r == 5 ? L"sEvery6" : r == 6 ? L"sEvery7" : L"sEvery8";
    ui::SetText(radios_[r], Msg(key));
  }
  for (const wchar_t* day : {L"sSunday", L"sMonday", L"sTuesday", L"sWednesday", L"sThursday",
                             L"sFriday", L"sSaturday"})
    ::SendMessageW(days_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Msg(day).c_str()));
}

void TfrmSchedulerMain::ShowPage(int index) {
  notebook_->SetActivePage(index);
  for (int i = 0; i < kSchedFuncCount; ++i) ::InvalidateRect(funcButtons_[i], nullptr, FALSE);
}

// loaded_ stays false while the controls are filled, so TakeFromWindow does nothing until the fill
// is complete.
void TfrmSchedulerMain::PutIntoWindow(int k) {
  loaded_ = false;
  const TSchedFunc& f = funcs_[k];
  ui::SetText(funcName_, f.name);
  ui::SetChecked(chkEnabled_, f.enabled);
  // Kind 0 or any number not in kRowKind leaves every radio unticked.
  for (int r = 0; r < 8; ++r) ui::SetChecked(radios_[r], kRowKind[r] == f.intervalKind);
  const int n[5] = {f.minutes, f.hours, f.days, f.weeks, f.months};
  for (int i = 0; i < 5; ++i) ui::SetText(time_[i].edit, ToWString(n[i]));
  ui::SetText(hour_.edit, ToWString(f.hour));
  ui::SetText(min_.edit, ToWString(f.minute));
  ui::SetText(date_, ShortDateText(f.onDate));
  ui::SetText(onDateHour_.edit, ToWString(f.onDateHour));
  ui::SetText(onDateMin_.edit, ToWString(f.onDateMin));
  ::SendMessageW(days_, CB_SETCURSEL, static_cast<WPARAM>(std::clamp(f.weekday, 0, 6)), 0);
  ui::SetText(dayOfMonth_.edit, ToWString(f.dayOfMonth));
  ui::SetText(mb_.edit, ToWString(f.mb));

  // Registry and privacy parameters are flags by position; the three list functions keep paths
  // instead.
  const auto items = SplitParams(f.parameters);
  switch (k) {
    case sfRegistry:
      for (int r = 0; r < 3; ++r) ui::SetRowChecked(registryList_, r, ParamFlag(items, r));
      break;
    case sfPrivacy:
      for (size_t i = 0; i < kPrivacyFlagCount; ++i)
        SetTreeChecked(privacyTree_, privacyRows_[kPrivacyFlagRows[i]], ParamFlag(items, i));
      // Scrolls the tree back to its first row.
      TreeView_SelectSetFirstVisible(privacyTree_, privacyRows_[0]);
      break;
    default:
      ShowRows(ListOf(k), ParamPaths(f.parameters));
  }
  loaded_ = true;
}

// The inverse of the parameter part of PutIntoWindow; used when a page is taken back and by Run
// now, which therefore runs with the page as shown rather than as saved.
std::wstring TfrmSchedulerMain::PageParameters(int k) const {
  switch (k) {
    case sfRegistry: {
      std::vector<bool> flags;
      for (int r = 0; r < 3; ++r) flags.push_back(ui::IsRowChecked(registryList_, r));
      return JoinFlags(flags);
    }
    case sfPrivacy: {
      std::vector<bool> flags;
      for (int row : kPrivacyFlagRows) flags.push_back(TreeChecked(privacyTree_, privacyRows_[row]));
      return JoinFlags(flags);
    }
    default:
      return JoinPaths(RowsOf(ListOf(k)));
  }
}

// Only folders, launch and junk have a path list; registry and privacy give nullptr.
HWND TfrmSchedulerMain::ListOf(int index) const {
  switch (index) {
    case sfFolders: return foldersTree_;
    case sfLaunch: return launchTree_;
    case sfJunk: return junkFolders_;
    default: return nullptr;
  }
}


// rows_ is indexed by function number; a handle of no path list gets a static empty vector, so the
// returned reference stays valid.
const std::vector<std::wstring>& TfrmSchedulerMain::RowsOf(HWND list) const {
  static const std::vector<std::wstring> none;
  for (int k : {sfFolders, sfLaunch, sfJunk})
    if (ListOf(k) == list) return rows_[k];
  return none;
}

// The rows are stored before the count is set, since the count and every later display request
// read them through RowsOf; an unknown list keeps nothing and gets a count of 0.
void TfrmSchedulerMain::ShowRows(HWND list, std::vector<std::wstring> rows) {
  for (int k : {sfFolders, sfLaunch, sfJunk})
    if (ListOf(k) == list) rows_[k] = std::move(rows);
  ListView_SetItemCountEx(list, static_cast<int>(RowsOf(list).size()), 0);
  ::InvalidateRect(list, nullptr, TRUE);
}

// The reverse of PutIntoWindow. Ticking Enabled on any function turns the whole scheduler on and
// writes the Run key at once, before OK; unticking never turns it off.
void TfrmSchedulerMain::TakeFromWindow(int k) {
  if (!loaded_) return;
  TSchedFunc& f = funcs_[k];
  if (ui::IsChecked(chkEnabled_)) SetEnabledState(true, true);
  f.enabled = ui::IsChecked(chkEnabled_);
  // No radio ticked means kind 0 (none).
  f.intervalKind = 0;
  for (int r = 0; r < 8; ++r)
    if (ui::IsChecked(radios_[r])) f.intervalKind = kRowKind[r];
  int* n[5] = {&f.minutes, &f.hours, &f.days, &f.weeks, &f.months};
  for (int i = 0; i < 5; ++i) *n[i] = SpinValue(time_[i].edit, 1, 100);
  f.hour = SpinValue(hour_.edit, 0, 23);
  f.minute = SpinValue(min_.edit, 0, 59);
  DateTime date = 0;
  // An unreadable date text leaves the whole date setting as it was.
  if (ParseDateTimeText(ui::GetText(date_), date) && date != 0) {
    f.onDate = date;
    f.onDateHour = SpinValue(onDateHour_.edit, 0, 23);
    f.onDateMin = SpinValue(onDateMin_.edit, 0, 59);
  }
  // No day selected gives Sunday (0).
  const LRESULT day = ::SendMessageW(days_, CB_GETCURSEL, 0, 0);
  f.weekday = day == CB_ERR ? 0 : static_cast<int>(day);
  f.dayOfMonth = SpinValue(dayOfMonth_.edit, 1, 31);
  f.mb = SpinValue(mb_.edit, 1, 1000000000);
  f.parameters = PageParameters(k);
}

// The one place where enabled_, the menu tick, the timer and the tray icon change together; only
// touchRegistry also adds or removes the Run entry, whose result is not checked.
void TfrmSchedulerMain::SetEnabledState(bool on, bool touchRegistry) {
  enabled_ = on;
  ::CheckMenuItem(menu_, idEnabled, on ? MF_CHECKED : MF_UNCHECKED);
  if (on)
    ::SetTimer(hwnd(), kCheckTimer, kCheckMs, nullptr);
  else
    ::KillTimer(hwnd(), kCheckTimer);
  timerRunning_ = on;
  UpdateTrayIcon();
  if (touchRegistry) on ? WriteLogonEntry(exePath_) : DeleteLogonEntry();
}

// The icon shows while the window is visible or while the user has not chosen to hide it.
void TfrmSchedulerMain::UpdateTrayIcon() {
  tray_.Update(::IsWindowVisible(hwnd()) || !hideIcon_, enabled_);
}

void TfrmSchedulerMain::TakeKeptCopy() { kept_ = funcs_; }

// Starts vtl.exe from the application folder; a failed start is not reported.
void TfrmSchedulerMain::mnStartMSTClick() {
  const std::wstring vtl = AppFolder() + L"vtl.exe";
  ::ShellExecuteW(nullptr, L"open", vtl.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TfrmSchedulerMain::mnEnabledClick() { SetEnabledState(!enabled_, true); }

void TfrmSchedulerMain::mnConfigClick() {
  TakeKeptCopy();
  ShowPage(current_);
  PutIntoWindow(current_);
  FlatShow();
  ::SetForegroundWindow(hwnd());
  UpdateTrayIcon();
}

void TfrmSchedulerMain::HideTrayIcon1Click() {
  hideIcon_ = !hideIcon_;
  ::CheckMenuItem(menu_, idHideTrayIcon, hideIcon_ ? MF_CHECKED : MF_UNCHECKED);
  UpdateTrayIcon();
}

// Close with exit_ set makes OnClose stop the runs and quit instead of hiding.
void TfrmSchedulerMain::mnCloseClick() {
  settings_.WriteEnabled(enabled_);
  exit_ = true;
  Close();
}

// The timer stops without touching the registry; the stored setting and the Run entry are cleared
// after the close.
void TfrmSchedulerMain::mnDisableClick() {
  SetEnabledState(false, false);
  exit_ = true;
  Close();
  settings_.WriteEnabled(false);
  DeleteLogonEntry();
}

void TfrmSchedulerMain::mnRunLogClick() {
  // The log may not exist yet: open it only when there is something to read.
  if (::GetFileAttributesW(log_.Path().c_str()) == INVALID_FILE_ATTRIBUTES) return;
  ::ShellExecuteW(nullptr, L"open", L"notepad.exe", (L"\"" + log_.Path() + L"\"").c_str(), nullptr,
                  SW_SHOWNORMAL);
}

// The shown page goes back into funcs_ first, so edits survive switching pages until OK or Cancel.
void TfrmSchedulerMain::btnFunctionClick(int k) {
  TakeFromWindow(current_);
  current_ = k;
  ShowPage(k);
  PutIntoWindow(k);
}

void TfrmSchedulerMain::btnRunNowClick() { RunFunction(current_, PageParameters(current_)); }

// Any enabled function turns the scheduler on; each function is written whether it changed or not,
// and write failures are not reported.
void TfrmSchedulerMain::btnOKClick() {
  result_ = ResultMark::Ok;
  TakeFromWindow(current_);
  for (int i = 0; i < kSchedFuncCount; ++i) {
    if (funcs_[i].enabled) SetEnabledState(true, true);
    settings_.WriteFunc(i, funcs_[i]);
  }
  ::ShowWindow(hwnd(), SW_HIDE);
  UpdateTrayIcon();
}

// Every field returns to kept_ except lastRun, which the timer may have moved while the window was
// open (it writes LastRun to the file as a run starts). The controls are refilled from funcs_ the
// next time the window opens.
void TfrmSchedulerMain::btnCancelClick() {
  result_ = ResultMark::Cancel;
  for (int i = 0; i < kSchedFuncCount; ++i) {
    const DateTime lastRun = funcs_[i].lastRun;
    funcs_[i] = kept_[i];
    funcs_[i].lastRun = lastRun;
  }
  ::ShowWindow(hwnd(), SW_HIDE);
  UpdateTrayIcon();
}

// The dialog starts on the date in the box when it reads as one, else on today.
void TfrmSchedulerMain::btnDateClick() {
  SYSTEMTIME date{};
  DateTime shown = 0;
  if (ParseDateTimeText(ui::GetText(date_), shown) && shown != 0)
    date = ToSystemTime(shown);
  else
    ::GetLocalTime(&date);
  if (EditDate(hwnd(), date)) ui::SetText(date_, ShortDateText(FromSystemTime(date)));
}

// Works on a copy of the rows, appends, then selects the new last row; a path already listed is
// added again.
void TfrmSchedulerMain::AddPathRow(HWND list, const std::wstring& path) {
  std::vector<std::wstring> rows = RowsOf(list);
  rows.push_back(path);
  ShowRows(list, std::move(rows));
  ui::SelectRow(list, ui::RowCount(list) - 1);
}

// A cancelled pick and an empty folder both leave the list as it was.
void TfrmSchedulerMain::btnAddFolderClick(HWND list) {
  try {
    if (auto folder = ui::PickFolder(hwnd(), L"Choose the Folder")) {
      if (!folder->empty()) AddPathRow(list, *folder);
    }
  } catch (...) {
    // The list stays as it was, which the user sees; the log says why.
    TraceCaught(L"scheduler: adding a folder");
  }
}

// Of the files picked, only those that exist when checked are added.
void TfrmSchedulerMain::btnAddLaunchClick() {
  try {
    ui::FileDialogArgs args;
    args.filter = L"Any File (*.*)|*.*";
    for (const auto& path : ui::Prompts().PickFiles(hwnd(), args))
      if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) AddPathRow(launchTree_, path);
  } catch (...) {
    // The list stays as it was, which the user sees; the log says why.
    TraceCaught(L"scheduler: adding a program");
  }
}

// No row selected, or a selection past the end, changes nothing; the selection is cleared before
// the list shrinks.
void TfrmSchedulerMain::btnDeleteClick(HWND list) {
  const int row = ui::SelectedRow(list);
  std::vector<std::wstring> rows = RowsOf(list);
  if (row < 0 || static_cast<size_t>(row) >= rows.size()) return;
  rows.erase(rows.begin() + row);
  ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  ShowRows(list, std::move(rows));
}

// Runs queue in order and only one goes at a time; whether the window was visible is taken now,
// when the run is queued.
void TfrmSchedulerMain::RunFunction(int index, const std::wstring& parameters) {
  queue_.push_back({index, parameters, ::IsWindowVisible(hwnd()) != FALSE});
  if (!busy_) StartNextRun();
}

// Called for each queued run and again by each run's end step; with the queue empty it clears
// busy_ and, after a timer-started batch, refills the visible page from funcs_.
void TfrmSchedulerMain::StartNextRun() {
  if (queue_.empty()) {
    busy_ = false;
    if (refreshWhenDone_ && ::IsWindowVisible(hwnd())) PutIntoWindow(current_);
    refreshWhenDone_ = false;
    return;
  }
  const QueuedRun run = std::move(queue_.front());
  queue_.pop_front();
  busy_ = true;
  // A new wait window for each run; the main window stays disabled until the end step below
  // enables it.
  wait_ = std::make_unique<ui::TfrmPleaseWait>();
  wait_->Create(hwnd());
  ::EnableWindow(hwnd(), FALSE);
  const std::wstring name = funcs_[run.index].name;
  struct Outcome {
    RunReport report;
    std::optional<std::wstring> failure;
  };
  // Shared by the worker and the end step; the worker fills it and the end step reads it.
  auto out = std::make_shared<Outcome>();
  // The newest detail line, handed to the window thread with at most one call waiting
  // there however often the run reports.
  struct Detail {
    std::mutex lock;
    std::wstring text;
    bool waiting = false;
  };
  auto detail = std::make_shared<Detail>();
  // The first lambda does the run with job.Work() and posts all window work through job.Post; the
  // second is the end step, which closes the wait window, logs, and starts the next run.
  job_ = ui::BackgroundJob::Start(
      [this, run, name, out, detail, runner = runOverride, owner = hwnd(),
       appFolder = AppFolder()](const ui::BackgroundJob::Context& job) {
        try {
          RunEnv env;
          env.appFolder = appFolder;
          env.work = job.Work();
          env.owner = owner;
          // Runs queued while the window was hidden show no wait window; the posted call checks
          // visibility again when it runs.
          env.showWait = [this, &job, name, shown = run.windowShown](bool cancelVisible) {
            if (!shown) return;
            job.Post([this, name, cancelVisible] {
              if (!::IsWindowVisible(hwnd())) return;
              wait_->ShowPleaseWait(name, cancelVisible);
              ::UpdateWindow(wait_->hwnd());
            });
          };
          // Each report overwrites the text under the lock, and only a report finding nothing
          // waiting posts a call; that call takes the newest text. A hundred reports in a burst
          // end in one or a few updates showing the latest.
          env.detail = [this, &job, detail](const std::wstring& text) {
            std::lock_guard hold(detail->lock);
            detail->text = text;
            if (detail->waiting) return;
            detail->waiting = true;
            job.Post([this, detail] {
              std::wstring shown;
              {
                std::lock_guard hold(detail->lock);
                shown = detail->text;
                detail->waiting = false;
              }
              if (::IsWindowVisible(wait_->hwnd())) wait_->SetText(shown);
            });
          };
          // When runOverride is set it is called with index and parameters only, instead of
          // RunSchedFunction.
          out->report = runner ? runner(run.index, run.parameters) : RunSchedFunction(run.index, run.parameters, env);
        } catch (...) {
          // Whatever went wrong, the frame is restored at the end so later runs are not dropped.
          out->failure = TraceCaught(L"scheduled run", name);
        }
      },
      [this, run, name, out] {
        wait_->onCancel = nullptr;
        wait_->CloseWait();
        wait_.reset();
        ::EnableWindow(hwnd(), TRUE);
        ++runsDone_;
        // A failed run is logged as a report holding only the EndedEarlyNote, so the log still has
        // an entry for it.
        if (out->failure) {
          // The run log tells that this run did not finish, rather than nothing at all.
          RunReport failed;
          failed.function = run.index;
          failed.notes.push_back(EndedEarlyNote(*out->failure));
          log_.Append(failed, name, NowLocal());
        } else {
          log_.Append(out->report, name, NowLocal());
        }
        StartNextRun();
      });
  // Set after Start, since it needs the job handle; the end step clears it before the wait window
  // closes.
  wait_->onCancel = [job = job_] { job->Stop(); };
}

void TfrmSchedulerMain::TimerTimer() {
  // No check while runs go on: what falls due meanwhile runs after the check that follows them.
  if (busy_) return;
  bool ran = false;
  // The callback comes once for each due function; lastRun is written to the file before the run
  // is queued.
  CheckFunctions(funcs_, NowLocal(), FreeBytesOfC(), [&](int i) {
    // Kept at once, so that a run that ends the program (or a crash) does not repeat it.
    settings_.File().WriteString(L"Section" + ToWString(i + 1), L"LastRun",
                                 FormatDateTimeText(funcs_[i].lastRun));
    RunFunction(i, funcs_[i].parameters);
    ran = true;
  });
  if (ran) refreshWhenDone_ = true;
}

// Run log is greyed while the log file does not exist.
void TfrmSchedulerMain::PopupTrayMenu(POINT at) {
  ::EnableMenuItem(menu_, idRunLog,
                   ::GetFileAttributesW(log_.Path().c_str()) == INVALID_FILE_ATTRIBUTES ? MF_GRAYED
                                                                                       : MF_ENABLED);
  // Without being the foreground window the menu would not close when clicked away.
  ::SetForegroundWindow(hwnd());
  ::TrackPopupMenuEx(menu_, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, at.x, at.y, hwnd(), nullptr);
  ::PostMessageW(hwnd(), WM_NULL, 0, 0);
}

// True when the message was handled and result set; false passes it on.
bool TfrmSchedulerMain::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  // TaskbarCreatedMessage is compared only when nonzero, since a message number of 0 would match
  // WM_NULL; a new taskbar gets the icon back.
  if (msg == TrayIcon::TaskbarCreatedMessage() && msg != 0) {
    tray_.Restore();
    result = 0;
    return true;
  }
  switch (msg) {
    case WM_TIMER:
      if (wp != kCheckTimer) return false;
      TimerTimer();
      result = 0;
      return true;
    case kSchedOpenMessage:
      mnConfigClick();
      result = 1;
      return true;
    case kSchedPresenceMessage:
      result = kSchedPresenceAnswer;
      return true;
    case kSchedRestoreMessage:
      if (::IsIconic(hwnd())) ::ShowWindow(hwnd(), SW_RESTORE);
      else ::SetForegroundWindow(hwnd());
      result = 0;
      return true;
    // An atom whose name holds "open" in any case opens the settings window; any other atom is
    // ignored.
    case kSchedAtomMessage: {
      wchar_t name[261] = {};
      // An atom that cannot be read is ignored.
      if (::GlobalGetAtomNameW(static_cast<ATOM>(LOWORD(wp)), name, 261) > 0 &&
          ToLower(name).find(L"open") != std::wstring::npos)
        mnConfigClick();
      result = 0;
      return true;
    }
    // Set here so any close during the session end quits the program; WM_ENDSESSION with wp true
    // saves, once.
    case WM_QUERYENDSESSION:
      exit_ = true;
      result = 1;
      return true;
    case WM_ENDSESSION:
      if (wp) SaveAtExit();
      result = 0;
      return true;
    // The tray event is in LOWORD(lp) and the menu position in wp.
    case kSchedTrayMessage:
      switch (LOWORD(lp)) {
        case WM_CONTEXTMENU:
        case WM_RBUTTONUP:
          PopupTrayMenu({GET_X_LPARAM(wp), GET_Y_LPARAM(wp)});
          break;
        case WM_LBUTTONDBLCLK:
          // Double-click opens the window only while the Config item is not greyed.
          if (!(::GetMenuState(menu_, idConfig, MF_BYCOMMAND) & MF_GRAYED)) mnConfigClick();
          break;
        default:
          break;
      }
      result = 0;
      return true;
    // lp nonzero means a control sent it; only tray menu commands are handled here.
    case WM_COMMAND:
      if (lp != 0) return false;
      switch (LOWORD(wp)) {
        case idStartMST: mnStartMSTClick(); break;
        case idEnabled: mnEnabledClick(); break;
        case idConfig: mnConfigClick(); break;
        case idHideTrayIcon: HideTrayIcon1Click(); break;
        case idDisable: mnDisableClick(); break;
        case idClose: mnCloseClick(); break;
        case idRunLog: mnRunLogClick(); break;
        default: return false;
      }
      result = 0;
      return true;
    default:
      return false;
  }
}

// After OK, the page is taken back once more. The form is always hidden; with exit_ set the runs
// stop and the message loop is told to quit.
void TfrmSchedulerMain::OnClose(ui::CloseAction& action) {
  if (result_ == ResultMark::Ok) TakeFromWindow(current_);
  action = ui::CloseAction::Hide;
  if (exit_) {
    StopRuns();  // the program ends
    ::PostQuitMessage(0);
    return;
  }
  // Hidden only: the program stays in the tray. The icon follows once the window is gone.
  ::ShowWindow(hwnd(), SW_HIDE);
  UpdateTrayIcon();
}

void TfrmSchedulerMain::ShowHelp() { ui::OpenHelpFile(L"Vantrel.chm"); }

// saved_ makes this write once; the handle goes back to 0 as the window is leaving, and every
// function is written.
void TfrmSchedulerMain::SaveAtExit() {
  if (saved_) return;
  saved_ = true;
  settings_.WriteEnabled(enabled_);
  settings_.WriteHandle(0);
  for (int i = 0; i < kSchedFuncCount; ++i) settings_.WriteFunc(i, funcs_[i]);
}

}  // namespace vtl
