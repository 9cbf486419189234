#pragma once
// The main program's settings file "vt.ini": every key with its default. Reads never fail
// (a missing or unreadable file gives the defaults); writers report whether the value was
// stored. Each call opens and closes the file.
#include <optional>
#include <string>
#include <string_view>

#include "frame/inifile.h"

namespace vtl {

// The scheduled shutdown, read and written as one group.
struct ShutdownSettings {
  bool Enabled = false;
  int Type = 0;  // 0 once, 1 daily, 2 weekly, 3 monthly
  int Hour = 12;
  int Min = 0;
  int Every = 1;
  bool Ask = true;
  int WeekDay = 1;
  int MonthDay = 1;
  std::wstring RunAsUsername;
  std::wstring RunAsPassword;  // clear text here; only its protected form reaches the file
  int Day = 1;
  int Month = 1;
  int Year = 2004;

  bool operator==(const ShutdownSettings&) const = default;
};

// What became of the stored run-as password when it was read.
enum class SecretState {
  Empty,        // nothing stored
  Protected,    // stored protected and read back
  ClearText,    // stored in clear by an older version; protected at the next write
  Unreadable,   // protected for another user or machine, or damaged: read as empty
};

// True when the bytes read as an INI file (UTF-16 with its mark, UTF-8 or the code page):
// text without control characters whose every line is blank, a comment, a "[section]" or a
// "key=value". An empty file is one.
bool LooksLikeIniText(std::string_view bytes);

// A settings file the program cannot read would be overwritten key by key at the next
// write, and what it held would be lost. When the file exists and is no INI text, it is
// renamed aside to "<name>.unreadable" (or "<name>.unreadable2", ...) and that new path is
// returned; nothing when the file is missing, readable, or could not be renamed.
std::optional<std::wstring> SetAsideUnreadableIni(const std::wstring& path);

class Settings {
public:
  explicit Settings(std::wstring iniPath) : ini_(std::move(iniPath)) {}
  // "vt.ini" in the application folder.
  static std::wstring DefaultPath();

  const IniFile& File() const { return ini_; }

  // General/Lang: the language file's name without extension.
  std::wstring Lang() const;

  // Report/TotalFiles1..6 and TotalSpace1..6, category 1..6 (any other category reads 0
  // and is not written). Stored as 64-bit decimals; older files hold the low 32 bits as a
  // signed number, and a negative value there is a total past 2 GB that wrapped, so it is
  // read back as its unsigned 32-bit value.
  long long TotalFiles(int category) const;
  long long TotalSpace(int category) const;
  bool WriteTotalFiles(int category, long long value) const;
  bool WriteTotalSpace(int category, long long value) const;

  // Section ShutdownManager. `state` (optional) tells what was found for RunAsPassword.
  ShutdownSettings ReadShutdown(SecretState* state = nullptr) const;
  // Writes every key; the password goes to the file protected for the current user (an
  // empty one as empty). When protection fails the stored password is left as it was and
  // false is returned; the other keys are written all the same.
  bool WriteShutdown(const ShutdownSettings& s) const;

  // Section History: how long the change journal keeps its records (KeepDays, default 30,
  // 1 to 3650) and how much saved data it keeps at most (MaxSizeMB, default 64, 1 to
  // 4096). A value out of range or not a number reads as the nearest allowed or default.
  int HistoryKeepDays() const;
  long long HistoryMaxBytes() const;
  bool WriteHistoryRetention(int keepDays, int maxSizeMB) const;

private:
  long long ReadTotal(const wchar_t* prefix, int category) const;
  bool WriteTotal(const wchar_t* prefix, int category, long long value) const;

  IniFile ini_;
};

}  // namespace vtl
