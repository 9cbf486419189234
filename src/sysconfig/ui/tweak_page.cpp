/*
 * Builds the SystemTweak page. A single-selection list of seven categories drives a notebook with
 * one page per category, and BuildPages fills those pages with fields whose control names are the
 * setting names of the tweak table. Opening the page reads every setting into read_ with
 * ReadTweaks, fills the fields and shows the first category. OK collects the current field values
 * for each setting in read_ and passes them, with the values first read, to WriteTweaks, then
 * reports any failures. The boot and NT categories are disabled when the environment's OS family
 * does not suit them, and the logon controls follow the logon checkbox.
 */
#include "sysconfig/ui/tweak_page.h"

#include <commctrl.h>

#include "frame/language.h"
#include "frame/strings.h"
#include "frame/ui/gdi.h"
#include "frame/ui/glyphs.h"
#include "frame/ui/listview.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/ui/prompts.h"
#include "sysconfig/ui/page_kit.h"
#include "sysconfig/ui/pages.h"

namespace vtl {

using ui::ControlKind;

namespace {

// The categories of the selector, each with its page of the notebook.
struct Category {
  // message is the language message shown as the selector row; page is the name of the notebook
  // page.
  const wchar_t* message;
  const wchar_t* page;
};
// The order is shared by the selector rows, the notebook pages and kBootPage/kNtPage; an entry
// must not be moved without updating all of them.
constexpr Category kCategories[] = {
    {L"sTweakExplorer", L"Explorer"},   {L"sTweakInterface", L"Interface"}, {L"sTweakMouse", L"Mouse"},
    {L"sTweakStartMenu", L"StartMenu"}, {L"sTweakSystem", L"System"},       {L"sTweakBootMenu", L"BootMenu"},
    {L"sTweakWinNT", L"WinNT"}};
// Indexes into kCategories: BootMenu is 5 and WinNT is 6.
constexpr int kBootPage = 5, kNtPage = 6;

// The position in this array is the number stored under the "radBoot" setting, for example 0 for
// radBootSafe and 2 for radBootDos.
constexpr const wchar_t* kBootRadios[] = {L"radBootSafe", L"radBootNormal", L"radBootDos"};

}  // namespace

TweakPage::TweakPage(FeatureHost& host) : host_(host) {
  HWND page = host_.PageHandle(sysconfig_page::SystemTweak);
  ui::ControlSet& controls = host_.Controls();
  auto& sel = controls.Add({.kind = ControlKind::ListView, .name = L"lvSystemTweakSelector",
                            .parent = page, .x = 8, .y = 8, .w = 150, .h = 316,
                            .style = LVS_SINGLESEL | LVS_NOCOLUMNHEADER});
  selector_ = sel.hwnd;
  ui::PrepareListView(selector_, false);
  ui::SetColumns(selector_, {{L"", 140}});
  // Each row's data is its category index, which matches the row position.
  for (int i = 0; i < static_cast<int>(std::size(kCategories)); ++i)
    ui::AddRow(selector_, Language().GetMessage(kCategories[i].message), -1, i);
  // Acts only when an item goes from unselected to selected. The notification for the item that
  // loses its selection is ignored, and so are later state changes on a row that is already
  // selected.
  sel.onNotify = [this](NMHDR* hdr) -> LRESULT {
    if (hdr->code == LVN_ITEMCHANGED) {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
      if ((nm->uNewState & LVIS_SELECTED) && !(nm->uOldState & LVIS_SELECTED)) SelectCategory(nm->iItem);
    }
    return 0;
  };
  // The title text is replaced by SelectCategory with the label of the selected row.
  auto& title = controls.Add({.kind = ControlKind::Label, .name = L"labRegTweakCategory",
                              .parent = page, .x = 170, .y = 8, .w = 380, .h = 20,
                              .style = SS_NOPREFIX});
  title_ = title.hwnd;
  ::SendMessageW(title.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(ui::UiBoldFont()), FALSE);
  // The control set takes ownership of the notebook; notebook_ is a raw pointer that stays valid
  // while the control set keeps it.
  auto nb = std::make_unique<ui::Notebook>();
  nb->Create(page, 166, 34, 400, 290, host_.PageBackground());
  notebook_ = nb.get();
  controls.Adopt(ControlKind::Panel, L"RegTweakNotebook", std::move(nb));
  // Pages are added in kCategories order, so notebook page i belongs to selector row i.
  for (const Category& c : kCategories) notebook_->AddPage(controls, c.page);
  // Must follow the AddPage loop, since BuildPages asks the notebook for its page handles.
  BuildPages();
  ui::SetGlyph(ui::AddButton(controls, L"btnSystemTweakOK", page, 467, 332, 90, [this] { btnSystemTweakOKClick(); }), ui::kGlyphOk);
}

// Every setting field goes through the field lambda into fields_, where Field finds it by name.
// Labels, group boxes and the boot radios are not registered; the radios are reached only through
// the "radBoot" setting.
void TweakPage::BuildPages() {
  sysui::PageKit kit(host_.Controls());
  const TLanguage& lang = Language();
  const int w = 384;
  // ControlOf may yield null for a window the control set does not know; Field skips null entries.
  auto field = [this](HWND wnd) {
    fields_.push_back(ui::ControlOf(wnd));
    return wnd;
  };
  HWND p = notebook_->PageHandle(0);
  kit.Label(L"labDefaultFolderView", p, 4, 7, 180);
  // The combo's index is the stored number: 0 large icons, 1 small icons, 2 list, 3 details.
  field(kit.Combo(L"FlatComboBox1", p, 190, 4, 150,
                  {lang.GetMessage(L"sLargeIcons"), lang.GetMessage(L"sSmallIcons"), lang.GetMessage(L"sList"),
                   lang.GetMessage(L"sDetails")}));
  int y = 40;
  for (const wchar_t* n : {L"chkInstantRefresh", L"chkDLLFilesShowTheirOwnIcons", L"chkRemoveTheShortcutToPrefix",
                           L"chkSaveWindowSettings", L"chkEnabletheCDROMAutorunFeature"}) {
    field(kit.Check(n, p, 4, y, w));
    y += 28;
  }

  p = notebook_->PageHandle(1);
  kit.Label(L"labMenuSpeed", p, 4, 7, 180);
  // Accepts 0 to 100000 and shows 20 until Fill replaces it.
  sysui::SetNumber(field(kit.Number(L"edMenuSpeed", p, 190, 4, 90, 0, 100000).edit), 20);
  field(kit.Check(L"labTurnOffWindowsZoomingAnimation", p, 4, 40, w));

  p = notebook_->PageHandle(2);
  kit.Label(L"labCursorBlinkRate", p, 4, 7, 180);
  field(kit.Edit(L"edCursorBlinkRate", p, 190, 4, 90));
  field(kit.Check(L"chkEnableActivewindowTracking", p, 4, 40, w));

  p = notebook_->PageHandle(3);
  y = 4;
  for (const wchar_t* n : {L"chkRemoveDocumentsFromStartMenu", L"chkRemoveFavoritesFromStartMenu", L"chkRemoveFindFromStartMenu",
                           L"chkRemoveLogOffFromStartMenu", L"chkRemoveRunFromStartMenu", L"chkControlPanelInStartMenu",
                           L"chkPrintersInStartMenu"}) {
    field(kit.Check(n, p, 4, y, w));
    y += 28;
  }

  // Each setting gets a label "lab"+name and an edit "ed"+name, for example edRegisteredOwner,
  // which is the name Field matches.
  p = notebook_->PageHandle(4);
  y = 4;
  for (const wchar_t* n : {L"RegisteredOwner", L"RegisteredOrganization", L"SetupSourcePath"}) {
    kit.Label(std::wstring(L"lab") + n, p, 4, y + 3, 130);
    field(kit.Edit(std::wstring(L"ed") + n, p, 140, y, 240));
    y += 32;
  }

  p = notebook_->PageHandle(kBootPage);
  HWND group = kit.Group(L"FlatGroupBox5", p, 4, 0, 376, 106);
  for (int i = 0; i < 3; ++i)
    bootRadios_[static_cast<size_t>(i)] = kit.Radio(kBootRadios[i], group, 12, 20 + i * 27, 340, i == 0);
  // Normal boot is checked until Fill sets the real choice.
  ui::SetChecked(bootRadios_[1], true);
  y = 114;
  for (const wchar_t* n : {L"chkBootWarnSafe", L"chkBootShowLogo", L"chkBootKeys", L"chkBootAutoMenu"}) {
    field(kit.Check(n, p, 4, y, w));
    y += 26;
  }
  kit.Label(L"labBootDelay", p, 4, y + 7, 250);
  // The boot delay allows 0 to 99 and starts at 2; the next field allows 0 to 999 and starts at
  // 30.
  sysui::SetNumber(field(kit.Number(L"edBootDelay", p, 290, y + 4, 70, 0, 99).edit), 2);
  kit.Label(L"labBootShow", p, 4, y + 37, 250);
  sysui::SetNumber(field(kit.Number(L"edBootShow", p, 290, y + 34, 70, 0, 999).edit), 30);

  p = notebook_->PageHandle(kNtPage);
  // Added directly rather than through the kit so that it can carry a click handler, which is why
  // its font is set by hand.
  auto& logon = host_.Controls().Add({.kind = ControlKind::CheckBox,
                                      .name = L"chkTweakLogonEnabled", .parent = p, .x = 4, .y = 4,
                                      .w = w, .h = 20,
                                      .text = sysui::Caption(L"chkTweakLogonEnabled")});
  ::SendMessageW(logon.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(ui::UiFont()), FALSE);
  logon.onClick = [this] { chkTweakLogonEnabledClick(); };
  // Also registered as a field, so Fill and ValuesFromControls handle it like any other checkbox.
  logon_ = field(logon.hwnd);
  // The group, labels and edits collected in logonControls_ are switched on and off together by
  // chkTweakLogonEnabledClick.
  group = kit.Group(L"FlatGroupBox4", p, 4, 30, 376, 116);
  logonControls_.push_back(group);
  y = 22;
  for (const wchar_t* n : {L"Username", L"Password", L"Domain"}) {
    logonControls_.push_back(kit.Label(std::wstring(L"labTweakLogon") + n, group, 12, y + 3, 110));
    // The password field hides what is typed.
    HWND e = field(kit.Edit(std::wstring(L"edTweakLogon") + n, group, 126, y, 236,
                            std::wstring(n) == L"Password" ? ES_PASSWORD : 0));
    logonControls_.push_back(e);
    if (std::wstring(n) == L"Password") {
      ::SendMessageW(e, EM_SETPASSWORDCHAR, L'*', 0);
      // Kept so that btnSystemTweakOKClick can clear the typed password.
      logonPassword_ = e;
    }
    y += 30;
  }
  // Starts below the logon group, which ends at 30 + 116 = 146.
  y = 156;
  for (const wchar_t* n : {L"chkTweakPowerDownAfterShutDown", L"chkTweakClearPageFile", L"chkTweakShutdownHungApps"}) {
    field(kit.Check(n, p, 4, y, w));
    y += 28;
  }
}

int TweakPage::CategoryCount() const { return static_cast<int>(std::size(kCategories)); }

// A linear search without regard to case that returns the first match; settings with no field give
// nullptr.
const ui::Control* TweakPage::Field(const std::wstring& setting) const {
  for (const ui::Control* c : fields_)
    if (c && EqualsNoCase(c->name, setting)) return c;
  return nullptr;
}

// Settings without a field are skipped. Checkboxes take any nonzero number as checked, combos take
// the number as an index, and every other kind, including the number edits, takes the text.
void TweakPage::Fill(const TweakValues& values) {
  for (const auto& [name, v] : values) {
    if (name == L"radBoot") {
      // A number outside 0 to 2 leaves all three radios unchecked.
      for (int i = 0; i < 3; ++i) ui::SetChecked(bootRadios_[static_cast<size_t>(i)], v.number == i);
      continue;
    }
    const ui::Control* c = Field(name);
    if (!c) continue;
    switch (c->kind) {
      case ControlKind::CheckBox: ui::SetChecked(c->hwnd, v.number != 0); break;
      case ControlKind::ComboBox: sysui::SetComboIndex(c->hwnd, v.number); break;
      default: ui::SetText(c->hwnd, v.text); break;
    }
  }
}

// Only settings present in read_ are collected, so nothing is written that was not read first;
// settings with no field are dropped. For "radBoot", the last checked radio gives the number.
TweakValues TweakPage::ValuesFromControls() const {
  TweakValues out;
  for (const auto& [name, before] : read_) {
    TweakValue v;
    if (name == L"radBoot") {
      for (int i = 0; i < 3; ++i)
        if (ui::IsChecked(bootRadios_[static_cast<size_t>(i)])) v.number = i;
    } else if (const ui::Control* c = Field(name)) {
      switch (c->kind) {
        case ControlKind::CheckBox: v.number = ui::IsChecked(c->hwnd) ? 1 : 0; break;
        case ControlKind::ComboBox: v.number = sysui::ComboIndex(c->hwnd); break;
        default: v.text = ui::GetText(c->hwnd); break;
      }
    } else {
      continue;
    }
    out[name] = v;
  }
  return out;
}

// The order matters. Fill sets the logon checkbox before the logon controls follow it.
// SelectCategory is also called directly because SelectRow does not notify when row 0 is already
// selected, and then the notebook would not be updated.
void TweakPage::btnSystemTweakClick() {
  read_ = ReadTweaks(env_);
  Fill(read_);
  chkTweakLogonEnabledClick();
  ui::SelectRow(selector_, 0);
  SelectCategory(0);
}

void TweakPage::SelectCategory(int item) {
  // Indexes outside the category list are ignored.
  if (item < 0 || item >= CategoryCount()) return;
  notebook_->SetActivePage(item);
  ui::SetText(title_, ui::CellText(selector_, item, 0));
  // The boot page works only on the Win9x family and the NT page only on the NT family; for
  // example, on an NT system item 5 is shown disabled.
  const bool enabled = !((item == kBootPage && env_.family != OsFamily::Win9x) || (item == kNtPage && !IsNtFamily(env_.family)));
  ::EnableWindow(notebook_->hwnd(), enabled);
  // Child windows keep their own look, so the page's controls follow the notebook.
  BOOL on = enabled;
  ::EnumChildWindows(
      notebook_->PageHandle(item),
      [](HWND w, LPARAM lp) -> BOOL {
        // EnumChildWindows also visits controls nested in group boxes; only windows the control
        // set knows are toggled.
        if (ui::ControlOf(w)) ::EnableWindow(w, *reinterpret_cast<const BOOL*>(lp));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&on));
  // Enabling the whole page has just switched on the logon controls, so they are set again from
  // the checkbox.
  if (item == kNtPage && enabled) chkTweakLogonEnabledClick();
}

void TweakPage::chkTweakLogonEnabledClick() {
  // The logon fields are usable only while the box is checked and the system is of the NT family.
  const bool on = ui::IsChecked(logon_) && IsNtFamily(env_.family);
  for (HWND w : logonControls_) ::EnableWindow(w, on);
}

namespace {

// The caption the page shows for a setting: its own, or its field's label.
std::wstring SettingCaption(const std::wstring& control) {
  const TLanguage& lang = Language();
  std::wstring section = control;
  // An edit without its own language section borrows its label's, so edMenuSpeed is shown under
  // labMenuSpeed.
  if (!lang.HasSection(section) && control.rfind(L"ed", 0) == 0) section = L"lab" + control.substr(2);
  // The folder-view combo takes the caption of its label.
  if (control == L"FlatComboBox1") section = L"labDefaultFolderView";
  // With no language section, the control name itself is shown.
  std::wstring text = lang.HasSection(section) ? lang.GetText(section, L"Caption") : control;
  // Removes the accelerator marks, then the trailing colons and blanks; for example, "&Menu speed:
  // " becomes "Menu speed".
  std::erase(text, L'&');
  while (!text.empty() && (text.back() == L':' || text.back() == L' ')) text.pop_back();
  return text;
}

}  // namespace

void TweakPage::btnSystemTweakOKClick() {
  // WriteTweaks receives both the values first read and the current ones, and it keeps its report
  // for LastReport.
  report_ = WriteTweaks(env_, read_, ValuesFromControls());
  // What was written is now what the page shows.
  read_ = ValuesFromControls();
  // After applying, neither read_ nor the field holds the typed password, so a later OK compares
  // the password field against an empty value.
  read_[L"edTweakLogonPassword"] = {};
  ui::SetText(logonPassword_, L"");
  if (!report_.failed.empty()) {
    // Named one per line, by the words the user sees beside each setting.
    std::wstring names;
    // Each name is preceded by a line break, so the list starts on a new line below the message.
    for (const std::wstring& control : report_.failed) names += L"\r\n" + SettingCaption(control);
    ui::FlatMessageBox(host_.Owner(), ui::AppTitle(), FormatText(Language().GetMessage(L"sTweaksNotApplied"), {names}),
                       ui::bsOk, ui::iconExclamation);
  }
  // The two logon-secret outcomes each have their own message, shown after any list of failed
  // settings.
  if (report_.secret == LogonSecret::Unavailable || report_.secret == LogonSecret::Failed)
    ui::FlatMessageBox(host_.Owner(), ui::AppTitle(),
                       Language().GetMessage(report_.secret == LogonSecret::Unavailable ? L"sLogonSecretUnavailable"
                                                                                        : L"sLogonSecretFailed"),
                       ui::bsOk, ui::iconExclamation);
  // Returns to the SystemConfiguration hub once all messages have been shown.
  host_.ShowPage(host_page::SystemConfiguration);
}

}  // namespace vtl
