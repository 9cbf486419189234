// What the user does with the found files: delete, secure delete, shred, zip, back up,
// move, open and show properties, for the focused row or for every checked row.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "backup/archive.h"
#include "cleanup/disposal.h"
#include "cleanup/leftovers.h"
#include "cleanup/ui/cleanup_pages.h"
#include "frame/appfolder.h"
#include "frame/door.h"
#include "frame/fsutil.h"
#include "frame/language.h"
#include "frame/shellutil.h"
#include "frame/strings.h"
#include "frame/trace.h"
#include "frame/ui/background_job.h"
#include "frame/ui/listview.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/ui/popup_menu.h"
#include "frame/ui/prompts.h"

namespace vtl {

namespace {

// Command ids of the popup menus. Single-row actions start at 100 and actions on all checked rows
// start at 200. RunMenuCommand maps each id back to its handler, and any other id does nothing.
enum MenuId : UINT {
  idSecureDelete = 100, idDelete, idShred, idZip, idBackup, idMove, idProperties,
  idSecureDeleteAll = 200, idDeleteAll, idShredAll,
};

using ui::Confirm;

// How many checked rows a secure deletion hands to the store at once: their records are
// one write to disk, and a Cancel waits for at most these files.
constexpr size_t kSecureDeleteAhead = 128;

// How often a run over files tells the progress window where it is.
constexpr DWORD kReportMs = 50;

// Only the large, old and duplicate file modes add the zip, backup and move entries to the row
// menu. Other modes offer only the deletions and Properties.
bool OffersArchiveActions(uint8_t mode) {
  return mode == mdLargeFiles || mode == mdOldFiles || mode == mdDuplicateFiles;
}

}  // namespace

// Disposal settings for actions run on the window thread: freed space goes straight to the host,
// under the statistics category of the current mode.
DisposalEnv CleanupPages::Disposal() const {
  DisposalEnv env;
  env.category = StatisticsCategory(host_.Mode());
  env.addCleaned = [this](int category, long long files, long long bytes) {
    host_.AddCleaned(category, files, bytes);
  };
  return env;
}

// The file of the selected display row. Callers treat a null result as "no focused row" and do
// nothing.
TFile* CleanupPages::FocusedFile() {
  return results_.VisibleFile(results_.SelectedDisplayRow());
}

// Reads the selection at the time of the call, not the one the action started from. With no
// selection (row -1) it removes nothing.
void CleanupPages::RemoveFocusedRow() {
  const int row = results_.SelectedDisplayRow();
  if (row >= 0) results_.Remove(results_.Visible()[static_cast<size_t>(row)]);
}

// Resets the shared progress window to 0 of 100, shows Cancel and opens it over the owner. Callers
// hook onCancel after starting their job and clear it before closing.
ui::TfrmProgress& CleanupPages::StartProgress(const wchar_t* textKey, bool animation) {
  ui::TfrmProgress& progress = host_.Progress();
  progress.SetFileText(Language().GetMessage(textKey));
  progress.SetMax(100);
  progress.SetPosition(0);
  progress.SetCancelVisible(true);
  progress.SetAnimationVisible(animation);
  progress.ShowProgress(host_.Owner());
  return progress;
}

// Shows one message per note kind: links left alone first, then files shredded by name only. A
// kind with no notes shows nothing. With 13 link notes, the box lists 10 paths and ends with "...
// (3)", because `listed` counts every note while only the first ten are appended.
void CleanupPages::TellDisposeNotes(const std::vector<std::pair<std::wstring, DisposeNote>>& notes) {
  for (const DisposeNote kind : {DisposeNote::LinkLeftAlone, DisposeNote::NameOnly}) {
    std::wstring text = Language().GetMessage(kind == DisposeNote::LinkLeftAlone ? L"sLinksLeftAlone" : L"sShredNameOnly");
    size_t listed = 0, more = 0;
    for (const auto& [path, note] : notes) {
      if (note != kind) continue;
      // A message box holds a few lines: the first ones name the case.
      if (listed++ < 10) text += L"\n" + path;
      else ++more;
    }
    if (more) text += L"\n... (" + std::to_wstring(more) + L")";
    if (listed) ui::FlatShowMessage(host_.Owner(), text);
  }
}

// Decides whether a row leaves the list after its action failed, and adds to `stayed` the failures
// the user should hear of. A cancelled file stays silently. When `linksTold` is set, an access
// refusal also stays silently, since a link has its own message.
bool CleanupPages::RowLeavesAfterFailure(const std::wstring& path, DWORD error, bool linksTold,
                                         std::vector<Leftover>& stayed) {
  // Gone since the scan: nothing is left to act on, so the row goes too.
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
  // A stopped shred is the user's own doing; a link has its own message.
  if (error != ERROR_CANCELLED && !(linksTold && error == ERROR_CANT_ACCESS_FILE))
    stayed.push_back({path, ErrorReason(error)});
  return false;
}

// Lists, in one message under the given header, the files that stayed; shows nothing when none
// did.
void CleanupPages::TellLeftovers(const wchar_t* headerKey, const std::vector<Leftover>& stayed) {
  if (!stayed.empty()) ui::FlatShowMessage(host_.Owner(), LeftoversText(Language().GetMessage(headerKey), stayed));
}

// Disposal settings for a worker. Freed space reaches the host by a post to the window thread, and
// notes collect in the caller's `notes`. Both `job` and `notes` are captured by reference, so they
// must outlive every disposal call made with the returned settings.
DisposalEnv CleanupPages::DisposalOnWorker(const ui::BackgroundJob::Context& job, Notes& notes) const {
  DisposalEnv env = Disposal();
  // The freed space is the window's to count: it is told by posting.
  env.addCleaned = [this, &job](int category, long long files, long long bytes) {
    job.Post([this, category, files, bytes] { host_.AddCleaned(category, files, bytes); });
  };
  env.note = [&notes](const std::wstring& p, DisposeNote n) { notes.emplace_back(p, n); };
  env.work = job.Work();
  return env;
}

// True while the last started job runs. The actions that start a job return early then, so `job_`
// is not replaced during a run.
bool CleanupPages::ActionRunning() const { return ui::BackgroundJob::StillRunning(job_); }

// Deletes, securely deletes or shreds the focused file on a worker after the user confirms its
// path. A No still refreshes the statistics and the group row. The end step, on the window thread,
// closes the progress window, drops the row and reports notes and leftovers. When the file is
// gone, it also offers to remove emptied parent folders.
void CleanupPages::DisposeFocused(const wchar_t* confirmKey, bool secure, bool shred) {
  TFile* file = FocusedFile();
  if (!file || ActionRunning()) return;
  const std::wstring path = RowFullPath(*file);
  if (!Confirm(host_.Owner(), FormatText(Language().GetMessage(confirmKey), {path}))) {
    RefreshStatistics();
    RefreshGroupRow();
    return;
  }
  auto busy = std::make_shared<BusyScope>(host_);
  // A shred of a big file takes seconds: it shows its bytes and can be cancelled.
  ui::TfrmProgress* progress = shred ? &StartProgress(L"sSchredingFiles", true) : nullptr;
  if (progress) progress->SetFileText(file->Name);
  struct Run {
    Notes notes;
    DisposeResult result;
  };
  // The worker writes the outcome and the end step reads it, so both lambdas share it through this
  // pointer.
  auto run = std::make_shared<Run>();
  job_ = ui::BackgroundJob::Start(
      [this, run, path, secure, shred, progress](const ui::BackgroundJob::Context& job) {
        DisposalEnv env = DisposalOnWorker(job, run->notes);
        std::optional<ui::PostedProgress> shown;
        // The progress adapter lives on this lambda's stack, and env.progress points at it, so
        // `env` is valid only until the lambda returns.
        if (progress) env.progress = &shown.emplace(job, *progress);
        run->result = DisposeFile(path, secure, shred, host_.Tables().RecoveryFiles(), env);
      },
      [this, run, path, secure, shred, progress, busy]() mutable {
        if (progress) {
          progress->onCancel = nullptr;
          progress->CloseProgress();
        }
        busy.reset();
        std::vector<Leftover> stayed;
        // `linksTold` is true because link refusals are reported by the notes message shown just
        // after.
        if (run->result.Done() || RowLeavesAfterFailure(path, run->result.error, true, stayed)) RemoveFocusedRow();
        TellDisposeNotes(run->notes);
        TellLeftovers(L"sFilesStayed", stayed);
        // Only a completed deletion can have emptied a parent folder.
        if (run->result.Done()) OfferEmptiedParents({path}, secure, shred);
        RefreshStatistics();
        RefreshGroupRow();
      });
  // Set after Start so that it holds the new job; a Cancel stops the shred's worker.
  if (progress) progress->onCancel = [job = job_] { job->Stop(); };
}

// Wraps the results for the shared checked-row helpers: count, checked flag, quiet removal and a
// key. The key is the row's TFile pointer, so it stays the same when removals shift the row
// indices.
CheckedRows CleanupPages::CheckedRowAccess() {
  return {[this] { return results_.Size(); },
          [this](size_t i) { return results_.RowAt(i).checked; },
          [this](size_t i) { results_.RemoveQuietly(i); },
          [this](size_t i) { return reinterpret_cast<std::uintptr_t>(results_.RowAt(i).file.get()); }};
}

// Snapshots the checked rows, then calls `act` on a worker for each one, in order. `act` returns
// the file's error code (0 for success), or nothing to end the run. `errors` thus holds one code
// for each file reached. `end` gets the snapshot and these codes on the window thread; rows of
// files past a stop have no code.
void CleanupPages::RunOverCheckedFiles(const wchar_t* progressKey, std::shared_ptr<BusyScope> busy,
                                       std::function<std::optional<DWORD>(const ui::BackgroundJob::Context&,
                                                                          const std::vector<CheckedFile>&, size_t)> act,
                                       std::function<void(const std::vector<CheckedFile>&,
                                                          const std::vector<DWORD>&)> end) {
  // The rows checked now are the ones acted on. The files are handled on a worker; the rows
  // are the window thread's, and those that leave go when the run ends.
  auto items = std::make_shared<std::vector<CheckedFile>>(CheckedFilesOf(CheckedRowAccess()));
  auto errors = std::make_shared<std::vector<DWORD>>();
  ui::TfrmProgress& progress = StartProgress(progressKey, true);
  job_ = ui::BackgroundJob::Start(
      [items, errors, act = std::move(act), &progress](const ui::BackgroundJob::Context& job) {
        DWORD reportedAt = 0;
        for (size_t i = 0; i < items->size(); ++i) {
          const CheckedFile& f = (*items)[i];
          // Reports at the first file, then at most every 50 ms. With 400 files, file 123 shows
          // 123 * 100 / 400 = 30 percent, the share done before it.
          if (const DWORD now = ::GetTickCount(); reportedAt == 0 || now - reportedAt >= kReportMs) {
            reportedAt = now;
            const int percent = static_cast<int>(i * 100 / items->size());
            job.Post([&progress, percent, name = f.name] {
              progress.SetMax(100);
              progress.SetPosition(percent);
              progress.SetFileText(name);
            });
          }
          const std::optional<DWORD> error = act(job, *items, i);
          if (!error) break;  // stopped before this file
          errors->push_back(*error);
        }
      },
      [this, items, errors, busy, end = std::move(end), &progress]() mutable {
        progress.onCancel = nullptr;
        progress.CloseProgress();
        busy.reset();
        end(*items, *errors);
      });
  // Cancel sets the job's stop flag, which the `act` callbacks here check before a file, so the
  // file in hand finishes first.
  progress.onCancel = [job = job_] { job->Stop(); };
}

// Disposes of the files of all checked rows on a worker after one confirmation; a No only
// refreshes the statistics.
void CleanupPages::DisposeChecked(const wchar_t* confirmKey, const wchar_t* progressKey, bool secure,
                                  bool shred) {
  if (ActionRunning()) return;
  if (!Confirm(host_.Owner(), Language().GetMessage(confirmKey))) {
    RefreshStatistics();
    return;
  }
  KeepOneCopy();
  auto busy = std::make_shared<BusyScope>(host_);
  // State that spans the calls of `act` in one run. The disposal settings are made lazily on the
  // first call, on the worker, because DisposalOnWorker needs the job's context.
  struct Run {
    Notes notes;
    std::optional<DisposalEnv> env;
    std::optional<ui::PostedProgress> shown;
    std::vector<DWORD> known;  // outcomes of the files a secure deletion handed over ahead
  };
  auto run = std::make_shared<Run>();
  ui::TfrmProgress& progress = host_.Progress();
  RunOverCheckedFiles(
      progressKey, busy,
      [this, run, secure, shred, &progress](const ui::BackgroundJob::Context& job,
                                            const std::vector<CheckedFile>& items, size_t i) -> std::optional<DWORD> {
        if (!run->env) {
          run->env = DisposalOnWorker(job, run->notes);
          // A shred reports the bytes of each file through the same progress window that
          // RunOverCheckedFiles opened.
          if (shred) run->env->progress = &run->shown.emplace(job, progress);
        }
        // A secure deletion stores the records of many files in one change of the table: the
        // files ahead go into the store together, and each takes its outcome on its turn. A
        // Cancel stops only before a file not handed over yet, so every file moved leaves
        // the list.
        if (i < run->known.size()) return run->known[i];
        if (job.Stopped()) return std::nullopt;
        if (secure && !shred) {
          std::vector<std::wstring> ahead;
          for (size_t k = i; k < items.size() && k < i + kSecureDeleteAhead; ++k) ahead.push_back(items[k].path);
          const std::vector<DWORD> done = SecureDeleteFiles(ahead, host_.Tables().RecoveryFiles(), *run->env);
          // Example, assuming each batch returns one outcome per path: with 300 files, the call
          // for file 0 stores outcomes 0 to 127. File 128 finds known.size() is 128 and hands over
          // files 128 to 255. File 256 hands over the last 44. resize(i) keeps each outcome at its
          // file's index.
          run->known.resize(i);
          run->known.insert(run->known.end(), done.begin(), done.end());
          return run->known[i];
        }
        // Plain deletions and shreds go one file at a time; the file's error code, 0 on success,
        // becomes its entry in `errors`.
        return DisposeFile(items[i].path, secure, shred, host_.Tables().RecoveryFiles(), *run->env).error;
      },
      [this, run, secure, shred](const std::vector<CheckedFile>& items, const std::vector<DWORD>& errors) {
        std::vector<Leftover> stayed;
        std::vector<std::wstring> removed;
        // After a stop, `errors` is shorter than `items`. `leaves` follows `errors`, so
        // RemoveActedRows judges only the files that were reached.
        std::vector<bool> leaves(errors.size());
        for (size_t i = 0; i < errors.size(); ++i) {
          // Only files actually disposed of count as removed for OfferEmptiedParents. Rows of
          // files already missing leave the list but are not counted.
          if (!errors[i]) removed.push_back(items[i].path);
          leaves[i] = !errors[i] || RowLeavesAfterFailure(items[i].path, errors[i], true, stayed);
        }
        RemoveActedRows(items, leaves);
        RefreshStatistics();
        RefreshGroupRow();
        TellDisposeNotes(run->notes);
        TellLeftovers(L"sFilesStayed", stayed);
        OfferEmptiedParents(removed, secure, shred);
      });
}

// Copies the key, full path and name of each checked row at the moment of the call. The worker
// acts on this copy, so later changes to the rows do not reach it.
std::vector<CleanupPages::CheckedFile> CleanupPages::CheckedFilesOf(const CheckedRows& rows) const {
  std::vector<CheckedFile> out;
  for (size_t i = 0, n = rows.count(); i < n; ++i)
    if (rows.isChecked(i)) {
      const TFile& f = *results_.RowAt(i).file;
      out.push_back({rows.key(i), RowFullPath(f), f.Name});
    }
  return out;
}

// Removes the rows the run decided should leave, then refreshes the results once. Matching by key,
// not by index, keeps each decision with its file while earlier removals shift the indices.
void CleanupPages::RemoveActedRows(const std::vector<CheckedFile>& items, const std::vector<bool>& leaves) {
  const CheckedRows rows = CheckedRowAccess();
  std::vector<std::uintptr_t> keys;
  std::unordered_map<std::uintptr_t, bool> leaving;
  for (size_t i = 0; i < leaves.size(); ++i) {
    keys.push_back(items[i].key);
    leaving.emplace(items[i].key, leaves[i]);
  }
  // A row leaves when its key maps to true. A key not in the map reads as false, because
  // operator[] inserts false, so such a row stays.
  ForEachCheckedRow(rows, keys, [&](size_t index, int) { return leaving[rows.key(index)]; });
  results_.Refresh();
}

// Used only in the empty-folders mode, after folders were removed. EmptiedParents works out the
// parents to offer from the removed paths, the ticked scan roots and the protected folders, and
// one confirmation names how many there are.
void CleanupPages::OfferEmptiedParents(const std::vector<std::wstring>& removed, bool secure, bool shred) {
  if (host_.Mode() != mdEmptyFolders || removed.empty()) return;
  std::vector<std::wstring> roots;
  for (const ScanTarget& t : Targets())
    if (t.ticked) roots.push_back(t.path);
  const std::vector<std::wstring> parents = EmptiedParents(removed, roots, host_.ProtectedFolders());
  if (parents.empty() ||
      !Confirm(host_.Owner(), FormatText(Language().GetMessage(L"sRemoveEmptyParentsConfirm"),
                                         {std::to_wstring(parents.size())})))
    return;
  long long gone = 0;
  std::vector<Leftover> stayed;
  for (const std::wstring& folder : parents) {
    // Deepest first; a folder that gained an entry meanwhile is not empty and stays.
    if (const door::Outcome o = door::RemoveEmptyFolder(folder)) ++gone;
    else stayed.push_back({folder, DoorReason(o)});
  }
  // Counted as the listed folders were: a secure deletion of an empty folder frees nothing.
  if (gone && (shred || !secure)) host_.AddCleaned(StatisticsCategory(host_.Mode()), gone, 0);
  TellLeftovers(L"sFilesStayed", stayed);
}

// Asks for a zip file to save. A name that does not exist is taken as it is. For an existing file,
// Yes adds to it, No replaces it, and Cancel or any other answer gives nothing.
std::optional<CleanupPages::ArchiveChoice> CleanupPages::AskArchiveName() {
  ui::FileDialogArgs args;
  args.title = Language().GetText(L"ZipOpenDialog", L"Caption");
  args.filter = L"ZIP Files(*.zip)|*.zip";
  args.defaultExt = L"zip";
  args.save = true;
  args.askOverwrite = false;  // the archive routine adds to an existing archive: asked below
  auto picked = ui::Prompts().PickFiles(host_.Owner(), args);
  if (picked.empty()) return std::nullopt;
  const std::wstring& name = picked.front();
  if (::GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) return ArchiveChoice{name};
  const TLanguage& lang = Language();
  switch (ui::FlatMessageBox(host_.Owner(), ui::AppTitle(), FormatText(lang.GetMessage(L"sZipExistsAddOrReplace"), {name}),
                             ui::bsYesNoCancel, ui::iconQuestion)) {
    case ui::mrYes:
      return ArchiveChoice{name};
    case ui::mrNo:
      // Replace: the old archive stays until the new one is complete, then the new one
      // takes its place.
      return ArchiveChoice{name, true};
    default:
      return std::nullopt;
  }
}

// Builds the archive on a worker, using a Temp folder under the program's folder for scratch
// space. On the window thread, `then` learns whether the archive is in place, incomplete or not
// made, with the path the routine settled on.
void CleanupPages::MakeArchive(const ArchiveChoice& archive, const std::vector<std::wstring>& files, bool withList,
                              const wchar_t* progressKey, std::function<void(ArchiveEnd, const std::wstring&)> then) {
  if (ActionRunning()) return;
  auto busy = std::make_shared<BusyScope>(host_);
  ui::TfrmProgress& progress = StartProgress(progressKey, false);
  struct Run {
    std::wstring path;  // the archive's, as the routine settled it
    ArchiveOutcome outcome;
  };
  auto run = std::make_shared<Run>();
  run->path = archive.path;
  job_ = ui::BackgroundJob::Start(
      [run, archive, files, withList, &progress](const ui::BackgroundJob::Context& job) {
        ui::PostedProgress shown(job, progress);
        ArchiveHooks hooks;
        hooks.work = job.Work();
        hooks.progress = &shown;
        DWORD labelAt = 0;
        // Names the current file at most every 50 ms; the first file always shows, because
        // `labelAt` starts at 0. `labelAt` lives on the worker's stack, so the hook is valid only
        // during CreateArchive.
        hooks.onFile = [&job, &progress, &labelAt](const std::wstring& path) {
          const DWORD now = ::GetTickCount();
          if (labelAt != 0 && now - labelAt < kReportMs) return;
          labelAt = now;
          job.Post([&progress, path] { progress.SetFileText(path); });
        };
        hooks.replace = archive.replace;
        try {
          run->outcome = CreateArchive(WithTrailingBackslash(AppFolder() + L"Temp"), run->path, withList, files,
                                       L"", 9, hooks);
        } catch (...) {
          // The archive actions end quietly on any error, as they always have: the user sees
          // no archive and the files stay in the list. Only the trace hears of it.
          TraceCaught(L"archive action", archive.path);
          run->outcome.result = ArchiveResult::NotMade;
        }
        // A Cancel marks the outcome Cancelled, whatever CreateArchive returned.
        if (job.Stopped()) run->outcome.result = ArchiveResult::Cancelled;
      },
      [this, run, busy, then = std::move(then), &progress]() mutable {
        progress.onCancel = nullptr;
        progress.CloseProgress();
        busy.reset();
        // Anything not in place counts as not made. An incomplete archive is reported and marked
        // Incomplete, so callers, which act only on Made, show no success.
        ArchiveEnd end = run->outcome.InPlace() ? ArchiveEnd::Made : ArchiveEnd::NotMade;
        if (run->outcome.result == ArchiveResult::Incomplete) {
          // An archive that lacks some of the files must not read as a good backup of
          // them: the user may delete the originals next.
          std::wstring text = Language().GetMessage(L"sZipFilesMissing");
          for (const ArchiveSkipped& s : run->outcome.skipped) text += L"\n" + s.path;
          ui::FlatShowMessage(host_.Owner(), text);
          end = ArchiveEnd::Incomplete;
        }
        if (then) then(end, run->path);
      });
  progress.onCancel = [job = job_] { job->Stop(); };
}

// Zips the focused file alone, with `withList` off and no follow-up message.
void CleanupPages::mnZipFileClick() {
  TFile* file = FocusedFile();
  if (!file) return;
  auto name = AskArchiveName();
  if (!name) return;
  MakeArchive(*name, {RowFullPath(*file)}, false, L"sCreatingZip", {});
}

// True when at least one row is checked; otherwise tells the user that no files are selected.
bool CleanupPages::CheckedOrSaySo() {
  for (size_t i = 0; i < results_.Size(); ++i)
    if (results_.RowAt(i).checked) return true;
  ui::FlatShowMessage(host_.Owner(), Language().GetMessage(L"sNoSelectedFiles"));
  return false;
}

// The paths come from the rows checked before the save dialog opens. Only an archive that is in
// place brings the success message.
void CleanupPages::mnZipFilesClick() {
  if (!CheckedOrSaySo()) return;
  std::vector<std::wstring> files;
  for (size_t i = 0; i < results_.Size(); ++i)
    if (results_.RowAt(i).checked) files.push_back(RowFullPath(*results_.RowAt(i).file));
  auto name = AskArchiveName();
  if (!name) return;
  MakeArchive(*name, files, false, L"sCreatingBackup", [this](ArchiveEnd end, const std::wstring&) {
    if (end == ArchiveEnd::Made) ui::FlatShowMessage(host_.Owner(), Language().GetMessage(L"BackupOK"));
  });
}

// Backs up the focused file with `withList` on. Once the archive is in place, it appends a local
// backup record holding today's date at midnight and the archive's final path.
void CleanupPages::mnBackupFileClick() {
  TFile* file = FocusedFile();
  if (!file) return;
  auto name = AskArchiveName();
  if (!name) return;
  MakeArchive(*name, {RowFullPath(*file)}, true, L"sCreatingBackup", [this](ArchiveEnd end, const std::wstring& path) {
    if (end != ArchiveEnd::Made) return;
    SYSTEMTIME today;
    ::GetLocalTime(&today);
    today.wHour = today.wMinute = today.wSecond = today.wMilliseconds = 0;
    Record r;
    r.SetDateTime(L"Date", today).Set(L"FileName", path);
    host_.Tables().LocalBackup().Append(r);
    ui::FlatShowMessage(host_.Owner(), Language().GetMessage(L"BackupOK"));
  });
}

// Reads the ticks when it is called, not when the object was handed over, so the paths follow the
// checked rows of that moment.
std::vector<std::wstring> CleanupPages::CheckedFiles::Files() const {
  std::vector<std::wstring> out;
  for (size_t i = 0; i < results.Size(); ++i)
    if (results.RowAt(i).checked) out.push_back(RowFullPath(*results.RowAt(i).file));
  return out;
}

// Hands `checkedFiles_` over through the host instead of building an archive here.
void CleanupPages::mnBackupFilesClick() {
  if (!CheckedOrSaySo()) return;
  host_.HandOverFiles(checkedFiles_);
}

// Moves the focused file on the window thread, with no progress window or Cancel. The row goes
// when the move succeeded or the file was already gone.
void CleanupPages::mnMoveFileClick() {
  TFile* file = FocusedFile();
  if (!file) return;
  const std::optional<std::wstring> folder = organize_.AskFolder();
  if (!folder) return;
  const std::wstring path = RowFullPath(*file);
  std::vector<Leftover> stayed;
  const DisposeResult moved = MoveFileToFolder(path, *folder, MoveMethod::ShellThenPlain);
  if (moved.Done() || RowLeavesAfterFailure(path, moved.error, false, stayed))
    RemoveFocusedRow();
  RefreshStatistics();
  RefreshGroupRow();
  TellLeftovers(L"sFilesNotMoved", stayed);
}

// A cancelled folder choice still refreshes the statistics. A folder that does not exist is
// created after a confirmation. Unlike the single move, the files move on a worker, with Plain
// moves, and the run can be stopped between files.
void CleanupPages::mnMoveFilesClick() {
  const std::optional<std::wstring> chosen = organize_.AskFolder();
  if (!chosen) {
    RefreshStatistics();
    return;
  }
  const std::wstring folder = *chosen;
  if (::GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (!Confirm(host_.Owner(), Language().GetMessage(L"CreateFolderConfirm"))) return;
    CreateFolderPath(folder);
  }
  if (ActionRunning()) return;
  RunOverCheckedFiles(
      L"sOrganizingFile", std::make_shared<BusyScope>(host_),
      [folder](const ui::BackgroundJob::Context& job, const std::vector<CheckedFile>& items,
               size_t i) -> std::optional<DWORD> {
        if (job.Stopped()) return std::nullopt;
        return MoveFileToFolder(items[i].path, folder, MoveMethod::Plain).error;
      },
      [this](const std::vector<CheckedFile>& items, const std::vector<DWORD>& errors) {
        std::vector<Leftover> stayed;
        std::vector<bool> leaves(errors.size());
        // Rows of moved files and of files gone since the scan leave. `linksTold` is false here,
        // so an access refusal is listed with the others.
        for (size_t i = 0; i < errors.size(); ++i)
          leaves[i] = !errors[i] || RowLeavesAfterFailure(items[i].path, errors[i], false, stayed);
        RemoveActedRows(items, leaves);
        RefreshStatistics();
        RefreshGroupRow();
        TellLeftovers(L"sFilesNotMoved", stayed);
      });
}

void CleanupPages::mnPropertiesFileClick() {
  if (TFile* file = FocusedFile()) ShowFileProperties(RowFullPath(*file), host_.Owner());
}

// Opens the focused file with the shell's "open" verb after the user confirms its path.
void CleanupPages::lvScanResultsDblClick() {
  TFile* file = FocusedFile();
  if (!file) return;
  const std::wstring path = RowFullPath(*file);
  if (Confirm(host_.Owner(), FormatText(Language().GetMessage(L"LaunchFileConfirm"), {path})))
    ::ShellExecuteW(host_.Owner(), L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// Offers the three deletions for all checked rows; the chosen id goes to RunMenuCommand.
void CleanupPages::btnScanResultsCleanAllClick() {
  if (!CheckedOrSaySo()) return;
  RunMenuCommand(ui::PopupMenu(host_.Owner(), {{idSecureDeleteAll, L"mnSecureDeleteFiles"},
                                               {idDeleteAll, L"mnDeleteFiles"},
                                               {idShredAll, L"mnSchredFiles"}}));
}

// Builds the row menu at the given screen point: the deletions, then the archive and move entries
// in modes that offer them, then Properties. Empty entries separate the groups.
void CleanupPages::ShowRowMenu(POINT screen) {
  if (!FocusedFile()) return;
  std::vector<ui::MenuItem> items = {
      {idSecureDelete, L"mnSecureDeleteFile"}, {idDelete, L"mnDeleteFile"}, {idShred, L"mnSchredFile"}};
  if (OffersArchiveActions(host_.Mode()))
    items.insert(items.end(), {{}, {idZip, L"mnZipFile"}, {idBackup, L"mnBackupFile"}, {}, {idMove, L"mnMoveFile"}});
  items.insert(items.end(), {{}, {idProperties, L"sProperties"}});
  RunMenuCommand(ui::PopupMenu(host_.Owner(), items, screen));
}

void CleanupPages::RunMenuCommand(unsigned id) {
  switch (id) {
    case idSecureDelete: mnSecureDeleteFileClick(); break;
    case idDelete: mnDeleteFileClick(); break;
    case idShred: mnSchredFileClick(); break;
    case idZip: mnZipFileClick(); break;
    case idBackup: mnBackupFileClick(); break;
    case idMove: mnMoveFileClick(); break;
    case idProperties: mnPropertiesFileClick(); break;
    case idSecureDeleteAll: mnSecureDeleteFilesClick(); break;
    case idDeleteAll: mnDeleteFilesClick(); break;
    case idShredAll: mnSchredFilesClick(); break;
    default: break;
  }
}

// The single-row deletions differ only in their confirmation text and flags; a shred passes secure
// false with shred true.
void CleanupPages::mnSecureDeleteFileClick() { DisposeFocused(L"SecureDeleteFileConfirm", true, false); }
void CleanupPages::mnDeleteFileClick() { DisposeFocused(L"DeleteFileConfirm", false, false); }
void CleanupPages::mnSchredFileClick() { DisposeFocused(L"ShredFileConfirm", false, true); }
// Secure and plain deletion of the checked rows share the same progress text.
void CleanupPages::mnSecureDeleteFilesClick() {
  DisposeChecked(L"SecureDeleteFilesConfirm", L"sDeletingFiles", true, false);
}
void CleanupPages::mnDeleteFilesClick() {
  DisposeChecked(L"DeleteFilesConfirm", L"sDeletingFiles", false, false);
}
void CleanupPages::mnSchredFilesClick() {
  DisposeChecked(L"ShredFilesConfirm", L"sSchredingFiles", false, true);
}

// Shows or hides all the archive action controls together.
void CleanupPages::ShowArchiveActions(bool show) {
  for (HWND action : archiveActions_) ui::Show(action, show);
}

}  // namespace vtl
