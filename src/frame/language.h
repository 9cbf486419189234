#pragma once
// The language tables: every user-visible text comes from an INI-format language file
// kept in memory. Lookups never fail; a missing entry yields a predictable stand-in.
// windows.h defines GetMessage as a macro; including it here keeps the member name
// consistent in every file that uses the language object.
#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vtl {

class TLanguage {
public:
  // Drops the held file and reads the given one whole. A missing file leaves an empty
  // file held; a file that cannot be read leaves none. Never throws.
  void LoadFromFile(const std::wstring& path);
  // Same parse from text already in memory (bytes as stored on disk).
  void LoadFromBytes(std::string_view bytes);
  void Unload() { loaded_ = false; sections_.clear(); }

  bool IsLoaded() const { return loaded_; }
  bool HasSection(std::wstring_view section) const;
  // A file the windows can take their words from: it has the sections "Application" and
  // "Messages". A missing, empty or damaged file has not.
  bool IsUsable() const { return HasSection(L"Application") && HasSection(L"Messages"); }
  // The value of key in section; the section name itself when either is missing.
  std::wstring GetText(std::wstring_view section, std::wstring_view key) const;
  // The value of key in section Messages; the key when it is missing; empty without a file.
  std::wstring GetMessage(std::wstring_view key) const;

  // Caption lookup of the caption loader: for a label or check box named `name`, the
  // text of its section's Caption with each "|" turned into a line break, or nothing when
  // no file is held or the section is missing (the control keeps its own caption).
  std::optional<std::wstring> LabelCaption(std::wstring_view name) const;
  // For an expanding image button: its caption and hint, or nothing without a file.
  std::optional<std::wstring> ButtonCaption(std::wstring_view name) const;

  // Decodes a language file: UTF-8 (with or without BOM) when the bytes are valid UTF-8,
  // UTF-16 with a BOM, otherwise the system code page.
  static std::wstring DecodeText(std::string_view bytes);

private:
  using Keys = std::map<std::wstring, std::wstring>;  // lower-cased key -> value
  const Keys* FindSection(std::wstring_view section) const;

  bool loaded_ = false;
  std::map<std::wstring, Keys> sections_;  // lower-cased section -> keys
};

// Loads the language file into the object; when that file is not usable, the English texts
// built into the program (its "EnglishLanguage" resource) are loaded instead and false is
// returned, for the program to say once that its language file could not be used.
bool LoadLanguageFile(TLanguage& language, const std::wstring& path);

// The one language object of the program.
TLanguage& Language();

}  // namespace vtl
