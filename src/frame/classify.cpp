/*
 * Rates an item by its folder and name: protected-folder prefixes first, then the fixed critical
 * mask, then the caller's junk matcher. The critical matcher is built on first use.
 */
#include "frame/classify.h"

#include <windows.h>

namespace vtl {

namespace {

const TMatch& CriticalMatcher() {
  static const TMatch m = [] {
    TMatch t;
    t.SetMask(kCriticalMask);
    return t;
  }();
  return m;
}

bool StartsWithNoCase(std::wstring_view s, std::wstring_view prefix) {
  // Compares only the prefix's length of s, ordinally and ignoring case.
  return s.size() >= prefix.size() &&
         ::CompareStringOrdinal(s.data(), static_cast<int>(prefix.size()), prefix.data(),
                                static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

int ClassifyItem(std::wstring_view folder, std::wstring_view name,
                 const std::vector<std::wstring>& protectedFolders, const TMatch& junkMatcher) {
  // Trims characters at or below a space at both ends, so "  C:\Windows " becomes "C:\Windows\"
  // once the backslash is added.
  size_t b = 0, e = folder.size();
  while (b < e && static_cast<unsigned>(folder[b]) <= L' ') ++b;
  while (e > b && static_cast<unsigned>(folder[e - 1]) <= L' ') --e;
  std::wstring dir(folder.substr(b, e - b));
  if (dir.empty() || dir.back() != L'\\') dir += L'\\';
  // The comparison ignores case, so upper-casing the folder first would change nothing.
  for (const auto& p : protectedFolders)
    if (!p.empty() && StartsWithNoCase(dir, p)) return sfCritical;
  if (name.empty()) return sfWarning;
  if (CriticalMatcher().MatchesName(name)) return sfCritical;
  return junkMatcher.MatchesName(name) ? sfSafe : sfWarning;
}

}  // namespace vtl
