#include "cleanup/ui/scan_options_pages.h"

#include <commctrl.h>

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

ScanOptionsPages::ScanOptionsPages(FeatureHost& host) : host_(host) {
  BuildJunkPage();
  BuildLargeAndOldPages();
  BuildDuplicatesPage();
  ReloadJunkPatterns();
}

void ScanOptionsPages::BuildJunkPage() {
  ui::ControlSet& controls = host_.Controls();
  HWND junk = host_.OptionsPageHandle(cleanup_page::JunkFiles);
  auto& list = controls.Add({.kind = ControlKind::ListView, .name = L"lvJunkFilesOptions",
                             .parent = junk, .x = 16, .y = 0, .w = 541, .h = 262,
                             .style = LVS_SINGLESEL});
  patterns_ = list.hwnd;
  ui::PrepareListView(patterns_, false);
  ui::SetColumns(patterns_, {{PageCaption(L"lvJunkFilesOptionsColumn1"), 100},
                             {PageCaption(L"lvJunkFilesOptionsColumn2"), 310}});
  ui::AddButton(controls, L"btnAddJunkFilesOption", junk, 16, 272, 96, [this] { btnAddJunkFilesOptionClick(); });
  ui::AddButton(controls, L"btnDeleteJunkFilesOptions", junk, 118, 272, 96,
                [this] { btnDeleteJunkFilesOptionsClick(); });
}

void ScanOptionsPages::BuildLargeAndOldPages() {
  ui::ControlSet& controls = host_.Controls();
  HWND largePage = host_.OptionsPageHandle(cleanup_page::LargeFiles);
  AddPageLabel(controls, L"labLargeOldLargeCaption", largePage, 16, 12, 300, 18, true);
  large_ = ui::MakeDecimalSpin(controls, L"edLargeOldLarge", largePage, 16, 36, 120, 0, 100000.0, 20.0);
  auto& units = controls.Add({.kind = ControlKind::ComboBox, .name = L"cmbSizeUM",
                              .parent = largePage, .x = 144, .y = 36, .w = 90, .h = 200});
  sizeUnits_ = units.hwnd;
  ui::UseFont(units.hwnd, ui::UiFont());
  for (const wchar_t* u : {L"Bytes", L"KB", L"MB", L"GB"})
    ::SendMessageW(units.hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u));
  ::SendMessageW(units.hwnd, CB_SETCURSEL, suMB, 0);

  HWND oldPage = host_.OptionsPageHandle(cleanup_page::OldFiles);
  AddPageLabel(controls, L"labLargeOldOldCaption", oldPage, 16, 12, 300, 18, true);
  old_ = ui::MakeDecimalSpin(controls, L"edLargeOldOld", oldPage, 16, 36, 120, 0, 50.0, 5.0);
  auto& periods = controls.Add({.kind = ControlKind::ComboBox, .name = L"cmbPeriods",
                                .parent = oldPage, .x = 144, .y = 36, .w = 110, .h = 200});
  agePeriods_ = periods.hwnd;
  ui::UseFont(periods.hwnd, ui::UiFont());
  for (const wchar_t* key : {L"sDays", L"sWeeks", L"sMonths", L"sYears"}) {
    const std::wstring text = Language().GetMessage(key);
    ::SendMessageW(periods.hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  ::SendMessageW(periods.hwnd, CB_SETCURSEL, apYears, 0);
}

void ScanOptionsPages::BuildDuplicatesPage() {
  ui::ControlSet& controls = host_.Controls();
  HWND dups = host_.OptionsPageHandle(cleanup_page::DuplicatesFiles);
  auto& allowed = controls.Add({.kind = ControlKind::ListView, .name = L"lvDuplicatesOptions",
                                .parent = dups, .x = 16, .y = 0, .w = 420, .h = 262,
                                .style = LVS_SINGLESEL});
  allowed_ = allowed.hwnd;
  ui::PrepareListView(allowed_, false);
  ui::SetColumns(allowed_, {{PageCaption(L"lvDuplicatesOptionsColumn1"), 410}});
  ui::AddButton(controls, L"btnAddAllowedDuplicates", dups, 16, 272, 96,
                [this] { btnAddAllowedDuplicatesClick(); });
  ui::AddButton(controls, L"btnDeleteAllowedDuplicates", dups, 118, 272, 96,
                [this] { btnDeleteAllowedDuplicatesClick(); });
  int y = 8;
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
}

void ScanOptionsPages::FeatureChosen(std::wstring_view button) {
  if (EqualsNoCase(button, L"btnJunkFiles"))
    host_.SetOptionsDescription(Language().GetMessage(L"sModJunkFiles"));
  else if (EqualsNoCase(button, L"btnLargeFiles"))
    host_.SetOptionsDescription(Language().GetText(L"labLargeFilesOptionsDescription", L"Caption"));
  else if (EqualsNoCase(button, L"btnOldFiles"))
    host_.SetOptionsDescription(Language().GetText(L"labOldFilesOptionsDescription", L"Caption"));
  else if (EqualsNoCase(button, L"btnDuplicateFiles")) {
    ReloadAllowedDuplicates();
    host_.SetOptionsDescription(Language().GetMessage(L"sOptionsDuplicateFiles"));
  }
}

// --- Junk patterns ----------------------------------------------------------------------

void ScanOptionsPages::ReloadJunkPatterns() {
  ui::ListUpdate update(patterns_);
  ui::ClearRows(patterns_);
  for (const Record& r : host_.Tables().JunkFiles().ReadAll()) {
    const int row = ui::AddRow(patterns_, r.Get(L"Extension"));
    ui::SetCell(patterns_, row, 1, r.Get(L"ExtensionDescription"));
  }
}

void ScanOptionsPages::btnAddJunkFilesOptionClick() {
  AddJunkPattern(host_.Owner(), host_.Tables().JunkFiles());
  ReloadJunkPatterns();
}

void ScanOptionsPages::btnDeleteJunkFilesOptionsClick() {
  const int row = ui::SelectedRow(patterns_);
  if (row < 0) return;
  if (host_.Tables().JunkFiles().DeleteByValue(L"Extension", ui::CellText(patterns_, row, 0),
                                               Match::Exact, Scope::All) > 0)
    ReloadJunkPatterns();
}

std::vector<std::wstring> ScanOptionsPages::JunkPatterns() const {
  std::vector<std::wstring> out;
  for (int i = 0; i < ui::RowCount(patterns_); ++i) out.push_back(ui::CellText(patterns_, i, 0));
  return out;
}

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
  if (host_.Tables().Duplicates().DeleteByValue(L"FileName", ui::CellText(allowed_, row, 0), Match::Exact,
                                                Scope::FirstOnly) > 0)
    ReloadAllowedDuplicates();
}

DuplicateMode ScanOptionsPages::ChosenDuplicateMode() const {
  if (ui::IsChecked(matchContent_)) return DuplicateMode::SameContent;
  if (ui::IsChecked(matchNameOnly_)) return DuplicateMode::NameOnly;
  return DuplicateMode::NameAndSize;
}

}  // namespace vtl
