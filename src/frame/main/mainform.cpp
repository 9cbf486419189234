/*
 * Builds and runs the main window: a fixed-size popup whose header links, side bar, page notebook
 * and Back/Next buttons move the user between the pages declared by its features. AddFeature feeds
 * each feature's pages, back routes, modes and options pages into routes_ and optionsPages_, which
 * LoadTitles and BuildPages read once inside Create, so features must be added before Create.
 * Create then makes the window, fonts, background, header, pages and bottom band, applies the
 * language texts and loads totals and tables. With idle building, hub pages and feature controls
 * are built one per WM_TIMER tick after ShowCentred, and any action that needs them calls
 * BuildPendingFeatures first. Each page change reaches PageChanged through the main notebook,
 * which sets the title, Back/Next, the side bar and notifies built features.
 */
#include "frame/main/mainform.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include <shlobj.h>

#include "frame/appfolder.h"
#include "frame/fsutil.h"
#include "frame/main/about.h"
#include "frame/main/schedlink.h"
#include "frame/main/startup.h"
#include "frame/shellutil.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/ui/prompts.h"
#include "frame/language.h"
#include "frame/strings.h"
#include "frame/trace.h"
#include "frame/ui/apply_language.h"
#include "frame/ui/background_job.h"
#include "frame/ui/dpi.h"
#include "frame/ui/flatform.h"
#include "frame/ui/picture_button.h"
#include "frame/ui/speedbutton.h"

namespace vtl {

namespace {

using ui::ControlKind;

// Link text colours, normal and under the mouse, used by AddLink.
constexpr COLORREF kLinkColour = RGB(20, 64, 120);
constexpr COLORREF kLinkHover = RGB(0, 120, 215);
// The colour half of pageBg_, set beside the background picture in FitBackgroundToDpi.
constexpr COLORREF kFaceColour = RGB(250, 251, 253);

// Geometry that matches the background picture: header band, side bar, title line,
// page area and bottom band.
constexpr int kHeaderHeight = 62;
// Side-bar frames are inset 6 pixels on each side, and the small pictures are centred in the bar:
// (147 - 32) / 2 = 57.
constexpr int kSideBarWidth = 147;
// The main notebook fills this rectangle, 573 by 384 at the design size; the options notebook
// takes the same width and 44 pixels less height.
constexpr RECT kPageArea{148, 106, 721, 490};

// The host's own hub buttons: the five groups and the system's defragmenter. Every other
// hub button comes with its feature.
constexpr HubButton kHostButtons[] = {
    {L"btnCleanMyComputer", L"labCleanMyComputer", L"clean my computer.bmp", host_page::MainForm, 0,
     L"RoundedFlatSpeedButton1", L"::/Clean_My_Computer.htm"},
    {L"btnSystemConfiguration", L"labSystemConfiguration", L"system configuration.bmp",
     host_page::MainForm, 1, L"RoundedFlatSpeedButton2", L"::/System_Configuration.htm"},
    {L"btnBackupData", L"labBackupData", L"backup your data.bmp", host_page::MainForm, 2,
     L"RoundedFlatSpeedButton3", L"::/Backup_Your_Data.htm"},
    {L"btnAdvancedFeatures", L"labAdvancedFeatures", L"advanced features.bmp", host_page::MainForm, 3,
     L"RoundedFlatSpeedButton4", nullptr},
    {L"btnRestoreDeletedFiles", L"labRestoreDeletedFiles", L"restore deleted.bmp", host_page::MainForm, 4,
     L"RoundedFlatSpeedButton5", nullptr},
    {L"btnDefragment", L"labDefragment", L"defragment.bmp", host_page::AdvancedFeatures, 14, nullptr, nullptr},
};

// Names of the controls and the page that belong to one side-bar group. A group's position in
// kGroups is its Group value and its index into groups_.
struct GroupInfo {
  const wchar_t* bigButton;
  const wchar_t* smallButton;
  const wchar_t* sideLabel;
  const wchar_t* frame;
  const wchar_t* picture;
  Page page;  // none: where a feature's target for the big button leads
};

// The last group has no page of its own: GroupButtonClick falls back to the feature target of its
// big button.
constexpr GroupInfo kGroups[] = {
    {L"btnCleanMyComputer", L"btnICleanMyComputer", L"labMainCleanMyComputer",
     L"bvMainCleanMyComputer", L"clean my computer.bmp", host_page::CleanMyComputer},
    {L"btnSystemConfiguration", L"btnISystemConfiguration", L"labMainSystemConfiguration",
     L"bvMainSystemConfiguration", L"system configuration.bmp", host_page::SystemConfiguration},
    {L"btnBackupData", L"btnIBackupData", L"labMainBackupYourData", L"bvMainBackupYourData",
     L"backup your data.bmp", host_page::BackupRestore},
    {L"btnAdvancedFeatures", L"btnIAdvancedFeatures", L"labMainAdvancedFeatures",
     L"bvMainAdvancedFeatures", L"advanced features.bmp", host_page::AdvancedFeatures},
    {L"btnRestoreDeletedFiles", L"btnIRestoreDeletedFiles", L"labMainRestoreDeletedFiles",
     L"bvMainRestoreDeleted", L"restore deleted.bmp", Page{}},
};
// BuildSideBar and GroupButtonClick index groups_ with positions in this table, so the two counts
// must agree.
static_assert(std::size(kGroups) == TfrmMain::kGroupCount);

// WM_TIMER messages with any other identifier are passed to Default.
constexpr UINT_PTR kBuildTimer = 0x5642;  // builds the next feature while nothing else waits

// With this returning false, btnTellAFriendClick always picks the NT body text.
bool IsWindows9x() {
  // The program runs on the NT family only; the 95/98/ME texts stay for the language file.
  return false;
}

// True only for version 5.1. FeatureButtonClick uses it to choose which defragmenter to start.
bool IsWindowsXp() {
  // The first member must hold the structure's size before the call.
  OSVERSIONINFOW vi{sizeof vi};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  ::GetVersionExW(&vi);
#pragma GCC diagnostic pop
  return vi.dwMajorVersion == 5 && vi.dwMinorVersion == 1;
}

}  // namespace

// status receives each loading message as startup goes on. featuresWhenIdle defers every hub page
// except MainForm's, the shared dialogs and every feature's Build until after the window shows.
bool TfrmMain::Create(const std::function<void(const std::wstring&)>& status, bool featuresWhenIdle) {
  auto say = [&](const wchar_t* key) {
    if (status) status(Language().GetMessage(key));
  };
  RECT rc{0, 0, kClientWidth, kClientHeight};
  const DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
  ::AdjustWindowRectEx(&rc, style, FALSE, WS_EX_APPWINDOW);
  // If the window cannot be made, the method returns false with nothing built. The window
  // rectangle is grown from the client size so the client area is exactly kClientWidth by
  // kClientHeight.
  if (!CreateBound({L"TfrmMain", CS_DBLCLKS, nullptr, nullptr,
                    ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1))},
                   WS_EX_APPWINDOW | WS_EX_CONTROLPARENT, style, L"Vantrel 2", 0, 0,
                   rc.right - rc.left, rc.bottom - rc.top, nullptr))
    return false;

  TraceStartup(L"window created");
  titleFont_.reset(ui::MakeFont(L"Tahoma", 13, true));
  linkFont_.reset(ui::MakeFont(L"Tahoma", 9, true));
  smallFont_.reset(ui::MakeFont(L"Tahoma", 8));
  bg_.reset(ui::LoadBitmapFile(AppFolder() + L"Data\\bg.bmp"));
  // This needs the window handle for its DPI, and it sets pageBg_, which BuildPages hands to both
  // notebooks, so it must come first.
  FitBackgroundToDpi();
  hints_.Create(hwnd());
  TraceStartup(L"fonts, background picture");

  mode_ = mdNone;
  // pageTitles_ must hold one entry per routes_ page before any page shows, because PageChanged
  // indexes it by page position.
  LoadTitles();
  say(L"sLoading1");
  BuildHeader();
  TraceStartup(L"titles, header");
  // With idle building only the MainForm hub is built here; the others wait in pendingHubs_.
  BuildPages(!featuresWhenIdle);
  TraceStartup(L"pages, hub pages");
  say(L"sLoading2");
  // The side bar waits for the first page that shows it: the main menu does not.
  BuildBottom();
  TraceStartup(L"bottom");

  say(L"sLoading3");
  // Runs after every control exists, so the language loader and the hint pass reach all of them.
  ApplyTexts();
  TraceStartup(L"texts");
  say(L"sLoading4");
  say(L"sLoading5");
  MakeFolders();
  run_ = RunState{};
  // The totals loaded here are saved back to settings_ on WM_ENDSESSION and WM_DESTROY.
  run_.LoadTotals(settings_);
  TraceStartup(L"folders, totals");
  tables_.Open(DefaultStoreFolders());
  TraceStartup(L"tables open");

  optionsNotebook_->SetActivePage(0);
  protectedFolders_ = vtl::ProtectedFolders();
  SetOptionsDescription(Language().GetMessage(L"sModJunkFiles"));
  if (!featuresWhenIdle) {
    CreateSharedDialogs();  // features may use them from the start
    TraceStartup(L"shared dialogs");
    BuildPendingFeatures();
  }
  // Showing MainForm runs PageChanged, which keeps the side bar unbuilt and notifies the features
  // built so far. created_ is still false at this point.
  ShowPage(host_page::MainForm);
  // Clears the title line that PageChanged just set to a single blank.
  ui::SetText(title_, L"");
  ::SetFocus(mainNotebook_->hwnd());
  // From now on, BuildNextFeature sends PageShown to each newly built feature, and BuildSideBar
  // copies link texts and hints as it builds.
  created_ = true;
  return true;
}

