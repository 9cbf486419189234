/*
 * Builds the native report window: a figures list for the run and for all runs, the activity lines
 * in a read-only box, and buttons that open the written report, save it to a chosen folder, or
 * close. Create must run first, since it keeps the report files and the size formatter that
 * FillFigures and btnSaveClick use later.
 */
#include "backup/ui/view_report.h"

#include <shellapi.h>

#include "backup/ui/texts.h"
#include "frame/language.h"
#include "frame/ui/gdi.h"
#include "frame/ui/listview.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/ui/prompts.h"

namespace vtl {

using ui::UseFont;
using ui::ControlKind;


bool TfrmViewReport::Create(HWND owner, const RunState& run, const ReportFiles& files,
                            std::function<std::wstring(long long)> sizeText) {
  // Stored before FillFigures runs at the end of the list setup, because each size cell is
  // formatted through sizeText_.
  files_ = files;
  sizeText_ = std::move(sizeText);
  const int w = 620, h = 470;
  // If the form cannot be made, nothing else is built and the caller gets false.
  if (!CreateForm(owner, L"frmViewReport", w, h)) return false;
  const TLanguage& lang = Language();
  SetFormCaption(lang.GetText(L"frmViewReport", L"Caption"));
  auto& list = controls().Add({.kind = ControlKind::ListView, .name = L"lvReportFigures",
                               .parent = hwnd(), .x = 16, .y = 48, .w = w - 32, .h = 124,
                               .style = LVS_SINGLESEL | LVS_NOSORTHEADER});
  figures_ = list.hwnd;
  ui::PrepareListView(figures_, false);
  FillFigures(run);

  auto& label = controls().Add({.kind = ControlKind::Label, .name = L"labReportActivity",
                                .parent = hwnd(), .x = 16, .y = 184, .w = w - 32, .h = 18,
                                .text = lang.GetMessage(L"sReportActivity"), .style = SS_NOPREFIX});
  UseFont(label.hwnd, ui::UiBoldFont());
  // The height leaves room below for the button row at h - 42; with h = 470 that is 470 - 206 - 56
  // = 208 pixels.
  auto& activity = controls().Add({.kind = ControlKind::Edit, .name = L"edReportActivity",
                                   .parent = hwnd(), .x = 16, .y = 206, .w = w - 32,
                                   .h = h - 206 - 56,
                                   .style = ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL,
                                   .exStyle = WS_EX_CLIENTEDGE});
  activity_ = activity.hwnd;
  UseFont(activity_, ui::UiFont());
  std::wstring text;
  // A multiline edit control breaks lines only on "\r\n", so each log line gets that ending,
  // including the last.
  for (const std::wstring& line : run.activityLog) text += line + L"\r\n";
  ui::SetText(activity_, text);

  // Captions and hints from the buttons' own language sections.
  auto button = [&](const wchar_t* name, int x, int width, std::function<void()> click) {
    ui::Control& b = ui::AddButton(controls(), name, hwnd(), x, h - 42, width, std::move(click));
    const std::wstring hint = lang.GetText(name, L"Hint");
    // A text equal to the button's own name is not used as a hint.
    if (hint != name) b.hint = hint;
    return b.hwnd;
  };
  button(L"btnViewInBrowser", 16, 130, [this] { btnViewInBrowserClick(); });
  // With w = 620, Save starts at x = 404 and ends at 500, and Close starts at x = 508, so there is
  // an 8-pixel gap between them.
  button(L"btnSave", w - 16 - 96 - 8 - 96, 96, [this] { btnSaveClick(); });
  button(L"btnClose", w - 16 - 96, 96, [this] { btnCloseClick(); });
  return true;
}

void TfrmViewReport::FillFigures(const RunState& run) {
  const TLanguage& lang = Language();
  ui::SetColumns(figures_, {{lang.GetMessage(L"sReportCategory"), 180},
                            {lang.GetMessage(L"sReportRunFiles"), 92},
                            {lang.GetMessage(L"sReportRunSize"), 100},
                            {lang.GetMessage(L"sReportTotalFiles"), 92},
                            {lang.GetMessage(L"sReportTotalSize"), 100}});
  // Holds, in order, the run files, run bytes, total files and total bytes, summed over the rows
  // below.
  long long sums[4] = {};
  auto row = [&](const std::wstring& name, long long rf, long long rb, long long tf, long long tb) {
    const int r = ui::AddRow(figures_, name);
    ui::SetCell(figures_, r, 1, std::to_wstring(rf));
    ui::SetCell(figures_, r, 2, sizeText_(rb));
    ui::SetCell(figures_, r, 3, std::to_wstring(tf));
    ui::SetCell(figures_, r, 4, sizeText_(tb));
  };
  // The internet cache (category 6) has no line of its own, as on the page.
  for (int c = 1; c <= 5; ++c) {
    row(lang.GetMessage(L"sReportCategory" + std::to_wstring(c)), run.runFiles[c], run.runBytes[c],
        run.totalFiles[c], run.totalBytes[c]);
    sums[0] += run.runFiles[c];
    sums[1] += run.runBytes[c];
    sums[2] += run.totalFiles[c];
    sums[3] += run.totalBytes[c];
  }
  // The totals row sums only categories 1 to 5, so the internet cache is not counted in it either.
  row(lang.GetMessage(L"sReportAllCategories"), sums[0], sums[1], sums[2], sums[3]);
}

void TfrmViewReport::btnViewInBrowserClick() {
  ::ShellExecuteW(nullptr, L"open", files_.report.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TfrmViewReport::btnSaveClick() {
  // The folder picker's title here is fixed text.
  const auto folder = ui::PickFolder(hwnd(), L"Choose the Folder");
  if (!folder) return;
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  // The saved copy goes into a folder inside the chosen one, named from the current local date and
  // time.
  const std::wstring saved = SavedReportFolder(*folder, ReportDateTimeText(now));
  if (!SaveReport(files_, saved))
    ui::FlatMessageBox(hwnd(), backup_ui::Title(), backup_ui::Message(L"sSaveReportFailed", saved), ui::bsOk,
                       ui::iconExclamation);
  // After a failed save the message is shown first, then the window still closes with mrOk.
  SetModalResult(ui::mrOk);
}

}  // namespace vtl
