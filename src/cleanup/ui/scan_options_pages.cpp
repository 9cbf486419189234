/*
 * Builds the disk scans' controls on the shared options pages and answers the scan code's
 * questions about them. The constructor puts a pattern list with Add and Delete buttons on the
 * junk-files page and on the duplicates page, a number with a unit box on the large-file and
 * old-file pages, and three radio buttons for how duplicates match. Both lists mirror their
 * tables. Each Add or Delete writes the table first and then reloads the list from it, while
 * JunkPatterns and AllowedDuplicates read the list rows, not the table. The duplicates list is
 * filled again each time its scan is chosen.
 */
#include "cleanup/ui/scan_options_pages.h"

#include <commctrl.h>

#include <functional>
#include <utility>

#include "cleanup/thresholds.h"
#include "cleanup/ui/junk_edit.h"
#include "cleanup/ui/page_labels.h"
#include "cleanup/ui/pages.h"
#include "frame/language.h"
#include "frame/strings.h"
#include "frame/ui/gdi.h"
#include "frame/ui/listview.h"

namespace vtl {

using ui::ControlKind;

namespace {

// A list of the user's patterns with its Add and Delete buttons under it.
HWND AddPatternList(ui::ControlSet& controls, HWND page, const wchar_t* name, int w,
                    const std::vector<ui::Column>& columns, const wchar_t* addButton,
                    std::function<void()> onAdd, const wchar_t* deleteButton, std::function<void()> onDelete) {
  // The list takes 262 pixels from the top. The two buttons sit below it at 272, each 96 wide with
  // a 6-pixel gap (16 to 112, then 118 to 214).
  HWND list = controls.Add({.kind = ControlKind::ListView, .name = name, .parent = page, .x = 16, .y = 0,
                            .w = w, .h = 262, .style = LVS_SINGLESEL}).hwnd;
  ui::PrepareListView(list, false);
  ui::SetColumns(list, columns);
  ui::AddButton(controls, addButton, page, 16, 272, 96, std::move(onAdd));
  ui::AddButton(controls, deleteButton, page, 118, 272, 96, std::move(onDelete));
  return list;
}

// A bold caption over a number and the unit it counts in; returns the unit's box.
HWND AddThreshold(ui::ControlSet& controls, HWND page, const wchar_t* caption, ui::DecimalSpin& value,
                  const wchar_t* spin, double max, double initial, const wchar_t* unitBox, int unitWidth,
                  const std::vector<std::wstring>& units, int chosen) {
  AddPageLabel(controls, caption, page, 16, 12, 300, 18, true);
  // The spin is assigned to the caller's member, so LargeLimit and OldAgeDays later read the
  // number the user set, kept between 0 and max.
  value = ui::MakeDecimalSpin(controls, spin, page, 16, 36, 120, 0, max, initial);
  HWND box = controls.Add({.kind = ControlKind::ComboBox, .name = unitBox, .parent = page, .x = 144, .y = 36,
                           .w = unitWidth, .h = 200}).hwnd;
  ui::UseFont(box, ui::UiFont());
  for (const std::wstring& unit : units)
    ::SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(unit.c_str()));
  ::SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
  return box;
}

}  // namespace

