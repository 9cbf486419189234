#pragma once
// The five scheduled functions, run unattended: nothing is asked, nothing goes to the
// recycle store, and what was removed is reported for the run log.
#include <windows.h>

#include <functional>
#include <string>

#include "frame/work.h"
#include "scheduler/runlog.h"

namespace vtl {

// What a run needs from the program that hosts it.
struct RunEnv {
  std::wstring appFolder;  // with trailing backslash: where the backups folder lives
  WorkControl work;        // pump between items; stop: the please-wait window's Cancel
  // Shows the please-wait window (the host decides whether it is visible), with or without
  // its Cancel button. May be empty.
  std::function<void(bool cancelVisible)> showWait;
  // The please-wait window's detail line. May be empty.
  std::function<void(const std::wstring&)> detail;
  HWND owner = nullptr;    // owner of the windows of started programs
  // The registry cleaner walks each chosen hive whole; a test names a key below each hive
  // to keep the walk inside its own fixture.
  std::wstring registryKey;
  std::wstring registryBackupFolder;  // empty: the program's own backup folder
  // Where the record of the run's registry backups is kept: the data database in this
  // folder, opened for the run only. Empty: appFolder + "Data".
  std::wstring dataFolder;
};

// Runs function index (0-4) on its parameters text. Never throws: a run that fails ends
// with the note EndedEarlyNote gives.
RunReport RunSchedFunction(int index, const std::wstring& parameters, const RunEnv& env);
// The run log's note for a run that ended after an error; `what` names the error.
std::wstring EndedEarlyNote(const std::wstring& what);

// The single functions, for the tests.
RunReport RunRegistryCleaner(const std::wstring& parameters, const RunEnv& env);
RunReport RunInternetPrivacy(const std::wstring& parameters, const RunEnv& env);
RunReport RunFolderCleaner(const std::wstring& parameters, const RunEnv& env);
RunReport RunAppLauncher(const std::wstring& parameters, const RunEnv& env);
RunReport RunJunkFiles(const std::wstring& parameters, const RunEnv& env);

}  // namespace vtl
