/*
 * Matches file names against a mask of patterns without regard to case. SetMask splits and
 * completes the patterns, sorts them and compiles each into a kind with its literal part. This
 * lets MatchesName usually get by with one comparison per pattern, falling back to the wildcard
 * walk only for shapes such as "a*b?". Names are folded through a table built once, while patterns
 * are already stored lower-case.
 */
#include "frame/matcher.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <memory>

namespace vtl {

namespace {

// The case table of every UTF-16 unit, made once from the system's own lower-casing, so
// the matcher folds case exactly as the rest of the program does and needs no call (and no
// buffer) per name. Surrogate halves keep their value.
const std::array<wchar_t, 65536>& CaseTable() {
  static const std::unique_ptr<std::array<wchar_t, 65536>> table = [] {
    auto t = std::make_unique<std::array<wchar_t, 65536>>();
    // Each unit starts as itself; unit 0 lies outside both lowered ranges and so stays 0.
    for (unsigned i = 0; i < 65536; ++i) (*t)[i] = static_cast<wchar_t>(i);
    // One call for everything below the surrogates and one for everything above them.
    ::CharLowerBuffW(t->data() + 1, 0xD800 - 1);
    ::CharLowerBuffW(t->data() + 0xE000, 0x10000 - 0xE000);
    return t;
  }();
  return *table;
}

struct Same {
  wchar_t operator()(wchar_t c) const noexcept { return c; }
};
struct Folded {
  const std::array<wchar_t, 65536>& t;
  // Only the name is folded here; the pattern side must already be lower-case, which SetMask
  // ensures.
  wchar_t operator()(wchar_t c) const noexcept { return t[static_cast<std::uint16_t>(c)]; }
};

bool HasWildcard(std::wstring_view s) {
  return s.find_first_of(L"*?") != std::wstring_view::npos;
}

// "*" runs of any length, "?" exactly one character. When a literal after a "*" fails
// further on, the "*" takes one more character and the rest is tried again, so a name
// such as "a.exe.exe" still matches "*.exe". Linear memory, no allocation.
template <class Fold>
bool WildMatch(std::wstring_view name, std::wstring_view pat, Fold fold) {
  size_t n = 0, p = 0;
  size_t starP = std::wstring_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pat.size() && pat[p] == L'*') {
      starP = p++;
      starN = n;
    } else if (p < pat.size() && (pat[p] == L'?' || pat[p] == fold(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::wstring_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == L'*') ++p;
  return p == pat.size();
}

template <class Fold>
bool EqualFolded(std::wstring_view name, std::wstring_view lit, Fold fold) {
  if (name.size() != lit.size()) return false;
  for (size_t i = 0; i < lit.size(); ++i)
    if (fold(name[i]) != lit[i]) return false;
  return true;
}

template <class Fold>
bool MatchOne(std::wstring_view name, std::wstring_view pattern, Fold fold) {
  if (pattern == L"*") return true;
  if (pattern == L"*.*") return name.find(L'.') != std::wstring_view::npos;
  if (!HasWildcard(pattern)) return EqualFolded(name, pattern, fold);
  return WildMatch(name, pattern, fold);
}

}  // namespace

wchar_t FoldCase(wchar_t c) noexcept { return CaseTable()[static_cast<std::uint16_t>(c)]; }

void TMatch::SetMask(std::wstring_view mask) {
  patterns_.clear();
  if (mask.empty()) {
    patterns_.emplace_back(L"*");
    Compile();
    return;
  }
  std::wstring text(mask);
  // Commas become semicolons and one is added at the end, so the loop below finds every piece, the
  // last one included, by looking for ';'.
  std::replace(text.begin(), text.end(), L',', L';');
  if (text.back() != L';') text += L';';
  size_t start = 0;
  for (size_t semi = text.find(L';'); semi != std::wstring::npos;
       start = semi + 1, semi = text.find(L';', start)) {
    // Trimming drops spaces and every control character at both ends of a piece.
    size_t b = start, e = semi;
    while (b < e && static_cast<unsigned>(text[b]) <= L' ') ++b;
    while (e > b && static_cast<unsigned>(text[e - 1]) <= L' ') --e;
    std::wstring piece = text.substr(b, e - b);
    for (auto& c : piece) c = FoldCase(c);
    const bool star = piece.find(L'*') != std::wstring::npos;
    const bool dot = piece.find(L'.') != std::wstring::npos;
    if (!star && !dot) piece = L'*' + piece + L'*';
    else if (star && !dot && piece.back() != L'*') piece += L'*';
    patterns_.push_back(std::move(piece));
  }
  // For the mask "tmp, *.log" the pieces become "*tmp*" and "*.log"; sorting puts "*.log" first
  // because '.' sorts before 't'.
  std::sort(patterns_.begin(), patterns_.end());
  Compile();
}

void TMatch::SetMaskFromList(const std::vector<std::wstring>& patterns) {
  if (patterns.empty()) {
    Clear();
    return;
  }
  std::wstring joined;
  for (size_t i = 0; i < patterns.size(); ++i) {
    // SetMask trims the space after each separator, so "; " splits the same as ";".
    if (i) joined += L"; ";
    joined += patterns[i];
  }
  SetMask(joined);
}

void TMatch::Clear() {
  patterns_.clear();
  compiled_.clear();
}

std::wstring TMatch::GetMask() const {
  // After Clear this gives "*.*" although nothing matches, while SetMask("") gives "*".
  if (patterns_.empty()) return L"*.*";
  std::wstring out;
  for (size_t i = 0; i < patterns_.size(); ++i) {
    if (i) out += L';';
    out += patterns_[i];
  }
  return out;
}

// Most junk patterns are "*.ext"; they and the other shapes without inner wildcards are
// answered by one comparison instead of the general walk.
void TMatch::Compile() {
  compiled_.clear();
  compiled_.reserve(patterns_.size());
  for (const auto& p : patterns_) {
    std::wstring_view v(p);
    // A pattern made only of stars, such as "**" from an empty piece, is treated as Any.
    if (v == L"*" || (!v.empty() && v.find_first_not_of(L'*') == std::wstring_view::npos)) {
      compiled_.push_back({Kind::Any, {}});
    } else if (v == L"*.*") {
      compiled_.push_back({Kind::HasDot, {}});
    } else if (!HasWildcard(v)) {
      compiled_.push_back({Kind::Exact, p});
    } else if (v.size() >= 2 && v.front() == L'*' && v.back() == L'*' &&
               !HasWildcard(v.substr(1, v.size() - 2))) {
      // "*tmp*" becomes Contains "tmp". This test runs before the Suffix and Prefix tests, which
      // turn "*.tmp" into Suffix ".tmp" and "~*" into Prefix "~".
      compiled_.push_back({Kind::Contains, std::wstring(v.substr(1, v.size() - 2))});
    } else if (v.front() == L'*' && !HasWildcard(v.substr(1))) {
      compiled_.push_back({Kind::Suffix, std::wstring(v.substr(1))});
    } else if (v.back() == L'*' && !HasWildcard(v.substr(0, v.size() - 1))) {
      compiled_.push_back({Kind::Prefix, std::wstring(v.substr(0, v.size() - 1))});
    } else {
      compiled_.push_back({Kind::Wild, p});
    }
  }
}

bool TMatch::MatchesFile(std::wstring_view path) const {
  // For "C:\Temp\a.log" the name is "a.log", and for "C:a.txt" it is "a.txt".
  const size_t cut = path.find_last_of(L"\\:");
  return MatchesName(cut == std::wstring_view::npos ? path : path.substr(cut + 1));
}

bool TMatch::MatchesName(std::wstring_view name) const {
  // An empty name counts as a match before any pattern is looked at, even when there are none.
  if (name.empty()) return true;
  const Folded fold{CaseTable()};
  // Patterns are tried in sorted order and the first match ends the search; Any ends it at once.
  for (const auto& c : compiled_) {
    const std::wstring_view lit(c.text);
    switch (c.kind) {
      case Kind::Any:
        return true;
      case Kind::HasDot:
        if (name.find(L'.') != std::wstring_view::npos) return true;
        break;
      case Kind::Exact:
        if (EqualFolded(name, lit, fold)) return true;
        break;
      case Kind::Suffix:
        if (name.size() >= lit.size() && EqualFolded(name.substr(name.size() - lit.size()), lit, fold))
          return true;
        break;
      case Kind::Prefix:
        if (name.size() >= lit.size() && EqualFolded(name.substr(0, lit.size()), lit, fold))
          return true;
        break;
      case Kind::Contains:
        // Every start position is tried, so "tmp" is found in "a.tmp.bak" at index 2.
        for (size_t i = 0; i + lit.size() <= name.size(); ++i)
          if (EqualFolded(name.substr(i, lit.size()), lit, fold)) return true;
        break;
      case Kind::Wild:
        if (MatchOne(name, lit, fold)) return true;
        break;
    }
  }
  return false;
}

bool TMatch::MatchPattern(std::wstring_view name, std::wstring_view pattern) {
  // Same leaves both sides as given, so unlike MatchesName this comparison is case-sensitive.
  return MatchOne(name, pattern, Same{});
}

}  // namespace vtl
