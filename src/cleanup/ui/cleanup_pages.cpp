/*
 * Builds and drives the clean-up pages: the target list, the options pages for junk patterns,
 * size, age and allowed duplicates, the shared scan page, the results list and the statistics
 * bars. Next moves from the targets to the options or straight into a scan, and from the options
 * into a scan. StartScan and RunEmptyFolderScan copy what the target and option controls hold, run
 * the walk as a background job and, in the completion callback, fill the results, refresh the
 * statistics and show the results page. The scanning_ flag keeps a second scan from starting while
 * one runs, and the stop button sets the flags that both walks poll.
 */
#include "cleanup/ui/cleanup_pages.h"

#include <commctrl.h>

#include "cleanup/thresholds.h"
#include "cleanup/ui/junk_edit.h"
#include "frame/appfolder.h"
#include "frame/classify.h"
#include "frame/format.h"
#include "frame/fsutil.h"
#include "frame/language.h"
#include "frame/strings.h"
#include "frame/trace.h"
#include "frame/ui/dpi.h"
#include "frame/ui/folderrow_list.h"
#include "frame/ui/listview.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/ui/picture_button.h"
#include "frame/ui/prompts.h"
#include "frame/ui/waitforms.h"
#include "frame/ui/window.h"

namespace vtl {

using ui::ControlKind;

namespace {

// How often the scan page's folder label may change during a walk.
constexpr DWORD kFolderLabelMs = 50;

// Uses the Caption key of a language section when that section exists; otherwise it uses the
// fallback, or the section name itself when no fallback is given. Label passes an empty fallback,
// so a label without a section stays blank.
std::wstring Caption(const wchar_t* section, const wchar_t* fallback = nullptr) {
  const TLanguage& lang = Language();
  if (lang.HasSection(section)) return lang.GetText(section, L"Caption");
  return fallback ? fallback : section;
}

using ui::UseFont;

// Sort callback for the target list: data points at the list and the clicked column, and a and b
// are row indices, as ListView_SortItemsEx passes them. CompareStringEx returns 1, 2 or 3 for
// less, equal and greater, so subtracting 2 gives the negative, zero or positive value the sort
// expects.
int CALLBACK CompareDriveRows(LPARAM a, LPARAM b, LPARAM data) {
  auto* ctx = reinterpret_cast<std::pair<HWND, int>*>(data);
  const std::wstring ta = ui::CellText(ctx->first, static_cast<int>(a), ctx->second);
  const std::wstring tb = ui::CellText(ctx->first, static_cast<int>(b), ctx->second);
  return ::CompareStringEx(LOCALE_NAME_USER_DEFAULT, NORM_IGNORECASE, ta.c_str(), -1, tb.c_str(), -1,
                           nullptr, nullptr, 0) - 2;
}

}  // namespace

// The pages must exist before the junk patterns are loaded and before btnAllDrivesClick fills
// drives_, which BuildDrivesPage creates.
CleanupPages::CleanupPages(FeatureHost& host) : host_(host), controls_(host.Controls()) {
  BuildDrivesPage();
  BuildOptionsPages();
  BuildScanPage();
  BuildResultsPage();
  BuildStatisticsPage();
  filter_.Create(host_.Owner());
  organize_.Create(host_.Owner(), host_.Tables().OraganizeToFolders());
  ReloadJunkPatterns();
  btnAllDrivesClick();  // every fixed drive, ticked, at start
}

// Returns true when this feature handled the step. Empty folders and broken links scan straight
// from the targets because they have no options page, and the other modes go on to the options
// page. Any other page, or a mode without options on the options page, returns false so that the
// host handles it.
bool CleanupPages::Next(Page current, ModeId mode) {
  if (current == cleanup_page::Drives) {
    if (mode == mdEmptyFolders) RunEmptyFolderScan();
    else if (mode == mdBrokenLinks) StartScan();
    else host_.ShowPage(host_page::CleanOptions);
    return true;
  }
  // The options page serves the registry cleaner's scan too.
  if (current == host_page::CleanOptions &&
      (mode == mdJunkFiles || mode == mdLargeFiles || mode == mdOldFiles || mode == mdDuplicateFiles)) {
    StartScan();
    return true;
  }
  return false;
}

void CleanupPages::FeatureChosen(std::wstring_view button) {
  // A scan feature opens on its targets, with the keyboard in the list.
  focusTargets_ = !EqualsNoCase(button, L"btnFolderCleaner") && !EqualsNoCase(button, L"btnRestoreDeletedFiles");
  // Only these four buttons set an options description; every other button leaves the description
  // as it was.
  if (EqualsNoCase(button, L"btnJunkFiles"))
    host_.SetOptionsDescription(Language().GetMessage(L"sModJunkFiles"));
  else if (EqualsNoCase(button, L"btnLargeFiles"))
    host_.SetOptionsDescription(Language().GetText(L"labLargeFilesOptionsDescription", L"Caption"));
  else if (EqualsNoCase(button, L"btnOldFiles"))
    host_.SetOptionsDescription(Language().GetText(L"labOldFilesOptionsDescription", L"Caption"));
  else if (EqualsNoCase(button, L"btnDuplicateFiles")) {
    // The allowed duplicates list is read again from its table each time the duplicate finder is
    // chosen.
    ReloadAllowedDuplicates();
    host_.SetOptionsDescription(Language().GetMessage(L"sOptionsDuplicateFiles"));
  }
}

void CleanupPages::PageShown(Page page) {
  // The statistics link is hidden only in the empty folders mode.
  if (page == cleanup_page::ScanResults) ui::Show(statsButton_, host_.Mode() != mdEmptyFolders);
  // The target list always has a row in focus, so the keyboard has somewhere to start.
  if (page == cleanup_page::Drives) {
    if (ui::SelectedRow(drives_) < 0 && ui::RowCount(drives_) > 0) ui::SelectRow(drives_, 0);
    if (focusTargets_) ::SetFocus(drives_);
  }
  // The focus request lasts for a single page showing, so later returns to the targets leave the
  // focus where it is.
  focusTargets_ = false;
}

HWND CleanupPages::Button(const wchar_t* name, HWND parent, int x, int y, int w,
                          std::function<void()> onClick) {
  // Adds a named button through the control registry and returns only its window handle.
  return ui::AddButton(controls_, name, parent, x, y, w, std::move(onClick)).hwnd;
}

HWND CleanupPages::Label(const wchar_t* name, HWND parent, int x, int y, int w, int h, bool bold) {
  // Labels take their text from the language section of their own name, draw no prefix underline,
  // and end in an ellipsis when the text is too long.
  auto& l = controls_.Add({.kind = ControlKind::Label, .name = name, .parent = parent, .x = x,
                           .y = y, .w = w, .h = h, .text = Caption(name, L""),
                           .style = SS_NOPREFIX | SS_ENDELLIPSIS});
  UseFont(l.hwnd, bold ? ui::UiBoldFont() : ui::UiFont());
  return l.hwnd;
}

// --- Scan targets --------------------------------------------------------------------

void CleanupPages::BuildDrivesPage() {
  HWND page = host_.PageHandle(cleanup_page::Drives);
  auto& list = controls_.Add({.kind = ControlKind::ListView, .name = L"DrivesList", .parent = page,
                              .x = 16, .y = 8, .w = 541, .h = 296,
                              .style = LVS_SINGLESEL | LVS_SHAREIMAGELISTS});
  drives_ = list.hwnd;
  ui::PrepareListView(drives_, true);
  ui::UseSystemSmallIcons(drives_);
  const TLanguage& lang = Language();
  ui::SetColumns(drives_, {{lang.GetMessage(L"sDrivePath"), 200}, {lang.GetMessage(L"sFullPath"), 320}});
  // Deleting a row frees the item data it carries, so both ClearRows and DeleteRow release it. A
  // tick selects the row. Ticking a host root drive asks for confirmation, and a refusal removes
  // the tick while quietTargets_ is set, so the notification caused by that change does not ask
  // again.
  list.onNotify = [this](NMHDR* hdr) -> LRESULT {
    int row = -1;
    if (hdr->code == LVN_DELETEITEM) {
      ui::FreeDirItem(reinterpret_cast<NMLISTVIEW*>(hdr)->lParam);
    } else if (ui::IsCheckChange(hdr, &row)) {
      ui::SelectRow(drives_, row);
      if (!quietTargets_ && ui::IsRowChecked(drives_, row)) {
        const TDirItem* item = ui::DirItemOf(drives_, row);
        if (item && !ConfirmHostRootTarget(item->Path)) {
          quietTargets_ = true;
          ui::SetRowChecked(drives_, row, false);
          quietTargets_ = false;
        }
      }
    } else if (hdr->code == LVN_COLUMNCLICK) {
      // The context is on the stack, which is enough because ListView_SortItemsEx finishes sorting
      // before it returns; rows are ordered by the text of the clicked column, ignoring case.
      std::pair<HWND, int> ctx{drives_, reinterpret_cast<NMLISTVIEW*>(hdr)->iSubItem};
      ListView_SortItemsEx(drives_, CompareDriveRows, reinterpret_cast<LPARAM>(&ctx));
    }
    return 0;
  };
  Button(L"btnAllDrives", page, 16, 316, 104, [this] { btnAllDrivesClick(); });
  Button(L"btnAddScanDrive", page, 126, 316, 110, [this] { btnAddScanDriveClick(); });
  Button(L"btnDeleteDrive", page, 242, 316, 90, [this] { btnDeleteDriveClick(); });
  Button(L"btnClearAllPaths", page, 338, 316, 90, [this] { btnClearAllPathsClick(); });
}

void CleanupPages::AddTarget(const std::wstring& path, bool ticked) {
  // The identifier of a target row is the row count plus 102.
  quietTargets_ = true;
  const int row = ui::AddFolderRow(ui::RowCount(drives_) + 102, drives_, 1, L"", path);
  // A negative row means the row was not added, so nothing is ticked.
  if (row >= 0) ui::SetRowChecked(drives_, row, ticked);
  quietTargets_ = false;
}

// Returns true at once unless the path is a bare root such as "C:" or "C:\" of the host root
// drive; "C:\Temp" or "C:x" passes without a question. For the host root, it returns true only if
// the user answers Yes.
bool CleanupPages::ConfirmHostRootTarget(const std::wstring& path) {
  // Only the drive itself: a folder picked inside it is the user's precise choice.
  if (path.size() < 2 || path.size() > 3 || path[1] != L':' || (path.size() == 3 && path[2] != L'\\') ||
      !IsHostRootDrive(path[0]))
    return true;
  return ui::FlatMessageBox(host_.Owner(), Language().GetText(L"Application", L"Caption"),
                            FormatText(Language().GetMessage(L"sHostRootDriveWarning"), {path}), ui::bsYesNo,
                            ui::iconExclamation) == ui::mrYes;
}

// Discards every target, including added folders, and lists each fixed drive from C: to Z:; A: and
// B: are never tried.
void CleanupPages::btnAllDrivesClick() {
  ui::ListUpdate update(drives_);
  ui::ClearRows(drives_);
  for (wchar_t letter = L'C'; letter <= L'Z'; ++letter) {
    const std::wstring root = std::wstring(1, letter) + L":\\";
    // Under Wine one "fixed" drive is the whole host ("/"): listed, but not ticked.
    if (::GetDriveTypeW(root.c_str()) == DRIVE_FIXED) AddTarget(root, !IsHostRootDrive(letter));
  }
}

// A cancelled picker adds nothing. The new row is ticked only if the host root question allows it,
// and that row becomes the selection.
void CleanupPages::btnAddScanDriveClick() {
  auto folder = ui::PickFolder(host_.Owner(), Caption(L"SelectDirectoryCaption"));
  if (!folder) return;
  AddTarget(*folder, ConfirmHostRootTarget(*folder));
  ui::SelectRow(drives_, ui::RowCount(drives_) - 1);
}

void CleanupPages::btnDeleteDriveClick() {
  const int row = ui::SelectedRow(drives_);
  // Without a selection, nothing is deleted.
  if (row >= 0) ui::DeleteRow(drives_, row);
}

void CleanupPages::btnClearAllPathsClick() { ui::ClearRows(drives_); }

// Gives one entry per row in list order: the path from column 1, the tick, and the NotFixed mark
// of the row's item data. A row without item data counts as fixed.
std::vector<ScanTarget> CleanupPages::Targets() const {
  std::vector<ScanTarget> out;
  for (int i = 0; i < ui::RowCount(drives_); ++i) {
    const TDirItem* item = ui::DirItemOf(drives_, i);
    out.push_back({ui::CellText(drives_, i, 1), ui::IsRowChecked(drives_, i),
                   item && item->NotFixed != 0});
  }
  return out;
}

// --- Options --------------------------------------------------------------------------

void CleanupPages::BuildOptionsPages() {
  const TLanguage& lang = Language();
  HWND junk = host_.OptionsPageHandle(cleanup_page::JunkFiles);
  auto& list = controls_.Add({.kind = ControlKind::ListView, .name = L"lvJunkFilesOptions",
                              .parent = junk, .x = 16, .y = 0, .w = 541, .h = 262,
                              .style = LVS_SINGLESEL});
  // Rows come from the junk files table through ReloadJunkPatterns; the scan reads the patterns
  // from this list, not from the table.
  patterns_ = list.hwnd;
  ui::PrepareListView(patterns_, false);
  ui::SetColumns(patterns_, {{Caption(L"lvJunkFilesOptionsColumn1"), 100},
                             {Caption(L"lvJunkFilesOptionsColumn2"), 310}});
  Button(L"btnAddJunkFilesOption", junk, 16, 272, 96, [this] { btnAddJunkFilesOptionClick(); });
  Button(L"btnDeleteJunkFilesOptions", junk, 118, 272, 96, [this] { btnDeleteJunkFilesOptionsClick(); });

  HWND largePage = host_.OptionsPageHandle(cleanup_page::LargeFiles);
  Label(L"labLargeOldLargeCaption", largePage, 16, 12, 300, 18, true);
  large_ = ui::MakeDecimalSpin(controls_, L"edLargeOldLarge", largePage, 16, 36, 120, 0, 100000.0, 20.0);
  auto& units = controls_.Add({.kind = ControlKind::ComboBox, .name = L"cmbSizeUM",
                               .parent = largePage, .x = 144, .y = 36, .w = 90, .h = 200});
  sizeUnits_ = units.hwnd;
  UseFont(units.hwnd, ui::UiFont());
  // LargeLimit passes the selected index of this box on as the unit, so the order Bytes, KB, MB,
  // GB has to match the su values; MB is selected at start.
  for (const wchar_t* u : {L"Bytes", L"KB", L"MB", L"GB"})
    ::SendMessageW(units.hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u));
  ::SendMessageW(units.hwnd, CB_SETCURSEL, suMB, 0);