// Options pages are appended in the order features arrive, and that order becomes the options
// notebook's page order.
void TfrmMain::AddFeature(std::unique_ptr<Feature> feature) {
  routes_.Add(feature->Pages(), feature->BackRoutes(), feature->Modes());
  optionsPages_.insert(optionsPages_.end(), feature->OptionsPages().begin(), feature->OptionsPages().end());
  features_.push_back(std::move(feature));
}

// Each call does one unit of pending work: first a queued hub page, then the next feature in
// features_ order. When nothing is left it stops the build timer and returns false, which ends
// BuildPendingFeatures's loop.
bool TfrmMain::BuildNextFeature() {
  // The hubs first: the user reaches the features' pages through them.
  if (!pendingHubs_.empty()) {
    const Page hub = pendingHubs_.front();
    pendingHubs_.erase(pendingHubs_.begin());
    BuildHubPage(hub);
    ApplyHubTexts(hub);
    TraceStartup(L"build a hub page");
    return true;
  }
  if (built_ >= features_.size()) {
    if (hwnd()) ::KillTimer(hwnd(), kBuildTimer);
    return false;
  }
  Feature& f = *features_[built_];
  f.Build(*this);
  ++built_;
  // The dynamic type name is widened byte by byte for the startup trace.
  const char* type = typeid(f).name();
  TraceStartup((L"build " + std::wstring(type, type + strlen(type))).c_str());
  // A feature built after the first page was shown has missed that notice.
  if (created_) f.PageShown(CurrentPage());
  return true;
}

