#pragma once
// Registry backups in the registry editor's own file format (UTF-16 LE with BOM,
// "Windows Registry Editor Version 5.00"), so a user can also restore one with regedit or
// `reg import`. Anything that removes registry data saves it here first.
//
//   RegBackup backup;
//   backup.AddValue(HKEY_CURRENT_USER, L"Software\\X", L"Path");
//   backup.AddKey(HKEY_LOCAL_MACHINE, L"Software\\Classes\\CLSID\\{...}");
//   if (!backup.WriteTo(RegistryBackupPath())) { /* remove nothing */ }
//   ...
//   ImportRegFile(path);  // puts everything back
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace vtl {

inline constexpr wchar_t kRegFileHeader[] = L"Windows Registry Editor Version 5.00";

// "HKEY_CURRENT_USER" and so on; empty for a handle that is not a predefined root.
std::wstring RegRootName(HKEY root);
// The predefined root of that name (full names only); null when unknown.
HKEY RegRootFromName(std::wstring_view name);

// Reads a value whole, however long its data; false when it does not exist or cannot be
// read. An empty name is the key's default value.
bool ReadRegValue(HKEY key, const std::wstring& name, DWORD& type, std::vector<BYTE>& data);

// The names of a key's sub-keys (or of its values), in listing order. False when the
// listing broke off before its end. `longest`: the longest name when the caller knows it
// already (0: the key is asked).
bool ListRegNames(HKEY key, bool subKeys, std::vector<std::wstring>& names, DWORD longest = 0);
// A key path below a root without its leading backslashes: "\Software" names "Software".
std::wstring RegSubPath(const std::wstring& keyPath);

struct RegFileValue {
  std::wstring name;  // empty: the key's default value
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};
struct RegFileKey {
  std::wstring path;  // with its root name: "HKEY_CURRENT_USER\Software\X"
  std::vector<RegFileValue> values;
};

// Collects values and whole keys as they are now, then writes them as one file.
class RegBackup {
public:
  // Key paths may begin with a backslash (taken from the root). Both return false, and
  // add nothing, when the value or key does not exist, cannot be read, or has a name that
  // the file format cannot carry (a line break in it): the caller must then not remove it.
  // `view` (KEY_WOW64_64KEY or KEY_WOW64_32KEY, or 0) is the registry view the key is
  // read in; the path written to the file is the one given.
  bool AddValue(HKEY root, const std::wstring& keyPath, const std::wstring& valueName, REGSAM view = 0);
  // The key with all its values and all its sub-keys below it.
  bool AddKey(HKEY root, const std::wstring& keyPath, REGSAM view = 0);

  bool Empty() const { return keys_.empty(); }
  const std::vector<RegFileKey>& Keys() const { return keys_; }

  // The whole file as text (without the byte-order mark).
  std::wstring Text() const;
  // Writes the file completely, or not at all: a temporary file beside it is renamed
  // over the target only after every byte is on disk. Makes the missing parent folders.
  bool WriteTo(const std::wstring& path) const;

private:
  RegFileKey& Section(const std::wstring& fullPath);
  bool AddKeyTree(HKEY root, const std::wstring& rootName, const std::wstring& keyPath, REGSAM view, int depth);

  std::vector<RegFileKey> keys_;
};

enum class RegImportResult {
  Ok,
  CannotRead,    // the file cannot be opened or read
  NotRegFile,    // no UTF-16 byte-order mark or no "Windows Registry Editor Version 5.00"
  Damaged,       // a line that is not a key, a value or a continuation we understand
  WriteFailed,   // the file was sound but a key or value could not be written
};

// Parses the whole text first (a damaged file changes nothing), then creates the keys and
// writes the values. `line` receives the 1-based line of the first fault when Damaged.
RegImportResult ParseRegText(const std::wstring& text, std::vector<RegFileKey>& keys, int* line = nullptr);
// The file's bytes: UTF-16 LE behind its byte-order mark.
RegImportResult ParseRegBytes(const std::vector<BYTE>& bytes, std::vector<RegFileKey>& keys, int* line = nullptr);

struct RegImportOptions {
  // Values that are there now with other bytes than the file holds were written by someone
  // since the file was made. They are named here, all at once ("HKEY_...\key : name"),
  // before anything is written; false (or no question) leaves them as they are now.
  std::function<bool(const std::vector<std::wstring>& changed)> overwriteChanged;
  std::vector<std::wstring>* kept = nullptr;  // receives the changed values left as they are
};

// Writes one value with exactly its type and bytes (a string without a terminator gets
// none) into a key open for setting and querying values, and reads it back to check.
bool WriteExactRegValue(HKEY key, const RegFileValue& value);

// Writes the parsed keys and values. Every value gets exactly the bytes and the type the
// file holds (no terminator is added to a string that has none) and is read back to
// check; a value already holding exactly those bytes is left untouched.
RegImportResult WriteRegKeys(const std::vector<RegFileKey>& keys, const RegImportOptions& options = {});
// Reads a file whole (at most 256 MiB); false when it cannot be read.
bool ReadRegFileBytes(const std::wstring& path, std::vector<BYTE>& bytes);
RegImportResult ImportRegFile(const std::wstring& path, int* line = nullptr, const RegImportOptions& options = {});

// "<program drive>:\Vantrel Backups\Registry\<yyyy-mm-dd hh-nn-ss>.reg" for the moment
// given (local time), or for now: then a name that no file of the folder has yet (" (2)"
// and so on behind the time), in the given folder or, when none is given, the default one.
std::wstring RegistryBackupFolder();
std::wstring RegistryBackupPath(const SYSTEMTIME& localTime);
std::wstring RegistryBackupPath(const std::wstring& folder = {});
// The newest .reg file of the folder (by the time in its name); empty when there is none.
// Only for looking: what Undo replays is decided by the record of the program's own
// backups, never by what lies in the folder.
std::wstring NewestRegistryBackup(const std::wstring& folder);

}  // namespace vtl
