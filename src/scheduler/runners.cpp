#include "scheduler/runners.h"

#include <shellapi.h>

#include <optional>

#include "cleanup/disposal.h"
#include "cleanup/foldercleaner.h"
#include "cleanup/scan.h"
#include "cleanup/scanrules.h"
#include "cleanup/walker.h"
#include "frame/appfolder.h"
#include "frame/door.h"
#include "frame/door_registry.h"
#include "frame/fsutil.h"
#include "frame/junkpatterns.h"
#include "cleanup/modes.h"
#include "frame/regfile.h"
#include "frame/regutil.h"
#include "frame/strings.h"
#include "frame/tables.h"
#include "frame/trace.h"
#include "privacy/privacy.h"
#include "privacy/regclean.h"
#include "scheduler/params.h"
#include "scheduler/schedfunc.h"

namespace vtl {

namespace {

void ShowWait(const RunEnv& env, bool cancelVisible) {
  if (env.showWait) env.showWait(cancelVisible);
}

// The settings of the main program's junk scan, with the built-in patterns in place of
// the pattern table: the scheduler classifies exactly as the junk scan does.
ScanSettings JunkScanSettings(const std::wstring& appFolder) {
  ScanSettings s;
  s.mode = mdJunkFiles;
  for (const auto& p : DefaultJunkPatterns()) s.junkPatterns.emplace_back(p.Extension);
  s.protectedFolders = ProtectedFolders(appFolder);
  return s;
}

// The record of a run's registry backups. The scheduler keeps no tables open: the main
// program's data database is opened for the run only (it may be open in the main program
// at the same time; a write waits for the other's to end) and only when the run removes
// something from the registry.
class RunBook {
public:
  explicit RunBook(const RunEnv& env) : env_(env) {}
  door::RegOptions Options(door::RegSource source) {
    if (!book_) {
      std::wstring folder = env_.dataFolder;
      if (folder.empty()) folder = (env_.appFolder.empty() ? AppFolder() : WithTrailingBackslash(env_.appFolder)) + L"Data";
      store_.Open({folder, L""});
      book_.emplace(store_.RegistryBackups());
    }
    return door::RegOptions{source, &*book_, env_.registryBackupFolder, {env_.work.pump, nullptr}};
  }

private:
  const RunEnv& env_;
  TableStore store_;
  std::optional<door::RegBackupBook> book_;
};

std::wstring BackupFolderOf(const RunEnv& env) {
  return env.registryBackupFolder.empty() ? RegistryBackupFolder() : env.registryBackupFolder;
}

// The run log's lines for a registry removal: what stayed and why, and where the backup is.
// False when nothing was removed because the backup could not be saved.
bool NoteRegistry(RunReport& report, const std::wstring& what, const door::RegResult& r, const RunEnv& env) {
  if (r.overall.refusal == door::Refusal::NotSaved) {
    report.notes.push_back(what + L": the backup in " + BackupFolderOf(env) +
                           L" could not be written or recorded: nothing was removed");
    return false;
  }
  if (!r.overall && r.items.empty()) report.notes.push_back(what + L": not cleaned (" + door::Describe(r.overall) + L")");
  for (size_t i = 0; i < r.items.size() && i < r.outcomes.size(); ++i) {
    if (door::RegResult::Gone(r.outcomes[i])) continue;
    report.notes.push_back(r.items[i].Text() + L": not removed (" + door::Describe(r.outcomes[i]) + L")");
  }
  if (!r.backupFile.empty()) report.notes.push_back(what + L" backup: " + r.backupFile);
  return true;
}

// A list whose last entry was cut short acts on the whole entries only and says so.
void NoteCutEntry(const PathList& list, RunReport& report) {
  if (!list.cut.empty())
    report.notes.push_back(L"\"" + list.cut + L"\": left alone, the settings line ends without its closing \"|\" "
                           L"(the file was cut short or damaged)");
}

}  // namespace

RunReport RunRegistryCleaner(const std::wstring& parameters, const RunEnv& env) {
  RunReport report;
  report.function = sfRegistry;
  const auto flags = SplitParams(parameters);
  RegScanOptions options;
  options.roots.clear();
  if (ParamFlag(flags, rfCurrentUser)) options.roots.push_back({HKEY_CURRENT_USER, env.registryKey});
  if (ParamFlag(flags, rfUsers)) options.roots.push_back({HKEY_USERS, env.registryKey});
  if (ParamFlag(flags, rfLocalMachine)) options.roots.push_back({HKEY_LOCAL_MACHINE, env.registryKey});
  if (options.roots.empty()) return report;
  // Cancel stops the walk; what was found until then is still removed.
  ShowWait(env, true);
  std::vector<RegFinding> findings;
  ScanRegistry(options, env.work, [&](RegFinding&& f) { findings.push_back(std::move(f)); });
  if (findings.empty()) return report;
  // Nothing is deleted unless all of it went into a recorded backup first, as in the main
  // program; what the door refused stays, and the log says why.
  RunBook book(env);
  std::vector<door::Outcome> outcomes;
  std::wstring backup;
  if (RemoveRegFindings(findings, book.Options(door::RegSource::ScheduledRegistryCleaner), outcomes, &backup) ==
      RegRemoveResult::BackupFailed) {
    report.notes.push_back(L"the backup in " + BackupFolderOf(env) +
                           L" could not be written or recorded: nothing was removed");
    return report;
  }
  for (size_t i = 0; i < findings.size() && i < outcomes.size(); ++i) {
    const RegFinding& f = findings[i];
    if (!door::RegResult::Gone(outcomes[i])) {
      report.notes.push_back(f.Text() + L" : " + f.valueName + L": not removed (" + door::Describe(outcomes[i]) + L")");
      continue;
    }
    ++report.values;
    report.removed.push_back(f.Text() + L" : " + f.valueName + L" = " + f.data);
  }
  if (!backup.empty()) report.notes.push_back(L"backup: " + backup);
  return report;
}

RunReport RunInternetPrivacy(const std::wstring& parameters, const RunEnv& env) {
  RunReport report;
  report.function = sfPrivacy;
  const auto flags = SplitParams(parameters);
  const WorkControl work{env.work.pump, nullptr};
  const PrivacyFolders folders = PrivacyFolders::OfCurrentUser();
  RunBook book(env);
  auto step = [&](size_t flag, const wchar_t* what, const std::function<void()>& clean) {
    if (!ParamFlag(flags, flag)) return;
    ShowWait(env, true);
    clean();
    report.removed.push_back(what);
  };
  // A registry list is named as removed only when its values were saved and removed.
  auto registry = [&](size_t flag, const wchar_t* what, const std::function<door::RegResult(const door::RegOptions&)>& clean) {
    if (!ParamFlag(flags, flag)) return;
    ShowWait(env, true);
    if (NoteRegistry(report, what, clean(book.Options(door::RegSource::ScheduledPrivacyCleaner)), env))
      report.removed.push_back(what);
  };
  step(pfCache, L"browser cache", [&] {
    const CacheCleanResult r = CleanInternetCache(folders.cache, work);
    report.files += r.files;
    report.bytes += r.bytes;
  });
  step(pfCookies, L"cookies", [&] {
    // An unknown folder must not become the current one.
    if (!folders.cookies.empty()) {
      const door::EmptyResult r = door::EmptyFolder(folders.cookies, {}, work);
      if (!r.outcome) report.notes.push_back(folders.cookies + L": not emptied, " + door::Describe(r.outcome));
    }
  });
  registry(pfTypedUrls, L"typed addresses", [](const door::RegOptions& o) { return CleanTypedUrls(o); });
  step(pfHistory, L"browsing history", [&] {
    if (CleanHistory(folders.history).store != HistoryStore::Cleared)
      report.notes.push_back(L"the history store could not be cleared");
  });
  registry(pfRecentDocs, L"recent documents",
           [&](const door::RegOptions& o) { return CleanRecentDocuments(folders.recent, o).values; });
  const std::wstring applets = L"Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\";
  registry(pfWordPad, L"WordPad recent files", [&](const door::RegOptions& o) {
    return DeleteAllValues(HKEY_CURRENT_USER, applets + L"Wordpad\\Recent File List", o);
  });
  registry(pfPaint, L"Paint recent files", [&](const door::RegOptions& o) {
    return DeleteAllValues(HKEY_CURRENT_USER, applets + L"Paint\\Recent File List", o);
  });
  registry(pfDirect3D, L"Direct3D most recent application", [](const door::RegOptions& o) {
    return DeleteAllValues(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Direct3D\\MostRecentApplication", o);
  });
  registry(pfDirectDraw, L"DirectDraw most recent application", [](const door::RegOptions& o) {
    return DeleteAllValues(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\DirectDraw\\MostRecentApplication", o);
  });
  return report;
}

RunReport RunFolderCleaner(const std::wstring& parameters, const RunEnv& env) {
  RunReport report;
  report.function = sfFolders;
  ShowWait(env, true);
  // The please-wait window's Cancel only closes it here: the folders are emptied anyway.
  const WorkControl work{env.work.pump, nullptr};
  const PathList list = ParamPathList(parameters);
  NoteCutEntry(list, report);
  for (const auto& folder : list.paths) {
    if (env.detail) env.detail(folder);
    // Each listed text exactly as it stands: the door refuses what is not a full folder
    // path ("C:" is the current folder of drive C:, not the drive), a drive root, a
    // protected folder or a link, and says why.
    const FolderCleanResult r =
        EmptyListedFolder(folder, work, [&](const std::wstring& path) { report.removed.push_back(path); });
    if (!r.outcome) {
      report.notes.push_back(folder + L": not emptied, " + door::Describe(r.outcome));
      continue;
    }
    report.files += r.files;
    report.bytes += r.bytes;
    if (r.filesLeft)
      report.notes.push_back(folder + L": " + ToWString(static_cast<long long>(r.filesLeft)) +
                             L" files could not be deleted");
  }
  return report;
}

RunReport RunAppLauncher(const std::wstring& parameters, const RunEnv& env) {
  RunReport report;
  report.function = sfLaunch;
  ShowWait(env, true);
  const PathList list = ParamPathList(parameters);
  NoteCutEntry(list, report);
  for (const auto& path : list.paths) {
    const auto r = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(env.owner, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (r > 32)
      report.started.push_back(path);
    else
      report.notes.push_back(path + L": could not be opened");
    env.work.Pump();
  }
  return report;
}

RunReport RunJunkFiles(const std::wstring& parameters, const RunEnv& env) {
  RunReport report;
  report.function = sfJunk;
  // A junk run cannot be stopped: its Cancel button stays hidden.
  ShowWait(env, false);
  const WorkControl work{env.work.pump, nullptr};
  FileScanner scanner(JunkScanSettings(env.appFolder));
  std::vector<TFile> hits;
  TTreeSearchEngine walker;
  walker.OnFile = [&](const std::wstring& folder, const WIN32_FIND_DATAW& fd) {
    if (env.detail) env.detail(folder);
    if (auto f = scanner.Examine(folder, fd)) hits.push_back(std::move(*f));
  };
  const PathList list = ParamPathList(parameters);
  NoteCutEntry(list, report);
  for (const auto& folder : list.paths) {
    // Only a full path: a relative or drive-relative text ("C:", "C:x") would be searched
    // below the current folder. The program writes a drive as "C:\".
    std::wstring dir;
    if (const door::Outcome o = door::FullPath(folder, dir); !o) {
      report.notes.push_back(folder + L": not searched, " + door::Describe(o));
      continue;
    }
    dir = WithTrailingBackslash(dir);
    // Under Wine a drive can be the host's own root: an unattended run never walks it, as
    // the main program never ticks it on its own (a folder inside it is still walked).
    if (IsHostRootDrivePath(folder) || IsHostRootDrivePath(dir)) {
      report.notes.push_back(dir + L": the drive is the host system's own root; left out");
      continue;
    }
    walker.Walk(dir, true, work);
  }
  for (const auto& f : hits) {
    // Read-only junk is left as it is: such a file was protected on purpose.
    const std::wstring path = f.Path + f.Name;
    const door::Outcome o = door::RemoveFile(path);
    if (o) {
      ++report.files;
      report.bytes += f.Size;
      report.removed.push_back(path);
    } else if (o.refusal != door::Refusal::SystemError && o.refusal != door::Refusal::Missing) {
      // A file in use or read-only is expected now and then; anything else is worth a line.
      report.notes.push_back(path + L": left, " + door::Describe(o));
    }
    env.work.Pump();
  }
  return report;
}

std::wstring EndedEarlyNote(const std::wstring& what) {
  return what.empty() ? L"the run ended early after an error" : L"the run ended early after an error: " + what;
}

RunReport RunSchedFunction(int index, const std::wstring& parameters, const RunEnv& env) {
  try {
    switch (index) {
      case sfRegistry: return RunRegistryCleaner(parameters, env);
      case sfPrivacy: return RunInternetPrivacy(parameters, env);
      case sfFolders: return RunFolderCleaner(parameters, env);
      case sfLaunch: return RunAppLauncher(parameters, env);
      case sfJunk: return RunJunkFiles(parameters, env);
      default:
        return RunReport{};
    }
  } catch (...) {
    // What the run had done is not known any more; the log says it did not finish.
    const std::wstring what = TraceCaught(L"scheduled run");
    RunReport r;
    r.function = index;
    r.notes.push_back(EndedEarlyNote(what));
    return r;
  }
}

}  // namespace vtl