// Returns true only if something was built, which the hub click uses to decide whether to post
// itself again.
bool TfrmMain::BuildPendingFeatures() {
  bool any = false;
  while (BuildNextFeature()) any = true;
  return any;
}

void TfrmMain::SetOptionsDescription(const std::wstring& text) {
  ui::SetText(optionsDescription_, text);
}

// Two SetBusy(true) calls followed by one SetBusy(false) leave busy_ at 1 and the window still
// disabled. Extra false calls stop at 0.
void TfrmMain::SetBusy(bool busy) {
  // Counted: loops may nest (a progress loop inside a please-wait one).
  busy_ += busy ? 1 : -1;
  if (busy_ < 0) busy_ = 0;
  ::EnableWindow(hwnd(), busy_ == 0);
}

// The first target whose button matches, ignoring case, searching built and unbuilt features in
// features_ order; nullptr when none matches.
const FeatureTarget* TfrmMain::TargetOf(std::wstring_view button) const {
  for (const auto& f : features_)
    for (const FeatureTarget& t : f->Targets())
      if (EqualsNoCase(t.button, button)) return &t;
  return nullptr;
}

// Each dialog is created at most once, and a call made before the main window exists does nothing.
void TfrmMain::CreateSharedDialogs() {
  if (!hwnd()) return;
  if (!pleaseWait_.hwnd()) pleaseWait_.Create(hwnd());
  if (!progress_.hwnd()) progress_.Create(hwnd());
}

void TfrmMain::MakeFolders() {
  // Each with all its missing parents; a folder that cannot be made is not an error here.
  for (const std::wstring& folder :
       {AppFolder() + L"Data", AppFolder() + L"Temp", BackupsFolder(), RecycleFolder(GetWindowsFolder()[0])})
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
}

// One message box per recorded problem, each showing the file and the reason.
void TfrmMain::ReportStoreProblems() {
  for (const StoreProblem& p : tables_.Problems()) {
    ui::FlatMessageBox(hwnd(), ui::AppTitle(),
                       FormatText(Language().GetMessage(L"sTableStoreProblem"), {p.File, p.Reason}),
                       ui::bsOk, ui::iconExclamation);
  }
}

// The report is offered only after some activity, only if the user agrees, and only when a
// showReport_ handler is set. The activity flag is cleared in every case, so the question is not
// repeated for the same work.
void TfrmMain::OfferReport() {
  if (run_.activity && ui::Confirm(hwnd(), Language().GetMessage(L"S_ViewReportConfirm")) &&
      showReport_)
    showReport_();
  run_.activity = false;
}

