#include "scheduler/runners.h"

#include <shellapi.h>

#include "cleanup/disposal.h"
#include "cleanup/foldercleaner.h"
#include "cleanup/scan.h"
#include "cleanup/scanrules.h"
#include "cleanup/walker.h"
#include "frame/fsutil.h"
#include "frame/junkpatterns.h"
#include "frame/navigation.h"
#include "frame/strings.h"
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

}  // namespace

RunReport RunFolderCleaner(const std::wstring& parameters, const RunEnv& env) {
  RunReport report;
  report.function = sfFolders;
  ShowWait(env, true);
  // The please-wait window's Cancel only closes it here: the folders are emptied anyway.
  const WorkControl work{env.work.pump, nullptr};
  for (const auto& folder : ParamPaths(parameters)) {
    const std::wstring dir = WithTrailingBackslash(folder);
    // The files before, so that the log can name each one that went. The emptying itself
    // decides what it may touch (a full path of an existing folder only).
    std::vector<std::wstring> before;
    if (!PathRoot(dir).empty() && dir.find_first_of(L"*?") == std::wstring::npos) {
      TTreeSearchEngine walker;
      walker.OnFile = [&](const std::wstring& in, const WIN32_FIND_DATAW& fd) {
        before.push_back(in + fd.cFileName);
      };
      walker.Walk(dir, true, work);
    }
    if (env.detail) env.detail(dir);
    const FolderCleanResult r = EmptyListedFolder(dir, work);
    report.files += r.files;
    report.bytes += r.bytes;
    for (auto& path : before)
      if (::GetFileAttributesW(ExtendedPath(path).c_str()) == INVALID_FILE_ATTRIBUTES)
        report.removed.push_back(std::move(path));
    if (r.filesLeft)
      report.notes.push_back(dir + L": " + ToWString(static_cast<long long>(r.filesLeft)) +
                             L" files could not be deleted");
  }
  return report;
}

RunReport RunAppLauncher(const std::wstring& parameters, const RunEnv& env) {
  RunReport report;
  report.function = sfLaunch;
  ShowWait(env, true);
  for (const auto& path : ParamPaths(parameters)) {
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
  for (const auto& folder : ParamPaths(parameters)) {
    // Only a full path: a relative text would be searched below the current folder.
    const std::wstring dir = WithTrailingBackslash(folder);
    if (PathRoot(dir).empty()) continue;
    walker.Walk(dir, true, work);
  }
  for (const auto& f : hits) {
    // Read-only junk is left as it is: such a file was protected on purpose.
    const std::wstring path = f.Path + f.Name;
    if (::DeleteFileW(ExtendedPath(path).c_str())) {
      ++report.files;
      report.bytes += f.Size;
      report.removed.push_back(path);
    }
    env.work.Pump();
  }
  return report;
}

RunReport RunSchedFunction(int index, const std::wstring& parameters, const RunEnv& env) {
  try {
    switch (index) {
      case sfFolders: return RunFolderCleaner(parameters, env);
      case sfLaunch: return RunAppLauncher(parameters, env);
      case sfJunk: return RunJunkFiles(parameters, env);
      default: {
        RunReport r;
        r.function = index;
        r.notes.push_back(L"nothing was done: this function cannot run unattended yet");
        return r;
      }
    }
  } catch (...) {
    RunReport r;
    r.function = index;
    r.notes.push_back(L"the run ended early after an error");
    return r;
  }
}

}  // namespace vtl
