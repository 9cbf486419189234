#pragma once
// Key-by-key access to an INI file through the system's profile functions. Nothing is
// cached: each call opens the file, reads or writes one key, and closes it again, so two
// programs sharing a file always see each other's latest values.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vtl {

// One section as read in a single call, with the same readers as IniFile. A file holding
// a long value (a list of thousands of folders) is then read once per section instead of
// once per key, each read of the whole file costing as much as the file is long.
class IniSection {
public:
  std::wstring ReadString(std::wstring_view key, std::wstring_view def) const;
  int ReadInteger(std::wstring_view key, int def) const;
  bool ReadBool(std::wstring_view key, bool def) const;

private:
  friend class IniFile;
  const std::wstring* Find(std::wstring_view key) const;
  std::vector<std::pair<std::wstring, std::wstring>> entries_;
};

class IniFile {
public:
  explicit IniFile(std::wstring path) : path_(std::move(path)) {}
  const std::wstring& Path() const { return path_; }

  // A missing file, section or key yields the default; so does, for the number readers,
  // a value that is not a whole decimal number of the reader's width (blanks around it
  // are allowed). Reading never changes the file.
  std::wstring ReadString(std::wstring_view section, std::wstring_view key,
                          std::wstring_view def) const;
  int ReadInteger(std::wstring_view section, std::wstring_view key, int def) const;
  long long ReadInt64(std::wstring_view section, std::wstring_view key, long long def) const;
  // Booleans are stored as "1" and "0"; any other whole number reads as true when not 0,
  // and a text that is no number yields the default.
  bool ReadBool(std::wstring_view section, std::wstring_view key, bool def) const;
  // Every key of the section at once (none when the file or the section is missing).
  IniSection ReadSection(std::wstring_view section) const;

  // Each writer reports whether the value reached the file. A file that does not exist
  // yet is started as UTF-16 so that names outside the system code page survive. A value
  // holding a line break cannot be stored as one value and is refused.
  bool WriteString(std::wstring_view section, std::wstring_view key,
                   std::wstring_view value) const;
  bool WriteInteger(std::wstring_view section, std::wstring_view key, int value) const;
  bool WriteInt64(std::wstring_view section, std::wstring_view key, long long value) const;
  bool WriteBool(std::wstring_view section, std::wstring_view key, bool value) const;

private:
  std::wstring path_;
};

}  // namespace vtl