  HWND oldPage = host_.OptionsPageHandle(cleanup_page::OldFiles);
  Label(L"labLargeOldOldCaption", oldPage, 16, 12, 300, 18, true);
  old_ = ui::MakeDecimalSpin(controls_, L"edLargeOldOld", oldPage, 16, 36, 120, 0, 50.0, 5.0);
  auto& periods = controls_.Add({.kind = ControlKind::ComboBox, .name = L"cmbPeriods",
                                 .parent = oldPage, .x = 144, .y = 36, .w = 110, .h = 200});
  agePeriods_ = periods.hwnd;
  UseFont(periods.hwnd, ui::UiFont());
  // The period names come from the language file, and their order has to match the ap values that
  // OldAgeDays receives; years is selected at start.
  for (const wchar_t* key : {L"sDays", L"sWeeks", L"sMonths", L"sYears"}) {
    const std::wstring text = lang.GetMessage(key);
    ::SendMessageW(periods.hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  ::SendMessageW(periods.hwnd, CB_SETCURSEL, apYears, 0);

  HWND dups = host_.OptionsPageHandle(cleanup_page::DuplicatesFiles);
  auto& allowed = controls_.Add({.kind = ControlKind::ListView, .name = L"lvDuplicatesOptions",
                                 .parent = dups, .x = 16, .y = 0, .w = 420, .h = 262,
                                 .style = LVS_SINGLESEL});
  allowed_ = allowed.hwnd;
  ui::PrepareListView(allowed_, false);
  ui::SetColumns(allowed_, {{Caption(L"lvDuplicatesOptionsColumn1"), 410}});
  Button(L"btnAddAllowedDuplicates", dups, 16, 272, 96, [this] { btnAddAllowedDuplicatesClick(); });
  Button(L"btnDeleteAllowedDuplicates", dups, 118, 272, 96, [this] { btnDeleteAllowedDuplicatesClick(); });
  int y = 8;
  // Only the first radio gets WS_GROUP, so the three form one group placed at y 8, 34 and 60; each
  // handle is stored through its pointer so the chosen match can be read later.
  for (auto [name, radioWnd] : {std::pair{L"chkDupFileNameOnly", &matchNameOnly_},
                                std::pair{L"chkDupFileNameAndSize", &matchNameAndSize_},
                                std::pair{L"chkDupSameContent", &matchContent_}}) {
    auto& radio = controls_.Add({.kind = ControlKind::RadioButton, .name = name, .parent = dups,
                                 .x = 446, .y = y, .w = 120, .h = 20, .text = Caption(name),
                                 .style = static_cast<DWORD>(y == 8 ? WS_GROUP : 0)});
    UseFont(radio.hwnd, ui::UiFont());
    *radioWnd = radio.hwnd;
    y += 26;
  }
  // Matching by name and size is the choice at every start.
  ui::SetChecked(matchNameAndSize_, true);
}

// Rebuilds the list from the FileName column of the Duplicates table, one row per record.
void CleanupPages::ReloadAllowedDuplicates() {
  ui::ListUpdate update(allowed_);
  ui::ClearRows(allowed_);
  for (const Record& r : host_.Tables().Duplicates().ReadAll()) ui::AddRow(allowed_, r.Get(L"FileName"));
}

// The list, not the table, is what a scan and the duplicate finder receive.
std::vector<std::wstring> CleanupPages::AllowedDuplicates() const {
  std::vector<std::wstring> out;
  for (int i = 0; i < ui::RowCount(allowed_); ++i) out.push_back(ui::CellText(allowed_, i, 0));
  return out;
}

void CleanupPages::btnAddAllowedDuplicatesClick() {
  // AddAllowedDuplicate writes to the table, and the reload then shows whatever it stored.
  AddAllowedDuplicate(host_.Owner(), host_.Tables().Duplicates());
  ReloadAllowedDuplicates();
}

void CleanupPages::btnDeleteAllowedDuplicatesClick() {
  const int row = ui::SelectedRow(allowed_);
  if (row < 0) return;
  // Removes only the first record with exactly this file name and reloads only when a record was
  // removed.
  if (host_.Tables().Duplicates().DeleteByValue(L"FileName", ui::CellText(allowed_, row, 0), Match::Exact,
                                                Scope::FirstOnly) > 0)
    ReloadAllowedDuplicates();
}

void CleanupPages::ReloadJunkPatterns() {
  ui::ListUpdate update(patterns_);
  ui::ClearRows(patterns_);
  for (const Record& r : host_.Tables().JunkFiles().ReadAll()) {
    const int row = ui::AddRow(patterns_, r.Get(L"Extension"));
    ui::SetCell(patterns_, row, 1, r.Get(L"ExtensionDescription"));
  }
}

void CleanupPages::btnAddJunkFilesOptionClick() {
  AddJunkPattern(host_.Owner(), host_.Tables().JunkFiles());
  ReloadJunkPatterns();
}

void CleanupPages::btnDeleteJunkFilesOptionsClick() {
  const int row = ui::SelectedRow(patterns_);
  if (row < 0) return;
  // Unlike the duplicates list, this removes every record with exactly this extension.
  if (host_.Tables().JunkFiles().DeleteByValue(L"Extension", ui::CellText(patterns_, row, 0),
                                                Match::Exact, Scope::All) > 0)
    ReloadJunkPatterns();
}

// Joins the listed patterns with "; ", so rows *.tmp and *.bak give "*.tmp; *.bak"; an empty list
// gives an empty mask.
std::wstring CleanupPages::JunkMaskText() const {
  std::wstring mask;
  for (int i = 0; i < ui::RowCount(patterns_); ++i) {
    if (i) mask += L"; ";
    mask += ui::CellText(patterns_, i, 0);
  }
  return mask;
}

uint64_t CleanupPages::LargeLimit() const {
  // The unit is the selected index of the unit box; CB_GETCURSEL returns -1 when nothing is
  // selected, and that value is passed on unchanged.
  return LargeFileLimit(large_.Value(),
                        static_cast<int>(::SendMessageW(sizeUnits_, CB_GETCURSEL, 0, 0)));
}

int CleanupPages::OldAgeDays() const {
  // The period is the selected index of the period box, passed on the same way as the size unit.
  return OldFileAgeDays(old_.Value(),
                        static_cast<int>(::SendMessageW(agePeriods_, CB_GETCURSEL, 0, 0)));
}

// --- The scan -----------------------------------------------------------------------

void CleanupPages::BuildScanPage() {
  HWND page = host_.PageHandle(cleanup_page::Scan);
  auto indicator = std::make_unique<ui::ActivityIndicator>();
  indicator->Create(page, 40, 40, 48);
  scanPage_.indicator = indicator.get();
  // The control registry owns the indicator after the move, and scanPage_ keeps only a raw pointer
  // to it.
  controls_.Adopt(ControlKind::Animation, L"ScanAnimate", std::move(indicator));
  scanPage_.title = Label(L"labScanTitle", page, 104, 52, 420, 22, true);
  scanPage_.fileLabel = Label(L"labScanFile", page, 40, 120, 300, 18);
  auto& name = controls_.Add({.kind = ControlKind::Other, .name = L"labScanningFileName",
                              .parent = page, .x = 40, .y = 142, .w = 500, .h = 18,
                              .style = SS_NOPREFIX | SS_PATHELLIPSIS});
  scanPage_.current = name.hwnd;
  UseFont(name.hwnd, ui::UiFont());
  // Stop first runs the handler that was given to Begin, if any, and then sets this feature's own
  // stop flags.
  Button(L"btnStopScan", page, 40, 190, 96, [this] {
    if (scanPage_.onStop) scanPage_.onStop();
    btnStopScanClick();
  });
  // The host receives a pointer to these controls, and Begin uses host to show the scan page.
  scanPage_.host = &host_;
  host_.SetSharedScanPage(&scanPage_);
}

void CleanupPages::ScanPageControls::SetTitle(const std::wstring& text) { ui::SetText(title, text); }

// Clears the current label, starts the indicator, keeps the stop handler for the stop button and
// shows the scan page; End stops the indicator, clears the label and drops the handler, but leaves
// the title and page as they are.
void CleanupPages::ScanPageControls::Begin(const std::wstring& text, std::function<void()> stop) {
  SetTitle(text);
  SetCurrent(L"");
  indicator->Start();
  onStop = std::move(stop);
  host->ShowPage(cleanup_page::Scan);
}

void CleanupPages::ScanPageControls::SetCurrent(const std::wstring& text) { ui::SetText(current, text); }

void CleanupPages::ScanPageControls::End() {
  indicator->Stop();
  SetCurrent(L"");
  onStop = nullptr;
}

// Sets the stop flags of both kinds of walk, whichever one is running; a walk ends only when it
// next checks its flag.
void CleanupPages::btnStopScanClick() {
  scanPage_.indicator->Stop();
  walker_.StopRequested = true;
  stopEmptyScan_ = true;
}

// Picks the result columns for the mode. Archive actions are shown for large, old and duplicate
// files, the group list only for duplicates, and the wasted space counters for every mode except
// empty folders.
void CleanupPages::PrepareResultsForMode() {
  const uint8_t mode = host_.Mode();
  results_.SetColumns(mode == mdBrokenLinks ? ResultColumns::BrokenLinks
                      : mode == mdEmptyFolders ? ResultColumns::EmptyFolders
                                               : ResultColumns::Files);
  ShowArchiveActions(mode == mdLargeFiles || mode == mdOldFiles || mode == mdDuplicateFiles);
  ShowDuplicateList(mode == mdDuplicateFiles);
  if (mode == mdDuplicateFiles) {
    const TLanguage& lang = Language();
    ui::SetColumns(groupList_, {{lang.GetMessage(L"sFilename"), 100}, {lang.GetMessage(L"sCount"), 45},
                                {lang.GetMessage(L"sSize"), 56}});
  }
  const bool wasting = mode != mdEmptyFolders;
  ui::Show(wastingLabel_, wasting);
  ui::Show(wastingValue_, wasting);
}

void CleanupPages::StartScan() {
  // While scanning_ is set, a second call does nothing; the flag is cleared only in the completion
  // callback.
  if (scanning_) return;
  scanning_ = true;
  const uint8_t mode = host_.Mode();
  // The mask and settings copy the patterns as the list holds them now, so edits made during the
  // scan do not reach it.
  const std::wstring junkMask = JunkMaskText();
  matcher_.SetMask(junkMask);
  PrepareResultsForMode();

  ScanSettings settings;
  settings.mode = mode;
  for (int i = 0; i < ui::RowCount(patterns_); ++i)
    settings.junkPatterns.push_back(ui::CellText(patterns_, i, 0));
  settings.allowedDuplicates = AllowedDuplicates();
  settings.sizeLimit = LargeLimit();
  settings.ageDays = OldAgeDays();
  ::GetLocalTime(&settings.today);
  settings.protectedFolders = host_.ProtectedFolders();
  auto scanner = std::make_shared<FileScanner>(settings);

  scanPage_.indicator->Start();
  scanPage_.SetTitle(Language().GetMessage(L"sScanningDrives"));
  scanPage_.SetCurrent(L"");
  host_.ShowPage(cleanup_page::Scan);

  results_.Clear();
  groups_.clear();
  ui::ClearRows(groupList_);
  finder_.Clear();
  finder_.SetMode(ChosenDuplicateMode());
  finder_.SetAllowed(AllowedDuplicates());
  const bool duplicates = mode == mdDuplicateFiles;
  // The stop flag is cleared before the job starts, so a Stop pressed during an earlier scan does
  // not end this one.
  walker_.StopRequested = false;
  walker_.Workers = TTreeSearchEngine::SuggestedWorkers();
  struct Run {
    std::wstring failure;
    std::vector<std::unique_ptr<TFile>> groups;
  };
  auto run = std::make_shared<Run>();
  // The walk, and the duplicates' comparison, run on a worker. The results and the
  // duplicate finder are the worker's until the end: the window thread does not look at
  // them while the scan page is up. Stop ends the walk (a comparison of what was found still
  // follows, with its own Cancel).
  job_ = ui::BackgroundJob::Start(
      [this, scanner, duplicates, run, targets = Targets()](const ui::BackgroundJob::Context& job) {
        DWORD shownAt = 0;
        const auto showFolder = [this, &job, &shownAt](const std::wstring& folder) {
          // The label changes at a pace a person can read, not at every folder.
          const DWORD now = ::GetTickCount();
          // A shownAt of 0 means nothing has been shown yet, so the first folder always appears;
          // after one shown at tick 1000, a folder at 1030 is skipped and one at 1050 is shown.
          // Unsigned subtraction keeps the gap correct when the tick count wraps.
          if (shownAt != 0 && now - shownAt < kFolderLabelMs) return;
          shownAt = now;
          // The label is changed by a post, and the folder is copied into it, because the worker
          // must not touch the window.
          job.Post([this, folder] { scanPage_.SetCurrent(folder); });
        };
        try {
          RunFileScan(targets, *scanner, walker_,
                      [this, duplicates](TFile&& f) {
                        // onFound sees each file before it is moved into the finder or the
                        // results.
                        if (onFound) onFound(f);
                        if (duplicates) finder_.Add(std::move(f));
                        else results_.Add(std::move(f));
                      },
                      WorkControl{{}, &walker_.StopRequested}, showFolder, &run->failure);
        } catch (...) {
          // A failure around the walk ends it; what was found stays listed.
          run->failure = TraceCaught(L"file scan");
        }
        // The comparison runs even after Stop or a failure, on whatever the walk collected.
        if (duplicates) run->groups = CompareDuplicates(job, run->failure);
      },
      [this, duplicates, run] {
        // The completion callback lists the duplicate groups before EndScan refreshes the results,
        // and clears scanning_ last.
        scanPage_.indicator->Stop();
        if (duplicates) ListDuplicateGroups(std::move(run->groups));
        EndScan(run->failure);
        scanning_ = false;
      });
}

// Found folders stay in run->found until completion and are only then moved into results_. The
// folder name labels are hidden during this walk and shown again at the end.
void CleanupPages::RunEmptyFolderScan() {
  if (scanning_) return;
  scanning_ = true;
  scanPage_.indicator->Start();
  scanPage_.SetTitle(Language().GetMessage(L"sScanningDrives"));
  host_.ShowPage(cleanup_page::Scan);
  ui::Show(scanPage_.fileLabel, false);
  ui::Show(scanPage_.current, false);
  auto junk = std::make_shared<TMatch>();
  junk->SetMask(JunkMaskText());
  // Cleared before the job starts, for the same reason as the file walk's stop flag.
  stopEmptyScan_ = false;
  struct Run {
    std::vector<TFile> found;
    std::wstring failure;
  };
  auto run = std::make_shared<Run>();
  job_ = ui::BackgroundJob::Start(
      [this, run, junk, targets = Targets(), protectedFolders = host_.ProtectedFolders()](
          const ui::BackgroundJob::Context&) {
        try {
          // The same stop flag is passed both directly and inside the WorkControl.
          run->found = vtl::RunEmptyFolderScan(targets, protectedFolders, *junk, stopEmptyScan_,
                                               WorkControl{{}, &stopEmptyScan_}, &run->failure);
        } catch (...) {
          run->failure = TraceCaught(L"empty folder scan");
        }
      },
      [this, run] {
        scanPage_.indicator->Stop();
        // The columns are set only now, after the worker has finished, because the results list is
        // not touched during the walk.
        PrepareResultsForMode();
        results_.Clear();
        for (TFile& f : run->found) results_.Add(std::move(f));
        results_.Refresh();
        RefreshStatistics();
        host_.ShowPage(cleanup_page::ScanResults);
        ::SetFocus(results_.hwnd());
        // A scan that broke off is no proof that there is nothing: the user hears why instead.
        if (!run->failure.empty())
          ui::ShowStoppedAfterError(host_.Owner(), run->failure);
        else if (results_.Size() == 0)
          ui::FlatMessageBox(host_.Owner(), ui::AppTitle(), L"No 'empty folders' found.", ui::bsOk,
                             ui::iconInformation);
        ui::Show(scanPage_.fileLabel, true);
        ui::Show(scanPage_.current, true);
        scanning_ = false;
      });
}

// Refreshes the list and statistics, shows the results page, and then reports either the failure
// or, if no row was found, that nothing was found.
void CleanupPages::EndScan(const std::wstring& failure) {
  results_.Refresh();
  RefreshStatistics();
  host_.ShowPage(cleanup_page::ScanResults);
  // A scan that broke off is no proof that there is nothing: the user hears why instead.
  if (!failure.empty())
    ui::ShowStoppedAfterError(host_.Owner(), failure);
  else if (results_.Size() == 0)
    ui::FlatMessageBox(host_.Owner(), ui::AppTitle(), Language().GetMessage(L"sNothingFound"),
                       ui::bsOk, ui::iconInformation);
}

// --- Results and statistics ------------------------------------------------------------

void CleanupPages::BuildResultsPage() {
  HWND page = host_.PageHandle(cleanup_page::ScanResults);
  Label(L"labScanResultsFilesFound", page, 16, 8, 90, 18, true);
  foundValue_ = Label(L"labScanResultsFilesFoundValue", page, 108, 8, 90, 18);
  wastingLabel_ = Label(L"labScanResultsWasting", page, 210, 8, 70, 18, true);
  wastingValue_ = Label(L"labScanResultsWastingValue", page, 282, 8, 150, 18);
  auto& list = controls_.Add({.kind = ControlKind::ListView, .name = L"lvScanResults",
                              .parent = page, .x = 8, .y = 30, .w = 557, .h = 262,
                              .style = LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHAREIMAGELISTS});
  // The list is owner data: ResultsList supplies the row contents, and its OnNotify answers the
  // list's notifications.
  results_.Attach(list.hwnd, ::GetModuleHandleW(nullptr));
  // The link to the statistics page, under the list.
  linkFont_.reset(ui::MakeFont(L"Tahoma", 9, true));
  auto stats = std::make_unique<ui::PictureButton>();
  ui::PictureButton::Style style;
  style.layout = ui::PictureButton::Layout::CaptionRight;
  style.font = linkFont_.get();
  style.textColour = RGB(20, 64, 120);
  style.hoverTextColour = RGB(0, 120, 215);
  stats->Create(page, 16, 350, 200, 20, style, Caption(L"btnScanStatictics"));
  auto& statsControl = controls_.Adopt(ControlKind::ImageButton, L"btnScanStatictics", std::move(stats));
  statsButton_ = statsControl.hwnd;
  statsControl.onClick = [this] { host_.ShowPage(cleanup_page::ScanStatistics); };
  if (Language().HasSection(L"btnScanStatictics"))
    host_.SetHint(statsButton_, Language().GetText(L"btnScanStatictics", L"Hint"));
  // A tick needs no extra work here.
  results_.onCheck = [] {};
  results_.onOpen = [this](int) { lvScanResultsDblClick(); };
  results_.onMenu = [this](POINT pt) { ShowRowMenu(pt); };
  list.onNotify = [this](NMHDR* hdr) { return results_.OnNotify(hdr); };
  BuildDuplicateList();
  Button(L"btnScanResultsSelectAll", page, 8, 300, 96, [this] { results_.CheckAllVisible(true); });
  Button(L"btnScanResultsUnSelectAll", page, 108, 300, 96, [this] { results_.CheckAllVisible(false); });
  Button(L"btnScaResultsFilter", page, 208, 300, 84, [this] { btnScaResultsFilterClick(); });
  Button(L"btnScaResultsClearFilter", page, 296, 300, 96, [this] { btnScaResultsClearFilterClick(); });
  // The statistics link is moved beside the filter buttons, replacing the position given at
  // Create.
  ui::PlaceWindow(statsButton_, 430, 304, 135, 20);
  Button(L"btnScanResultsCleanAll", page, 8, 332, 96, [this] { btnScanResultsCleanAllClick(); });
  archiveActions_ = {Button(L"btnScanResultsPack", page, 108, 332, 84, [this] { mnZipFilesClick(); }),
                     Button(L"btnScanResultsBackup", page, 196, 332, 84, [this] { mnBackupFilesClick(); }),
                     Button(L"btnScanResultsOrganize", page, 284, 332, 96, [this] { mnMoveFilesClick(); })};
}

// A hidden row is also unticked, so no row the filter hides stays ticked; the name mask is built
// once for all rows.
void CleanupPages::ApplyFilter(const FilterCriteria& criteria) {
  TMatch names;
  names.SetMask(criteria.nameMask);
  for (size_t i = 0; i < results_.Size(); ++i) {
    ResultsList::Row& row = results_.RowAt(i);
    row.hidden = IsHiddenByFilter(*row.file, criteria, names);
    if (row.hidden) row.checked = false;
  }
  results_.Refresh();
  RefreshStatistics();
}

void CleanupPages::btnScaResultsFilterClick() {
  if (std::optional<FilterCriteria> criteria = filter_.AskFilter()) ApplyFilter(*criteria);
}

// Clearing the filter also unticks every row, whether it was hidden or not.
void CleanupPages::btnScaResultsClearFilterClick() {
  for (size_t i = 0; i < results_.Size(); ++i) {
    results_.RowAt(i).hidden = false;
    results_.RowAt(i).checked = false;
  }
  results_.Refresh();
  RefreshStatistics();
}

void CleanupPages::BuildStatisticsPage() {
  HWND page = host_.PageHandle(cleanup_page::ScanStatistics);
  Label(L"labScanStatisticsTitle", page, 16, 10, 400, 20, true);
  const std::wstring folder = AppFolder() + L"Data\\Buttons\\Main\\";
  // Four bars, one every 64 pixels starting at y 48, each with its label 22 pixels below it.
  // Progress0.bmp is the empty picture for every bar, and ProgressN.bmp is the fill for bar N.
  for (int i = 0; i < 4; ++i) {
    auto bar = std::make_unique<ui::PictureBar>();
    bar->Create(page, 16, 48 + i * 64, 400, 18);
    bar->SetPictures(ui::LoadBitmapFile(folder + L"Progress0.bmp"),
                     ui::LoadBitmapFile(folder + L"Progress" + std::to_wstring(i + 1) + L".bmp"));
    bars_[static_cast<size_t>(i)] = bar.get();
    controls_.Adopt(ControlKind::Other, L"Progress" + std::to_wstring(i + 1), std::move(bar));
    const std::wstring label = L"labProgress" + std::to_wstring(i + 1);
    barLabels_[static_cast<size_t>(i)] = Label(label.c_str(), page, 16, 70 + i * 64, 400, 18);
  }
}

void CleanupPages::RefreshStatistics() {
  const TLanguage& lang = Language();
  // The counters: rows the filter shows.
  uint64_t visibleBytes = 0;
  // The found and wasted counters cover only rows the filter shows.
  for (size_t i : results_.Visible()) visibleBytes += results_.RowAt(i).file->Size;
  ui::SetText(foundValue_, std::to_wstring(results_.VisibleCount()));
  ui::SetText(wastingValue_, FormatSize(visibleBytes, lang.GetMessage(L"sBytes")));

  // Scanned capacity: each drive letter of the target list once, ticked or not.
  long long capacity = 0;
  std::wstring seen;
  for (const ScanTarget& t : Targets()) {
    // Rows with no path, or with a path starting with a backslash such as a UNC path, are skipped;
    // "C:\" and "C:\Temp" count drive C once.
    if (t.path.empty() || t.path[0] == L'\\' || seen.find(t.path[0]) != std::wstring::npos) continue;
    seen += t.path[0];
    ULARGE_INTEGER total{};
    const std::wstring root = std::wstring(1, t.path[0]) + L":\\";
    // A drive whose size cannot be read adds nothing.
    if (::GetDiskFreeSpaceExW(root.c_str(), nullptr, &total, nullptr))
      capacity += static_cast<long long>(total.QuadPart);
  }
  bars_[0]->SetMax(capacity);

  // Unlike the counters, these totals cover every row, hidden or not; a safety value above
  // sfCritical is counted as critical.
  long long all = 0, bySafety[sfCritical + 1] = {0, 0, 0};
  for (size_t i = 0; i < results_.Size(); ++i) {
    const TFile& f = *results_.RowAt(i).file;
    all += static_cast<long long>(f.Size);
    bySafety[std::min<int>(f.Safety, sfCritical)] += static_cast<long long>(f.Size);
  }
  const uint8_t mode = host_.Mode();
  auto show = [&](int n, bool on) {
    ui::Show(bars_[static_cast<size_t>(n - 1)]->hwnd(), on);
    ui::Show(barLabels_[static_cast<size_t>(n - 1)], on);
  };
  // For junk files and broken links, only bar 2 is shown, giving everything found against the
  // total capacity.
  if (mode == mdJunkFiles || mode == mdBrokenLinks) {
    bars_[1]->SetMax(capacity);
    bars_[1]->SetPosition(all);
    show(1, false);
    show(2, true);
    show(3, false);
    show(4, false);
    ui::SetText(barLabels_[1], lang.GetMessage(L"sSafeToDeleteOfTotalSpace"));
  } else {
    // Otherwise bar 1 shows everything found against the capacity, and bars 2 to 4 show the safe,
    // warning and critical shares of what was found.
    for (int n = 2; n <= 4; ++n) bars_[static_cast<size_t>(n - 1)]->SetMax(all);
    bars_[0]->SetPosition(all);
    bars_[1]->SetPosition(bySafety[sfSafe]);
    bars_[2]->SetPosition(bySafety[sfWarning]);
    bars_[3]->SetPosition(bySafety[sfCritical]);
    for (int n = 1; n <= 4; ++n) show(n, true);
    ui::SetText(barLabels_[0], Caption(L"labProgress1"));
    ui::SetText(barLabels_[1], Caption(L"labProgress2"));
  }
}

}  // namespace vtl
