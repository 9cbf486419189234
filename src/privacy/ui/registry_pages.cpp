/*
 * Builds the registry cleaner's two pages on page windows that the host provides, and drives scan,
 * removal and undo. The constructor lays out the options page with its simple and advanced radios,
 * and the findings page with a list and five buttons. ScanRegistry collects findings on a
 * BackgroundJob and, at the end, fills list_ and findings_ together on the window thread. Removal
 * runs on a second job behind the please-wait window and drops the rows whose values went, keeping
 * findings_ in row order. Undo runs synchronously on the window thread. job_ is shared by scan and
 * removal, so neither starts while the other runs.
 */
#include "privacy/ui/registry_pages.h"

#include "cleanup/leftovers.h"
#include "frame/door_registry.h"
#include "frame/language.h"
#include "frame/matcher.h"
#include "frame/strings.h"
#include "frame/trace.h"
#include "frame/ui/controls.h"
#include "frame/ui/dpi.h"
#include "frame/ui/listview.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/ui/prompts.h"
#include "frame/ui/row_images.h"
#include "frame/ui/waitforms.h"
#include "frame/ui/window.h"

namespace vtl {

using ui::ControlKind;

namespace {

// At 50 ms, the pump posts at most about twenty updates a second, however many keys it passes.
constexpr ULONGLONG kDisplayEveryMs = 50;  // how often the current key is shown and Stop is heard

std::wstring Caption(const wchar_t* section) { return Language().GetText(section, L"Caption"); }
std::wstring Message(const wchar_t* key) { return Language().GetMessage(key); }
std::wstring Title() { return Language().GetText(L"Application", L"Caption"); }

using ui::UseFont;

}  // namespace

RegistryCleanerPages::RegistryCleanerPages(FeatureHost& host) : host_(host) {
  BuildOptionsPage();
  BuildFindingsPage();
}

void RegistryCleanerPages::BuildOptionsPage() {
  ui::ControlSet& controls = host_.Controls();
  HWND page = host_.OptionsPageHandle(privacy_page::RegistryOptions);
  auto label = [&](const wchar_t* name, int x, int y, int w, int h, HFONT font) {
    // A "|" in these texts starts a new line.
    std::wstring text = Caption(name);
    for (auto& c : text)
      if (c == L'|') c = L'\n';
    auto& l = controls.Add({.kind = ControlKind::Label, .name = name, .parent = page, .x = x,
                            .y = y, .w = w, .h = h, .text = text, .style = SS_NOPREFIX});
    UseFont(l.hwnd, font);
  };
  auto radio = [&](const wchar_t* name, int y, DWORD style) {
    auto& r = controls.Add({.kind = ControlKind::RadioButton, .name = name, .parent = page, .x = 32,
                            .y = y, .w = 300, .h = 20, .text = Caption(name), .style = style});
    UseFont(r.hwnd, ui::UiBoldFont());
    return r.hwnd;
  };
  label(L"labRegistryCleanerMode", 16, 8, 500, 18, ui::UiBoldFont());
  // WS_GROUP on the simple button starts the radio group that the advanced button, with no style,
  // joins.
  simple_ = radio(L"rdRegistryCleanerSimple", 36, WS_GROUP);
  label(L"labRegistryCleanerSimpleDetails", 52, 58, 480, 34, ui::UiFont());
  advanced_ = radio(L"rdRegistryCleanerAdvanced", 102, 0);
  label(L"labRegistryCleanerAdvancedDetails", 52, 124, 480, 34, ui::UiFont());
  // Simple mode at every start; the choice is not kept.
  ui::SetChecked(simple_, true);
}

void RegistryCleanerPages::BuildFindingsPage() {
  ui::ControlSet& controls = host_.Controls();
  HWND page = host_.PageHandle(privacy_page::RegistryCleaner);
  auto& list = controls.Add({.kind = ControlKind::ListView, .name = L"lvRegistryCleaner",
                             .parent = page, .x = 8, .y = 8, .w = 557, .h = 284,
                             .style = LVS_SINGLESEL | LVS_NOSORTHEADER});
  list_ = list.hwnd;
  ui::PrepareListView(list_, true);
  // The factory is called with a dpi so the Security strip can be rebuilt at that dpi.
  ui::KeepRowImagesAtDpi(list_, LVSIL_SMALL, [](int dpi) { return ui::MakeStripImageList(L"Security", RGB(255, 0, 255), dpi); });
  SetColumns();
  auto button = [&](const wchar_t* name, int x, int y, int w, std::function<void()> click) {
    ui::AddButton(controls, name, page, x, y, w, std::move(click));
  };
  button(L"btnRegistryCleanerSelectAll", 8, 300, 96, [this] { btnRegistryCleanerSelectAllClick(); });
  button(L"btnRegistryCleanerUnselectAll", 108, 300, 96, [this] { btnRegistryCleanerUnselectAllClick(); });
  button(L"btnRegistryCleanerReScan", 208, 300, 96, [this] { btnRegistryCleanerReScanClick(); });
  button(L"btnRegistryCleanerRemove", 308, 300, 96, [this] { btnRegistryCleanerRemoveClick(); });
  button(L"btnRegistryCleanerUndo", 425, 300, 140, [this] { btnRegistryCleanerUndoClick(); });
}

void RegistryCleanerPages::SetColumns() {
  ui::SetColumns(list_, {{Caption(L"lvRegistryCleanerColumnName1"), 300},
                         {Caption(L"lvRegistryCleanerColumnName2"), 50},
                         {Caption(L"lvRegistryCleanerColumnName3"), 150}});
}

// This runs both when the feature is chosen and from Rescan; it titles the shared Scan page and
// shows the options page with an empty description.
void RegistryCleanerPages::btnRegistryCleanerClick() {
  if (ScanPage* scan = host_.SharedScanPage()) scan->SetTitle(Message(L"sScanningRegistry"));
  SetColumns();
  host_.ShowOptionsPage(privacy_page::RegistryOptions);
  host_.SetOptionsDescription(L"");
}

void RegistryCleanerPages::btnRegistryCleanerReScanClick() {
  btnRegistryCleanerClick();
  // Rescan goes back to CleanOptions, where Next starts a new scan.
  host_.ShowPage(host_page::CleanOptions);
}

void RegistryCleanerPages::CheckAll(bool on) {
  for (int i = 0; i < ui::RowCount(list_); ++i) ui::SetRowChecked(list_, i, on);
}

void RegistryCleanerPages::AddRow(const RegFinding& f) {
  const int row = ui::AddRow(list_, f.Text(), f.safety);
  ui::SetCell(list_, row, 1, f.valueName);
  ui::SetCell(list_, row, 2, f.data);
}

void RegistryCleanerPages::ScanRegistry() {
  // The scan is ignored while a scan or a removal still runs.
  if (ui::BackgroundJob::StillRunning(job_)) return;
  ScanPage* scanPage = host_.SharedScanPage();
  // Stop on the shared page stops this scan while the registry cleaner is the chosen feature.
  if (scanPage) scanPage->Begin(Message(L"sScanningRegistry"), [this] {
    if (host_.Mode() == mdRegistryCleaner) btnStopScanClick();
  });

  // scope_ is copied, so mode, protected folders and matcher set for this scan never change
  // scope_.
  RegScanOptions options = scope_;
  options.mode = ui::IsChecked(advanced_) ? RegCleanMode::Advanced : RegCleanMode::Simple;
  options.protectedFolders = host_.ProtectedFolders();
  // The matcher is kept alive by the worker lambda's copy of junk; options receives only its raw
  // pointer.
  auto junk = std::make_shared<TMatch>();
  std::vector<std::wstring> patterns;
  for (const Record& r : host_.Tables().JunkFiles().ReadAll()) patterns.push_back(r.Get(L"Extension"));
  junk->SetMaskFromList(patterns);

  // The list is emptied before the job starts and stays empty until the completion fills it.
  findings_.clear();
  ui::ClearRows(list_);
  // The findings are the worker's until the end, when they are listed all at once: the
  // list is not on screen while the Scan page is.
  auto found = std::make_shared<std::vector<RegFinding>>();
  job_ = ui::BackgroundJob::Start(
      [options = std::move(options), junk, found, scanPage,
       onFound = onFound](const ui::BackgroundJob::Context& job) mutable {
        std::wstring current;
        options.junkMatcher = junk.get();
        // The scan writes the key it is at into current; the pump copies that string into each
        // posted lambda, so the window thread never reads the worker's string.
        options.currentKey = &current;
        // The key shown is changed by time, not per key: a walk over a whole hive meets
        // hundreds of thousands of keys and values.
        ULONGLONG last = 0;
        WorkControl work = job.Work();
        work.pump = [&] {
          const ULONGLONG now = ::GetTickCount64();
          // last starts at 0, so the first pump call normally posts; later calls post only when 50
          // ms or more have passed.
          if (now - last < kDisplayEveryMs) return;
          last = now;
          if (scanPage) job.Post([scanPage, current] { scanPage->SetCurrent(current); });
        };
        // onFound sees each finding before it is moved into found.
        vtl::ScanRegistry(options, work, [&](RegFinding&& f) {
          if (onFound) onFound(f);
          found->push_back(std::move(f));
        });
      },
      [this, found, scanPage] {
        {
          // The update scope closes before the Scan page ends and the findings page is shown.
          ui::ListUpdate update(list_);
          for (RegFinding& f : *found) {
            AddRow(f);
            findings_.push_back(std::move(f));
          }
        }
        if (scanPage) scanPage->End();
        host_.ShowPage(privacy_page::RegistryCleaner);
      });
}

void RegistryCleanerPages::btnRegistryCleanerRemoveClick() {
  if (ui::BackgroundJob::StillRunning(job_)) return;
  // The user confirms before the ticks are read; No leaves everything as it is.
  if (ui::FlatMessageBox(host_.Owner(), Title(), Message(L"DeleteRegistryEntriesConfirm"), ui::bsYesNo,
                         ui::iconQuestion) != ui::mrYes)
    return;
  auto chosen = std::make_shared<std::vector<RegFinding>>();
  std::vector<int> rows;
  // rows stays ascending and parallel to chosen; the loop never reads past findings_.
  for (int i = 0; i < ui::RowCount(list_) && i < static_cast<int>(findings_.size()); ++i)
    if (ui::IsRowChecked(list_, i)) {
      chosen->push_back(findings_[static_cast<size_t>(i)]);
      rows.push_back(i);
    }
  auto busy = std::make_shared<BusyScope>(host_);
  ui::TfrmPleaseWait& wait = host_.PleaseWait();
  wait.ShowPleaseWait(Message(L"sDeletingRegistry"), false);
  struct Run {
    RegRemoveResult result = RegRemoveResult::Done;
    std::vector<door::Outcome> outcomes;
    std::wstring error;
  };
  auto run = std::make_shared<Run>();
  job_ = ui::BackgroundJob::Start(
      [this, chosen, run, folder = backupFolder](const ui::BackgroundJob::Context& job) {
        try {
          door::RegBackupBook book(host_.Tables().RegistryBackups());
          door::RegOptions options{door::RegSource::RegistryCleaner, &book, folder, job.Work()};
          run->result = RemoveRegFindings(*chosen, options, run->outcomes);
        } catch (...) {
          run->error = TraceCaught(L"registry removal");
        }
      },
      [this, chosen, rows = std::move(rows), run, busy, &wait]() mutable {
        if (!run->error.empty()) {
          // What went is not known: the list stays as it was, and the user hears why.
          wait.CloseWait();
          busy.reset();
          ui::ShowStoppedAfterError(host_.Owner(), run->error);
          return;
        }
        // The backup was refused, so nothing was removed and the list is left unchanged.
        if (run->result == RegRemoveResult::BackupFailed) {
          wait.CloseWait();
          busy.reset();
          const std::wstring folder = backupFolder.empty() ? RegistryBackupFolder() : backupFolder;
          ui::FlatMessageBox(host_.Owner(), Title(), FormatText(Message(L"RegistryBackupFailed"), {folder}), ui::bsOk,
                             ui::iconExclamation);
          return;
        }
        std::vector<Leftover> stayed;
        {
          ui::ListUpdate update(list_);
          // Rows are walked from last to first so that erasing one does not shift the indexes
          // still to handle. For rows {1, 3}, row 3 goes first, then row 1. Leftovers are inserted
          // at the front to keep their list order.
          for (size_t k = rows.size(); k-- > 0;) {
            if (!door::RegResult::Gone(run->outcomes[k])) {  // stays listed, still ticked
              const RegFinding& f = (*chosen)[k];
              stayed.insert(stayed.begin(), {f.Text() + L" : " + f.valueName, door::RegReasonText(run->outcomes[k])});
              continue;
            }
            ui::DeleteRow(list_, rows[k]);
            findings_.erase(findings_.begin() + rows[k]);
          }
        }
        // The activity line is added even when some findings stayed.
        host_.AddActivityLine(Message(L"S_Log_RegistryDeleteItem"));
        wait.CloseWait();
        busy.reset();
        // Nothing is refused silently: the findings that stay are named with their reasons.
        if (!stayed.empty())
          ui::FlatMessageBox(host_.Owner(), Title(), LeftoversText(Message(L"sRegistryItemsStayed"), stayed), ui::bsOk,
                             ui::iconExclamation);
      });
}

void RegistryCleanerPages::btnRegistryCleanerUndoClick() {
  door::RegBackupBook book(host_.Tables().RegistryBackups());
  // The check runs before the confirmation, so the user is not asked when there is nothing to
  // undo.
  if (!HasRegistryRemovalToUndo(book, backupFolder)) {
    ui::FlatShowMessage(host_.Owner(), Message(L"RegistryUndoNothing"));
    return;
  }
  if (ui::FlatMessageBox(host_.Owner(), Title(), Message(L"RegistryUndoConfirm"),
                         ui::bsYesNo, ui::iconQuestion) != ui::mrYes)
    return;
  // A value someone wrote since the removal is replaced only when the user says so.
  const RegUndo undo = UndoLastRegistryRemoval(book, backupFolder, [this](const std::vector<std::wstring>& changed) {
    std::wstring text = Message(L"RegistryUndoChanged");
    constexpr size_t kShown = 8;
    for (size_t i = 0; i < changed.size() && i < kShown; ++i) text += L"\n" + changed[i];
    if (changed.size() > kShown)
      text += L"\n" + FormatText(Message(L"sAndMore"), {std::to_wstring(changed.size() - kShown)});
    text += L"\n\n" + Message(L"RegistryUndoOverwrite");
    return ui::FlatMessageBox(host_.Owner(), Title(), text, ui::bsYesNo, ui::iconQuestion) == ui::mrYes;
  });
  // Only Done adds a log line; the kept values are not listed, only noted by RegistryUndoKept.
  switch (undo.result) {
    case RegUndoResult::Done: {
      host_.AddActivityLine(Message(L"S_Log_RegistryUndo"));
      std::wstring text = Message(L"RegistryUndoDone");
      if (!undo.kept.empty()) text += L"\n" + Message(L"RegistryUndoKept");
      ui::FlatShowMessage(host_.Owner(), text);
      break;
    }
    case RegUndoResult::Changed:
      ui::FlatShowMessage(host_.Owner(), FormatText(Message(L"RegistryUndoFileChanged"), {undo.file}));
      break;
    case RegUndoResult::NothingToUndo:
      ui::FlatShowMessage(host_.Owner(), Message(L"RegistryUndoNothing"));
      break;
    case RegUndoResult::Failed:
      ui::FlatShowMessage(host_.Owner(), Message(L"RegistryUndoFailed"));
      break;
  }
}

}  // namespace vtl