// Centres in the work area, which leaves out the taskbar: with a work area 0..1920 wide and a
// window 740 wide, left = (1920 - 740) / 2 = 590.
void TfrmMain::ShowCentred(int show) {
  RECT work, rc;
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  ::GetWindowRect(hwnd(), &rc);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  ::SetWindowPos(hwnd(), nullptr, work.left + (work.right - work.left - w) / 2,
                 work.top + (work.bottom - work.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ::ShowWindow(hwnd(), show);
  ::UpdateWindow(hwnd());
  // Pages still to build come once the window stands; the timer's messages yield to
  // painting and input.
  if (!pendingHubs_.empty() || built_ < features_.size())
    ::SetTimer(hwnd(), kBuildTimer, USER_TIMER_MINIMUM, nullptr);
}

void TfrmMain::LoadTitles() {
  const TLanguage& lang = Language();
  pageTitles_.clear();
  // One entry per page, in routes_ order. An empty entry tells PageChanged to use the current
  // mode's title instead.
  for (const PageDecl& p : routes_.Pages())
    // The main menu's title line holds a single blank.
    pageTitles_.push_back(p.page == host_page::MainForm ? L" "
                          : p.titleKey.empty()           ? L""
                                                         : lang.GetMessage(p.titleKey));
  for (const ModeDecl& m : routes_.Modes()) modeTitles_[m.mode] = lang.GetMessage(m.titleKey);
}

// big chooses between the Big and Small picture folders. controls_ owns the button under name, and
// the returned reference is that stored control.
ui::Control& TfrmMain::AddPictureButton(std::wstring name, HWND parent, int x, int y, int w, int h,
                                        const std::wstring& picture, bool big) {
  auto button = std::make_unique<ui::PictureButton>();
  ui::PictureButton::Style style;
  style.tabStop = false;  // its link beside it does the same and is the one Tab visits
  button->Create(parent, x, y, w, h, style);
  button->SetPictures(ui::LoadBitmapFile(AppFolder() + (big ? L"Data\\Buttons\\Big\\" : L"Data\\Buttons\\Small\\") + picture),
                      nullptr);
  return controls_.Adopt(ControlKind::ImageButton, std::move(name), std::move(button));
}

// Returns the link's window handle. centred puts the caption below the picture, as in the side
// bar; otherwise the caption sits to the right.
HWND TfrmMain::AddLink(std::wstring name, HWND parent, int x, int y, int w, int h, bool bold,
                       std::function<void()> onClick, bool centred) {
  auto link = std::make_unique<ui::PictureButton>();
  ui::PictureButton::Style style;
  style.layout = centred ? ui::PictureButton::Layout::CaptionBelow
                         : ui::PictureButton::Layout::CaptionRight;
  style.font = bold ? linkFont_.get() : ui::UiFont();
  style.textColour = kLinkColour;
  style.hoverTextColour = kLinkHover;
  link->Create(parent, x, y, w, h, style, name);
  HWND wnd = link->hwnd();
  auto& c = controls_.Adopt(ControlKind::HyperLabel, std::move(name), std::move(link));
  c.onClick = std::move(onClick);
  return wnd;
}

void TfrmMain::BuildHeader() {
  // Top buttons: white links in the header band, then minimise and close pictures.
  struct Top { const wchar_t* name; const wchar_t* text; int width; std::function<void()> click; };
  const Top tops[] = {
      {L"btnAbout", L"About", 52, [this] { btnAboutClick(); }},
      {L"btnHelp", L"Help", 44, [] { ui::OpenHelp({}, nullptr); }},
      {L"btnSupport", L"Support", 60, [this] { btnSupportClick(); }},
      {L"btnTellAFriend", L"Tell a Friend", 84, [this] { btnTellAFriendClick(); }},
      {L"btnScheduler", L"Scheduler", 70, [this] { btnSchedulerClick(); }},
  };
  // The links run left to right with 6-pixel gaps: About at 300, Help at 358, Support at 408, Tell
  // a Friend at 474 and Scheduler at 564.
  int x = 300;
  for (const auto& t : tops) {
    auto b = std::make_unique<ui::PictureButton>();
    ui::PictureButton::Style style;
    style.layout = ui::PictureButton::Layout::CaptionRight;
    style.textColour = RGB(255, 255, 255);
    style.hoverTextColour = RGB(170, 225, 245);
    b->Create(hwnd(), x, 36, t.width, 18, style, t.text);
    auto& c = controls_.Adopt(ControlKind::ImageButton, t.name, std::move(b));
    c.onClick = t.click;
    // Collected so that ApplyTexts can give these controls their captions from the language file.
    captionedButtons_.push_back(&c);
    x += t.width + 6;
  }
  const std::wstring main = AppFolder() + L"Data\\Buttons\\Main\\";
  auto minimize = std::make_unique<ui::PictureButton>();
  ui::PictureButton::Style plain;
  plain.key = CLR_INVALID;
  // Minimise starts at kClientWidth - 62 and close at kClientWidth - 36. Both are 19 pixels wide,
  // which leaves 7 pixels between them.
  minimize->Create(hwnd(), kClientWidth - 14 - 48, 6, 19, 22, plain);
  minimize->SetPictures(ui::LoadBitmapFile(main + L"minimize.bmp"), ui::LoadBitmapFile(main + L"minimize.over.bmp"));
  auto& minimizeControl = controls_.Adopt(ControlKind::SpeedButton, L"btnMinimize", std::move(minimize));
  minimizeControl.onClick = [this] { ::ShowWindow(hwnd(), SW_MINIMIZE); };
  captionedButtons_.push_back(&minimizeControl);
  auto close = std::make_unique<ui::PictureButton>();
  close->Create(hwnd(), kClientWidth - 14 - 22, 6, 19, 22, plain);
  close->SetPictures(ui::LoadBitmapFile(main + L"x.bmp"), ui::LoadBitmapFile(main + L"x.over.bmp"));
  auto& closeControl = controls_.Adopt(ControlKind::SpeedButton, L"btnClose", std::move(close));
  // Posted rather than handled directly, so closing goes through WndProc's WM_CLOSE, which stops
  // jobs and offers the report.
  closeControl.onClick = [this] { ::PostMessageW(hwnd(), WM_CLOSE, 0, 0); };
  captionedButtons_.push_back(&closeControl);

  auto& title = controls_.Add({.kind = ControlKind::Label, .name = L"labActivePage",
                               .parent = hwnd(), .x = 164, .y = 74, .w = 540, .h = 26,
                               .style = SS_NOPREFIX | SS_ENDELLIPSIS});
  title_ = title.hwnd;
  ::SendMessageW(title_, WM_SETFONT, reinterpret_cast<WPARAM>(titleFont_.get()), FALSE);
}

// Built on first need. After the first call groups_[0].button is set, so later calls return at
// once.
void TfrmMain::BuildSideBar() {
  if (groups_[0].button) return;
  // Groups are stacked every 86 pixels from y = 84 (84, 170, 256, 342, 428). Each frame starts 6
  // pixels above its picture and is 80 pixels tall.
  int y = 84;
  for (size_t g = 0; g < std::size(kGroups); ++g) {
    const GroupInfo& info = kGroups[g];
    const Group group = static_cast<Group>(g);
    auto& frame = controls_.Add({.kind = ControlKind::Bevel, .name = info.frame, .parent = hwnd(),
                                 .x = 6, .y = y - 6, .w = kSideBarWidth - 12, .h = 80,
                                 .style = SS_ETCHEDFRAME});
    // Frames stay hidden until GroupButtonClick shows the chosen group's frame.
    ui::Show(frame.hwnd, false);
    ui::Control& pic = AddPictureButton(info.smallButton, hwnd(), (kSideBarWidth - 32) / 2, y, 32, 32,
                                        info.picture, false);
    pic.onClick = [this, group] { GroupButtonClick(group); };
    // The link lies inside the frame: at larger scales its text would paint over the
    // frame's sides.
    HWND link = AddLink(info.sideLabel, hwnd(), 8, y + 34, kSideBarWidth - 16, 30, false,
                        [this, group] { GroupButtonClick(group); }, true);
    groups_[g].button = pic.hwnd;
    groups_[g].link = link;
    groups_[g].frame = frame.hwnd;
    // A side bar built after Create missed ApplyTexts, so the link copies its hub link's text
    // here.
    if (created_) ui::SetText(link, ui::GetText(groups_[g].hubLink));
    // The frame surrounds the picture and the link: it must lie under them, or (clipped
    // as siblings are) they never paint inside it once it shows.
    ::SetWindowPos(frame.hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    y += 86;
  }
  // Hints for the new side-bar pictures, for the same reason.
  if (created_) ApplyHints(hwnd());
}

// allHubs builds every hub page now; otherwise only MainForm's hub is built and the rest are
// queued.
void TfrmMain::BuildPages(bool allHubs) {
  auto nb = std::make_unique<ui::Notebook>();
  nb->Create(hwnd(), kPageArea.left, kPageArea.top, kPageArea.right - kPageArea.left,
             kPageArea.bottom - kPageArea.top, pageBg_);
  mainNotebook_ = nb.get();
  controls_.Adopt(ControlKind::Panel, L"MainNotebook", std::move(nb));
  // Notebook pages are added in routes_ order, so a page's notebook index equals routes_.IndexOf
  // for that page.
  for (const PageDecl& p : routes_.Pages()) mainNotebook_->AddPage(controls_, std::wstring(p.page.Name()));
  mainNotebook_->onPageChanged = [this](int index) { PageChanged(index); };

  // Hub pages: the host's buttons and every feature's, each hub in its own order.
  std::vector<HubButton> buttons(std::begin(kHostButtons), std::end(kHostButtons));
  for (const auto& f : features_) buttons.insert(buttons.end(), f->HubButtons().begin(), f->HubButtons().end());
  // Buttons are ordered by their hub's position in routes_, then by order within the hub.
  // stable_sort keeps the declaration order when both are equal.
  std::stable_sort(buttons.begin(), buttons.end(), [this](const HubButton& a, const HubButton& b) {
    return a.hub != b.hub ? routes_.IndexOf(a.hub) < routes_.IndexOf(b.hub) : a.order < b.order;
  });
  hubButtons_ = std::move(buttons);
  // The hub the window opens on is built now; the others, like the features' pages, may
  // wait until the window shows.
  for (size_t k = 0; k < hubButtons_.size(); ++k) {
    const Page hub = hubButtons_[k].hub;
    if (k > 0 && hubButtons_[k - 1].hub == hub) continue;
    if (allHubs || hub == host_page::MainForm) BuildHubPage(hub);
    else pendingHubs_.push_back(hub);
  }

  // The options notebook inside CleanOptions, under its description.
  HWND options = PageHandle(host_page::CleanOptions);
  auto& desc = controls_.Add({.kind = ControlKind::Label,
                              .name = L"labCleanOptionsTitleDescription", .parent = options,
                              .x = 16, .y = 6, .w = 540, .h = 34, .style = SS_NOPREFIX});
  optionsDescription_ = desc.hwnd;
  ::SendMessageW(desc.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(ui::UiFont()), FALSE);
  auto onb = std::make_unique<ui::Notebook>();
  // The 44 pixels at the top keep the notebook clear of the description label, which spans y = 6
  // to 40.
  onb->Create(options, 0, 44, kPageArea.right - kPageArea.left, kPageArea.bottom - kPageArea.top - 44,
              pageBg_);
  optionsNotebook_ = onb.get();
  controls_.Adopt(ControlKind::Panel, L"CleanOptionsNoteBook", std::move(onb));
  // The options notebook's page indexes follow optionsPages_, and OptionsIndexOf relies on this.
  for (OptionsPage p : optionsPages_) optionsNotebook_->AddPage(controls_, std::wstring(p.Name()));
}

// Keeps the sorted order of hubButtons_, which BuildHubPage uses for the grid positions.
std::vector<HubButton> TfrmMain::HubButtonsOf(Page page) const {
  std::vector<HubButton> out;
  for (const HubButton& b : hubButtons_)
    if (b.hub == page) out.push_back(b);
  return out;
}

void TfrmMain::BuildHubPage(Page page) {
  HWND parent = PageHandle(page);
  const std::vector<HubButton> buttons = HubButtonsOf(page);
  const int count = static_cast<int>(buttons.size());
  // Two columns of features; five on MainForm use the same grid.
  const int colX[2] = {16, 290};
  const int rowH = count > 6 ? 88 : 100;
  for (int i = 0; i < count; ++i) {
    const HubButton& f = buttons[static_cast<size_t>(i)];
    // Buttons fill two columns left to right, then go down. With 8 buttons the rows are 88 pixels
    // apart, so the fifth (i = 4) lands at x 16, y 14 + 2 * 88 = 190. With 6 or fewer the rows are
    // 100 apart.
    const int x = colX[i % 2], y = 14 + (i / 2) * rowH;
    ui::Control& picControl = AddPictureButton(f.button, parent, x, y, 64, 64, f.picture, true);
    const HWND pic = picControl.hwnd;
    const std::wstring button = f.button;
    auto click = [this, button, pic] {
      // Features still waiting are built first and the click goes again, so that it
      // reaches the feature it belongs to (FeatureButtonClick asks the built ones).
      TfrmMain* self = this;
      const HWND clicked = pic;
      // When something was built, the same click is posted again as BN_CLICKED to the picture's
      // parent and this call returns. On the retry nothing is pending, so the click goes on to be
      // handled.
      if (self->BuildPendingFeatures()) {
        ::PostMessageW(::GetParent(clicked), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(clicked), BN_CLICKED),
                       reinterpret_cast<LPARAM>(clicked));
        return;
      }
      // The five group buttons on MainForm act like their side-bar counterparts.
      for (size_t g = 0; g < std::size(kGroups); ++g)
        if (button == kGroups[g].bigButton) return GroupButtonClick(static_cast<Group>(g));
      FeatureButtonClick(button);
    };
    picControl.onClick = click;
    // The link beside the picture shares the same click handler.
    const HWND link = AddLink(f.label, parent, x + 74, y + 6, 176, 20, true, click);
    // Remembered so the side-bar link for that group can copy this link's text.
    for (size_t g = 0; g < std::size(kGroups); ++g)
      if (EqualsNoCase(f.button, kGroups[g].bigButton)) groups_[g].hubLink = link;
    // A short description under the link: the button's hint text.
    auto& desc = controls_.Add({.kind = ControlKind::Other,
                                .name = std::wstring(f.button) + L"Desc", .parent = parent,
                                .x = x + 74, .y = y + 28, .w = 176, .h = 44, .style = SS_NOPREFIX});
    ::SendMessageW(desc.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(smallFont_.get()), FALSE);
    // Kept so that ApplyTexts and ApplyHubTexts can fill in the description later.
    hubDescriptions_.push_back({f, desc.hwnd});
    // Only buttons that name a topic button get a help button, placed at the right of their cell.
    // A null topic opens help with an empty topic.
    if (f.topicButton) {
      auto help = std::make_unique<ui::TRoundedFlatSpeedButton>();
      help->Create(parent, x + 250, y + 4, 22, 22);
      help->SetGlyph(static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), L"TopicHelp",
                                                       IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)),
                     1);
      const std::wstring topic = f.topic ? f.topic : L"";
      auto& c = controls_.Adopt(ControlKind::SpeedButton, f.topicButton, std::move(help));
      c.onClick = [topic] { ui::OpenHelp(topic, nullptr); };  // its hint comes with the texts
    }
  }
}

