#include "scheduler/runners.h"

#include <shellapi.h>

#include "cleanup/disposal.h"
#include "cleanup/foldercleaner.h"
#include "cleanup/scan.h"
#include "cleanup/scanrules.h"
#include "cleanup/walker.h"
#include "frame/door.h"
#include "frame/fsutil.h"
#include "frame/junkpatterns.h"
#include "frame/navigation.h"
#include "frame/regfile.h"
#include "frame/regutil.h"
#include "frame/strings.h"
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
  // Nothing is deleted unless all of it went into a backup first, as in the main program.
  const std::wstring backup = RegistryBackupPath(env.registryBackupFolder);
  std::vector<bool> gone;
  if (RemoveRegFindings(findings, backup, gone, {env.work.pump, nullptr}) == RegRemoveResult::BackupFailed) {
    report.notes.push_back(L"the backup " + backup + L" could not be written: nothing was removed");
    return report;
  }
  for (size_t i = 0; i < findings.size(); ++i) {
    if (!gone[i]) continue;
    ++report.values;
    report.removed.push_back(findings[i].Text() + L" : " + findings[i].valueName + L" = " + findings[i].data);
  }
  report.notes.push_back(L"backup: " + backup);
  return report;
}

RunReport RunInternetPrivacy(const std::wstring& parameters, const RunEnv& env) {
  RunReport report;
  report.function = sfPrivacy;
  const auto flags = SplitParams(parameters);
  const WorkControl work{env.work.pump, nullptr};
  const PrivacyFolders folders = PrivacyFolders::OfCurrentUser();
  auto step = [&](size_t flag, const wchar_t* what, const std::function<void()>& clean) {
    if (!ParamFlag(flags, flag)) return;
    ShowWait(env, true);
    clean();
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
  step(pfTypedUrls, L"typed addresses", [] { CleanTypedUrls(); });
  step(pfHistory, L"browsing history", [&] {
    if (FAILED(CleanHistory(folders.history))) report.notes.push_back(L"the history store could not be cleared");
  });
  step(pfRecentDocs, L"recent documents", [&] { CleanRecentDocuments(folders.recent); });
  const wchar_t* const applets = L"Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\";
  step(pfWordPad, L"WordPad recent files",
       [&] { DeleteAllValues(HKEY_CURRENT_USER, applets + std::wstring(L"Wordpad\\Recent File List")); });
  step(pfPaint, L"Paint recent files",
       [&] { DeleteAllValues(HKEY_CURRENT_USER, applets + std::wstring(L"Paint\\Recent File List")); });
  step(pfDirect3D, L"Direct3D most recent application",
       [] { DeleteAllValues(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Direct3D\\MostRecentApplication"); });
  step(pfDirectDraw, L"DirectDraw most recent application",
       [] { DeleteAllValues(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\DirectDraw\\MostRecentApplication"); });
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
    RunReport r;
    r.function = index;
    r.notes.push_back(L"the run ended early after an error");
    return r;
  }
}

}  // namespace vtl
