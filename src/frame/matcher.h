#pragma once
// The file-name pattern matcher of the scans and the scheduler's junk cleaner. A mask is a
// list of patterns separated by ";" or ","; a name matches when any pattern matches it,
// without regard to case. Patterns are compiled once when the mask is set, so matching a
// name allocates nothing: the junk scan asks it about every file on the disk.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vtl {

class TMatch {
public:
  // Rebuilds the pattern list. An empty text gives the single pattern "*". Otherwise every
  // piece between separators is trimmed, lower-cased and completed: "tmp" becomes
  // "*tmp*" (an empty piece "**"), "~*" becomes "~*" + "*" only when it does not end with
  // "*", and a piece holding a "." stays as it is.
  void SetMask(std::wstring_view mask);
  // The patterns of a list (one per table row) joined with "; " as one mask. An empty list
  // leaves the matcher without patterns, so it matches nothing: a cleared table must not
  // turn into "every file", which SetMask("") would mean.
  void SetMaskFromList(const std::vector<std::wstring>& patterns);
  // No patterns at all: matches nothing, GetMask gives "*.*".
  void Clear();

  // "*.*" when there are no patterns, else the patterns joined with ";".
  std::wstring GetMask() const;
  // MatchesName of the part after the last "\" or ":".
  bool MatchesFile(std::wstring_view path) const;
  // Case-insensitive. An empty name matches; without patterns nothing matches.
  bool MatchesName(std::wstring_view name) const;
  // One pattern against one name, case as given: "*" matches every name, "*.*" every name
  // holding a ".", a pattern without "*" and "?" only the identical name; otherwise "*"
  // stands for any run of characters and "?" for exactly one, and a literal after a "*"
  // may be found at any later place, not only the first ("*.tmp" matches "x.tmp.tmp").
  static bool MatchPattern(std::wstring_view name, std::wstring_view pattern);

  // The lower-cased, completed patterns, sorted.
  const std::vector<std::wstring>& Patterns() const { return patterns_; }

private:
  enum class Kind : std::uint8_t { Any, HasDot, Exact, Suffix, Prefix, Contains, Wild };
  struct Compiled {
    Kind kind;
    std::wstring text;  // the literal part for Exact/Suffix/Prefix/Contains, else the pattern
  };
  void Compile();

  std::vector<std::wstring> patterns_;
  std::vector<Compiled> compiled_;
};

// The lower-case form of one UTF-16 unit, by the system's case table (built once).
wchar_t FoldCase(wchar_t c) noexcept;

}  // namespace vtl