// Back and Next sit side by side in the bottom band, 6 pixels apart. PageChanged shows or hides
// them for each page.
void TfrmMain::BuildBottom() {
  auto& back = controls_.Add({.kind = ControlKind::Button, .name = L"btnBack", .parent = hwnd(),
                              .x = 521, .y = 500, .w = 90, .h = 26, .text = L"< Back"});
  auto& next = controls_.Add({.kind = ControlKind::Button, .name = L"btnNext", .parent = hwnd(),
                              .x = 617, .y = 500, .w = 90, .h = 26, .text = L"Next >"});
  for (HWND b : {back.hwnd, next.hwnd})
    ::SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(ui::UiFont()), FALSE);
  back.onClick = [this] { btnBackClick(); };
  next.onClick = [this] { btnNextClick(); };
  back_ = back.hwnd;
  next_ = next.hwnd;
  captionedButtons_.push_back(&back);
  captionedButtons_.push_back(&next);
}

void TfrmMain::ApplyTexts() {
  const TLanguage& lang = Language();
  ui::ApplyLanguage(hwnd(), lang);
  // Captions the loader does not reach: buttons, and the side-bar links copied from the
  // hub labels once those have their texts.
  // The minimise and close pictures show no caption; theirs names them for accessibility tools.
  for (const ui::Control* c : captionedButtons_)
    if (lang.HasSection(c->name)) ui::SetText(c->hwnd, lang.GetText(c->name, L"Caption"));
  // Only side-bar links that already exist are filled; BuildSideBar copies the text itself when it
  // runs later.
  for (const GroupControls& g : groups_)
    if (g.link) ui::SetText(g.link, ui::GetText(g.hubLink));
  // nullptr applies hints to every control in the window.
  ApplyHints(nullptr);
  for (const HubDescription& d : hubDescriptions_) ApplyHubDescription(d);
}

