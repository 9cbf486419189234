#pragma once
// Putting the files of a backup archive back where they came from. The archive is opened
// once; its list member is read into memory (never written anywhere); every listed path is
// checked before anything is written, and a path that is not a plain full path on a local
// drive is skipped and reported. A file is written under a temporary name beside its
// target and put in place only when its CRC matched, so a wrong password or a damaged
// member never replaces a file.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/work.h"

namespace vtl {

enum class OverwriteAnswer { Yes, YesToAll, No, NoToAll, Cancel };

enum class RestoreSkip {
  UnsafePath,     // relative, "." or ".." parts, device, UNC or otherwise unusable
  MissingMember,  // the archive holds no member for the path
  Unwritable,     // the target or its folder could not be written
  Damaged,        // the member does not read back
};

struct RestoreSkipped {
  std::wstring path;
  RestoreSkip reason;
};

struct RestoreHooks {
  WorkControl work;
  ProgressSink* progress = nullptr;
  std::function<void(const std::wstring&)> onFile;
  // Asked for an existing target; the answer's "to all" part is remembered for this run.
  std::function<OverwriteAnswer(const std::wstring&)> askOverwrite;
  // Asked once, when the first encrypted member is met; nothing = the user declined.
  std::function<std::optional<std::wstring>()> askPassword;
};

struct RestoreOutcome {
  size_t restored = 0;
  size_t kept = 0;               // existing files the user chose to keep
  std::vector<RestoreSkipped> skipped;
  bool cancelled = false;        // Cancel in the progress window or in the question
  bool wrongPassword = false;
  bool noList = false;           // missing, damaged or no list member
  std::wstring failure;          // the unexpected error that ended the run early, if one did
};

// The member name of a listed path, or nothing when the path must not be restored.
std::optional<std::wstring> RestoreMemberFor(const std::wstring& listedPath);

// How a run ended; the outcome tells why one stopped early.
enum class BackupRestoreResult {
  Finished,  // went to its end without Cancel or a wrong password; skipped paths are in the outcome
  Stopped,   // cancelled, a wrong password, no list, or an unexpected error
};

BackupRestoreResult RestoreBackup(const std::wstring& archivePath, const std::wstring& password,
                                  const RestoreHooks& hooks, RestoreOutcome& outcome);

}  // namespace vtl