ScanOptionsPages::ScanOptionsPages(FeatureHost& host) : host_(host) {
  ui::ControlSet& controls = host_.Controls();
  patterns_ = AddPatternList(controls, host_.OptionsPageHandle(cleanup_page::JunkFiles), L"lvJunkFilesOptions", 541,
                             {{PageCaption(L"lvJunkFilesOptionsColumn1"), 100},
                              {PageCaption(L"lvJunkFilesOptionsColumn2"), 310}},
                             L"btnAddJunkFilesOption", [this] { btnAddJunkFilesOptionClick(); },
                             L"btnDeleteJunkFilesOptions", [this] { btnDeleteJunkFilesOptionsClick(); });

  // The limit starts at 20 in the unit suMB selects, with 100000 at most. The box lists Bytes, KB,
  // MB, GB in that order, and that order is the index LargeFileLimit receives.
  sizeUnits_ = AddThreshold(controls, host_.OptionsPageHandle(cleanup_page::LargeFiles), L"labLargeOldLargeCaption",
                            large_, L"edLargeOldLarge", 100000.0, 20.0, L"cmbSizeUM", 90,
                            {L"Bytes", L"KB", L"MB", L"GB"}, suMB);
  const TLanguage& lang = Language();
  // The period names come from the language file, but their order (days, weeks, months, years) is
  // what OldFileAgeDays receives as an index. The age starts at 5 in the period apYears selects,
  // with 50 at most.
  agePeriods_ = AddThreshold(controls, host_.OptionsPageHandle(cleanup_page::OldFiles), L"labLargeOldOldCaption",
                             old_, L"edLargeOldOld", 50.0, 5.0, L"cmbPeriods", 110,
                             {lang.GetMessage(L"sDays"), lang.GetMessage(L"sWeeks"), lang.GetMessage(L"sMonths"),
                              lang.GetMessage(L"sYears")},
                             apYears);

  HWND dups = host_.OptionsPageHandle(cleanup_page::DuplicatesFiles);
  allowed_ = AddPatternList(controls, dups, L"lvDuplicatesOptions", 420,
                            {{PageCaption(L"lvDuplicatesOptionsColumn1"), 410}}, L"btnAddAllowedDuplicates",
                            [this] { btnAddAllowedDuplicatesClick(); }, L"btnDeleteAllowedDuplicates",
                            [this] { btnDeleteAllowedDuplicatesClick(); });
  int y = 8;
  // The radios are placed 26 pixels apart (y 8, 34, 60). Only the first gets WS_GROUP, so the
  // three form one group in which checking one unchecks the others.
  for (auto [name, radioWnd] : {std::pair{L"chkDupFileNameOnly", &matchNameOnly_},
                                std::pair{L"chkDupFileNameAndSize", &matchNameAndSize_},
                                std::pair{L"chkDupSameContent", &matchContent_}}) {
    auto& radio = controls.Add({.kind = ControlKind::RadioButton, .name = name, .parent = dups,
                                .x = 446, .y = y, .w = 120, .h = 20, .text = PageCaption(name),
                                .style = static_cast<DWORD>(y == 8 ? WS_GROUP : 0)});
    ui::UseFont(radio.hwnd, ui::UiFont());
    *radioWnd = radio.hwnd;
    y += 26;
  }
  // Matching by name and size is the choice at every start.
  ui::SetChecked(matchNameAndSize_, true);
  // The junk list is filled here once. The duplicates list waits until its scan is chosen in
  // FeatureChosen.
  ReloadJunkPatterns();
}

// Button names are compared without regard to case. A name not listed here leaves the description
// as it was.
void ScanOptionsPages::FeatureChosen(std::wstring_view button) {
  if (EqualsNoCase(button, L"btnJunkFiles"))
    host_.SetOptionsDescription(Language().GetMessage(L"sModJunkFiles"));
  else if (EqualsNoCase(button, L"btnLargeFiles"))
    host_.SetOptionsDescription(Language().GetText(L"labLargeFilesOptionsDescription", L"Caption"));
  else if (EqualsNoCase(button, L"btnOldFiles"))
    host_.SetOptionsDescription(Language().GetText(L"labOldFilesOptionsDescription", L"Caption"));
  else if (EqualsNoCase(button, L"btnDuplicateFiles")) {
    // Reloading on each choice shows any rows the Duplicates table gained or lost since the list
    // was last filled.
    ReloadAllowedDuplicates();
    host_.SetOptionsDescription(Language().GetMessage(L"sOptionsDuplicateFiles"));
  }
}

// --- Junk patterns ----------------------------------------------------------------------

void ScanOptionsPages::ReloadJunkPatterns() {
  ui::ListUpdate update(patterns_);
  ui::ClearRows(patterns_);
  for (const Record& r : host_.Tables().JunkFiles().ReadAll()) {
    // Column 0 holds the pattern and column 1 its description. Deleting later matches the table by
    // column 0's text.
    const int row = ui::AddRow(patterns_, r.Get(L"Extension"));
    ui::SetCell(patterns_, row, 1, r.Get(L"ExtensionDescription"));
  }
}