// A non-null parent limits the pass to that window's direct children. A Hint text that equals the
// control's name is ignored, and a hint set earlier is kept when the language file gives none.
void TfrmMain::ApplyHints(HWND parent) {
  const TLanguage& lang = Language();
  for (ui::Control* c : ui::ControlsWithin(hwnd())) {
    if (parent && ::GetParent(c->hwnd) != parent) continue;
    if (c->kind == ControlKind::ImageButton || c->kind == ControlKind::SpeedButton) {
      const std::wstring hint = lang.HasSection(c->name) ? lang.GetText(c->name, L"Hint") : L"";
      if (!hint.empty() && hint != c->name) c->hint = hint;
      if (!c->hint.empty()) hints_.Set(c->hwnd, c->hint);
    }
  }
}

// A Hint text equal to the button's name is shown as an empty description.
void TfrmMain::ApplyHubDescription(const HubDescription& d) {
  const TLanguage& lang = Language();
  const wchar_t* button = d.button.button;
  const std::wstring hint = lang.HasSection(button) ? lang.GetText(button, L"Hint") : L"";
  ui::SetText(d.text, hint == button ? L"" : hint);
}

// Used for hub pages built after the window shows, which ApplyTexts did not reach.
void TfrmMain::ApplyHubTexts(Page hub) {
  const HWND page = PageHandle(hub);
  ui::ApplyLanguage(page, Language());
  ApplyHints(page);
  for (const HubDescription& d : hubDescriptions_)
    if (d.button.hub == hub) ApplyHubDescription(d);
}

// Null when the notebook does not exist yet or when the page is not in routes_.
HWND TfrmMain::PageHandle(Page p) const {
  const auto i = routes_.IndexOf(p);
  return mainNotebook_ && i ? mainNotebook_->PageHandle(static_cast<int>(*i)) : nullptr;
}

std::optional<size_t> TfrmMain::OptionsIndexOf(OptionsPage p) const {
  const auto at = std::find(optionsPages_.begin(), optionsPages_.end(), p);
  if (at == optionsPages_.end()) return std::nullopt;
  return static_cast<size_t>(at - optionsPages_.begin());
}

HWND TfrmMain::OptionsPageHandle(OptionsPage p) const {
  const auto i = OptionsIndexOf(p);
  return optionsNotebook_ && i ? optionsNotebook_->PageHandle(static_cast<int>(*i)) : nullptr;
}

// Returns Page{} when the notebook has no active page or when the index lies beyond routes_.
Page TfrmMain::CurrentPage() const {
  const int i = mainNotebook_->ActivePage();
  return i >= 0 && static_cast<size_t>(i) < routes_.Pages().size() ? routes_.Pages()[static_cast<size_t>(i)].page
                                                                   : Page{};
}
OptionsPage TfrmMain::CurrentOptionsPage() const {
  const int i = optionsNotebook_->ActivePage();
  return i >= 0 && static_cast<size_t>(i) < optionsPages_.size() ? optionsPages_[static_cast<size_t>(i)]
                                                                 : OptionsPage{};
}
// An unknown page leaves the current page unchanged and is only traced.
void TfrmMain::ShowPage(Page p) {
  if (const auto i = routes_.IndexOf(p)) mainNotebook_->SetActivePage(static_cast<int>(*i));
  else Trace(L"ShowPage", p.Name(), L"no such page");
}
void TfrmMain::ShowOptionsPage(OptionsPage p) {
  if (const auto i = OptionsIndexOf(p)) optionsNotebook_->SetActivePage(static_cast<int>(*i));
  else Trace(L"ShowOptionsPage", p.Name(), L"no such page");
}

std::wstring TfrmMain::ActiveTitle() const { return ui::GetText(title_); }

// index must be a valid routes_ position; the notebook guarantees this because its pages were
// added in routes_ order.
void TfrmMain::PageChanged(int index) {
  const PageDecl& decl = routes_.Pages()[static_cast<size_t>(index)];
  const Page p = decl.page;
  const std::wstring& fixed = pageTitles_[static_cast<size_t>(index)];
  ui::SetText(title_, fixed.empty() ? modeTitles_[mode_] : fixed);
  ui::Show(back_, decl.nav.back);
  ui::Show(next_, decl.nav.next);
  // Every page except MainForm shows the side bar, which is built the first time such a page
  // appears. On MainForm the group frames are hidden as well.
  const bool side = !(p == host_page::MainForm);
  if (side) BuildSideBar();
  for (const GroupControls& g : groups_) {
    ui::Show(g.button, side);
    ui::Show(g.link, side);
    if (!side) ui::Show(g.frame, false);
  }
  // Only built features are notified here; a feature built later receives the notice from
  // BuildNextFeature.
  for (const auto& f : BuiltFeatures()) f->PageShown(p);
}

void TfrmMain::HideGroupFrames() {
  for (const GroupControls& g : groups_) ui::Show(g.frame, false);
}

// Everything pending is built first, so the target lookup and FeatureChosen reach every feature.
// If the group has neither a page nor a target, the page does not change.
void TfrmMain::GroupButtonClick(Group g) {
  BuildPendingFeatures();
  mode_ = mdNone;
  BuildSideBar();
  HideGroupFrames();
  const GroupInfo& info = kGroups[static_cast<size_t>(g)];
  ui::Show(groups_[static_cast<size_t>(g)].frame, true);
  for (const auto& f : features_) f->FeatureChosen(info.bigButton);
  if (!info.page.Name().empty()) ShowPage(info.page);
  else if (const FeatureTarget* t = TargetOf(info.bigButton)) ShowPage(t->page);
}

// Defragment starts the system tool: the console snap-in on version 5.1 and the command-line
// program otherwise.
void TfrmMain::FeatureButtonClick(std::wstring_view buttonName) {
  if (EqualsNoCase(buttonName, L"btnDefragment")) {
    const wchar_t* tool = IsWindowsXp() ? L"dfrg.msc" : L"defrag.exe";
    ::ShellExecuteW(hwnd(), L"open", tool, nullptr, nullptr, SW_SHOWNORMAL);
    return;
  }
  const FeatureTarget* t = TargetOf(buttonName);
  // A button without a target is offered to built features until one claims it; unbuilt features
  // are not asked.
  if (!t) {
    for (const auto& f : BuiltFeatures())
      if (f->HubButtonPressed(buttonName)) return;
    return;
  }
  BuildPendingFeatures();
  // The mode is set before the page is shown, so PageChanged titles the page for that mode.
  if (t->mode) mode_ = *t->mode;
  if (t->optionsPage) ShowOptionsPage(*t->optionsPage);
  for (const auto& f : features_) f->FeatureChosen(buttonName);
  ShowPage(t->page);
}

// The first feature that takes the files ends the search; false when none takes them.
bool TfrmMain::HandOverFiles(const FileSelection& files) {
  BuildPendingFeatures();
  for (const auto& f : features_)
    if (f->TakeFiles(files)) return true;
  return false;
}

void TfrmMain::EnterPressed() {
  // Enter is Next on the wizard pages that show it.
  if (ui::IsShown(next_) && ::IsWindowEnabled(next_)) btnNextClick();
}

void TfrmMain::FitBackgroundToDpi() {
  const int dpi = ui::DpiOf(hwnd());
  // At the design DPI shown is empty, and pageBg_ uses bg_ itself.
  ui::Bitmap shown(dpi == ui::kDesignDpi ? nullptr : ui::ScalePicture(bg_.get(), dpi));
  const HBITMAP before = pageBg_.picture;
  pageBg_ = {kFaceColour, shown ? shown.get() : bg_.get(), hwnd()};
  bgPattern_.reset();
  // Pages and panels keep the background they were made with: hand them the new picture
  // before the old one goes.
  for (HWND w : ui::Descendants(hwnd())) {
    wchar_t cls[32] = {};
    ::GetClassNameW(w, cls, 32);
    if (std::wstring_view(cls) != L"VantrelPanel") continue;
    if (auto* panel = dynamic_cast<ui::Panel*>(ui::Window::FromHandle(w));
        panel && before && panel->background().picture == before)
      panel->SetBackground({panel->background().colour, pageBg_.picture, panel->background().pictureOrigin});
  }
  // The previous scaled copy is freed only here, after every panel has moved off it.
  bgShown_ = std::move(shown);
  ::InvalidateRect(hwnd(), nullptr, TRUE);
}