void ScanOptionsPages::btnAddJunkFilesOptionClick() {
  // The list is reloaded whether or not the dialog added anything.
  AddJunkPattern(host_.Owner(), host_.Tables().JunkFiles());
  ReloadJunkPatterns();
}

void ScanOptionsPages::btnDeleteJunkFilesOptionsClick() {
  const int row = ui::SelectedRow(patterns_);
  // With no row selected, Delete does nothing.
  if (row < 0) return;
  // Scope::All removes every record with this pattern, so repeated entries go together. The list
  // is reloaded only when at least one record went.
  if (host_.Tables().JunkFiles().DeleteByValue(L"Extension", ui::CellText(patterns_, row, 0),
                                               Match::Exact, Scope::All) > 0)
    ReloadJunkPatterns();
}

std::vector<std::wstring> ScanOptionsPages::JunkPatterns() const {
  std::vector<std::wstring> out;
  for (int i = 0; i < ui::RowCount(patterns_); ++i) out.push_back(ui::CellText(patterns_, i, 0));
  return out;
}

// Patterns "*.tmp" and "*.bak" give "*.tmp; *.bak". With no patterns the mask is empty.
std::wstring ScanOptionsPages::JunkMaskText() const {
  const std::vector<std::wstring> patterns = JunkPatterns();
  std::wstring mask;
  for (size_t i = 0; i < patterns.size(); ++i) {
    if (i) mask += L"; ";
    mask += patterns[i];
  }
  return mask;
}

// --- Large and old files ----------------------------------------------------------------

uint64_t ScanOptionsPages::LargeLimit() const {
  return LargeFileLimit(large_.Value(), static_cast<int>(::SendMessageW(sizeUnits_, CB_GETCURSEL, 0, 0)));
}

int ScanOptionsPages::OldAgeDays() const {
  return OldFileAgeDays(old_.Value(), static_cast<int>(::SendMessageW(agePeriods_, CB_GETCURSEL, 0, 0)));
}

// --- Duplicates -------------------------------------------------------------------------

void ScanOptionsPages::ReloadAllowedDuplicates() {
  ui::ListUpdate update(allowed_);
  ui::ClearRows(allowed_);
  for (const Record& r : host_.Tables().Duplicates().ReadAll()) ui::AddRow(allowed_, r.Get(L"FileName"));
}

std::vector<std::wstring> ScanOptionsPages::AllowedDuplicates() const {
  std::vector<std::wstring> out;
  for (int i = 0; i < ui::RowCount(allowed_); ++i) out.push_back(ui::CellText(allowed_, i, 0));
  return out;
}

void ScanOptionsPages::btnAddAllowedDuplicatesClick() {
  AddAllowedDuplicate(host_.Owner(), host_.Tables().Duplicates());
  ReloadAllowedDuplicates();
}

void ScanOptionsPages::btnDeleteAllowedDuplicatesClick() {
  const int row = ui::SelectedRow(allowed_);
  if (row < 0) return;
  // Only the first matching record goes (Scope::FirstOnly). A name stored twice therefore stays in
  // the list after one Delete.
  if (host_.Tables().Duplicates().DeleteByValue(L"FileName", ui::CellText(allowed_, row, 0), Match::Exact,
                                                Scope::FirstOnly) > 0)
    ReloadAllowedDuplicates();
}

// If content is checked, it wins. With neither content nor name-only checked, the answer is name
// and size, the same choice the constructor makes at start.
DuplicateMode ScanOptionsPages::ChosenDuplicateMode() const {
  if (ui::IsChecked(matchContent_)) return DuplicateMode::SameContent;
  if (ui::IsChecked(matchNameOnly_)) return DuplicateMode::NameOnly;
  return DuplicateMode::NameAndSize;
}

}  // namespace vtl