void TfrmMain::btnBackClick() {
  BuildPendingFeatures();
  // routes_ picks the back target from the current page and mode. With no target nothing happens;
  // resetGroups also clears the mode and the group frames.
  const BackStep step = routes_.Back(CurrentPage(), mode_);
  if (!step.target) return;
  if (step.resetGroups) {
    mode_ = mdNone;
    HideGroupFrames();
  }
  ShowPage(*step.target);
}

// Next is offered to each feature in turn until one handles it; if none does, nothing happens.
void TfrmMain::btnNextClick() {
  BuildPendingFeatures();
  const Page current = CurrentPage();
  for (const auto& f : features_)
    if (f->Next(current, mode_)) return;
}

// Each UTF-8 byte outside letters, digits and -_.~ becomes %XX: a space becomes %20, and é (bytes
// C3 A9) becomes %C3%A9.
std::wstring TfrmMain::TellAFriendUri(const std::wstring& subject, const std::wstring& body) {
  auto encode = [](const std::wstring& text) {
    std::wstring out;
    for (unsigned char b : WideToUtf8(text)) {
      if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
          b == '-' || b == '_' || b == '.' || b == '~') {
        out += static_cast<wchar_t>(b);
      } else {
        static const wchar_t hex[] = L"0123456789ABCDEF";
        out += L'%';
        out += hex[b >> 4];
        out += hex[b & 15];
      }
    }
    return out;
  };
  return L"mailto:?subject=" + encode(subject) + L"&body=" + encode(body);
}

// Opens the mail URI with the default verb. The 95/98/ME body is never chosen.
void TfrmMain::btnTellAFriendClick() {
  const TLanguage& lang = Language();
  const std::wstring uri =
      TellAFriendUri(lang.GetMessage(L"S_frmMain_TellAFriend_Subject"),
                     lang.GetMessage(IsWindows9x() ? L"S_frmMain_TellAFriend_Body95"
                                                   : L"S_frmMain_TellAFriend_BodyNT"));
  ::ShellExecuteW(hwnd(), nullptr, uri.c_str(), nullptr, AppFolder().c_str(), SW_SHOWNORMAL);
}

void TfrmMain::btnSupportClick() {
  ::ShellExecuteW(hwnd(), L"open", (AppFolder() + L"feedback.htm").c_str(), nullptr, nullptr,
                  SW_SHOWNORMAL);
}

void TfrmMain::btnSchedulerClick() { OpenScheduler(AppFolder()); }

void TfrmMain::btnAboutClick() {
  // The about window lives in this stack frame; ShowModal returns once it closes.
  TfrmAbout about;
  if (about.Create(hwnd())) about.ShowModal();
}

LRESULT TfrmMain::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT routed = 0;
  // Child notifications are routed first, and a handled one returns its result without reaching
  // the cases below.
  if (ui::RouteChildMessage(msg, wp, lp, routed)) return routed;
  switch (msg) {
    case WM_ERASEBKGND:
    case WM_PRINTCLIENT:
      ui::PaintBackground(hwnd(), reinterpret_cast<HDC>(wp), pageBg_);
      // Returning nonzero from WM_ERASEBKGND reports that the background has been drawn.
      return msg == WM_ERASEBKGND ? 1 : 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      HBRUSH brush = ui::BackgroundBrushFor(hwnd(), reinterpret_cast<HWND>(lp),
                                            reinterpret_cast<HDC>(wp), pageBg_, bgPattern_);
      ::SetTextColor(reinterpret_cast<HDC>(wp), RGB(20, 40, 70));
      return reinterpret_cast<LRESULT>(brush);
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK && lp == 0) {  // Enter where no button has the focus
        EnterPressed();
        return 0;
      }
      break;
    // Rescales the window tree from the DPI the window reports on arrival to the new one in the
    // low word. It then refits the background and takes the suggested rectangle.
    case ui::kWmDpiChanged: {
      const int oldDpi = ui::DpiOf(hwnd());
      ui::RescaleWindowTree(hwnd(), oldDpi, LOWORD(wp));
      FitBackgroundToDpi();
      const auto* r = reinterpret_cast<const RECT*>(lp);
      ::SetWindowPos(hwnd(), nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_NCHITTEST: {
      // The window is dragged by its background picture only.
      LRESULT hit = Default(msg, wp, lp);
      return hit == HTCLIENT ? HTCAPTION : hit;
    }
    // Each tick builds one hub page or feature, so painting and input are handled between steps.
    case WM_TIMER:
      if (wp != kBuildTimer) break;
      BuildNextFeature();
      return 0;
    case WM_CLOSE:
      // Closing is never refused; work still running is stopped first, since what it
      // reports to goes with the window.
      ui::BackgroundJob::StopAllAndWait();
      OfferReport();
      ::DestroyWindow(hwnd());
      return 0;
    case WM_ENDSESSION:
      // At logoff or shutdown the process may end without a close or destroy reaching us.
      if (wp) run_.SaveTotals(settings_);
      return 0;
    // Totals are saved again on a normal close, then onDestroyed, when set, is called.
    case WM_DESTROY:
      run_.SaveTotals(settings_);
      if (onDestroyed) onDestroyed();
      return 0;
  }
  return Default(msg, wp, lp);
}

}  // namespace vtl
