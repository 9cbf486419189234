// The file-name matcher against a plain dynamic-programming matcher of the same rules.
#include <vector>

#include "frame/matcher.h"
#include "frame/strings.h"
#include "fuzz_input.h"

namespace {

// The reference matcher: the three shortcut cases come first, and the general case fills the table
// one name character at a time.
bool Reference(std::wstring_view name, std::wstring_view pat) {
  if (pat == L"*") return true;
  // "*.*" asks only for a dot somewhere in the name, so "a." and ".b" match but "ab" does not.
  if (pat == L"*.*") return name.find(L'.') != std::wstring_view::npos;
  if (pat.find_first_of(L"*?") == std::wstring_view::npos) return name == pat;
  // ok[j]: the first j characters of the pattern match the first i of the name.
  std::vector<char> ok(pat.size() + 1, 0), next(pat.size() + 1, 0);
  ok[0] = 1;
  // Row for the empty name: only a run of leading stars matches it, so "**a" gives 1,1,1,0.
  for (size_t j = 1; j <= pat.size(); ++j) ok[j] = ok[j - 1] && pat[j - 1] == L'*';
  for (size_t i = 1; i <= name.size(); ++i) {
    next[0] = 0;
    for (size_t j = 1; j <= pat.size(); ++j) {
      const wchar_t p = pat[j - 1];
      // A star either matches nothing (left cell) or takes this character (cell above); "?" or an
      // equal character extends the diagonal.
      next[j] = p == L'*' ? (next[j - 1] || ok[j]) : (ok[j - 1] && (p == L'?' || p == name[i - 1]));
    }
    ok.swap(next);
  }
  return ok[pat.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [maskBytes, nameBytes] = fuzz::TwoParts(data, size);
  // Overlong inputs are skipped, since the table costs mask length times name length.
  if (maskBytes.size() > 512 || nameBytes.size() > 1024) return 0;  // the reference is quadratic
  const std::wstring mask = fuzz::UnitsOf(maskBytes), name = fuzz::UnitsOf(nameBytes);

  FUZZ_EXPECT(vtl::TMatch::MatchPattern(name, mask) == Reference(name, mask));

  vtl::TMatch m;
  m.SetMask(mask);
  FUZZ_EXPECT(!m.Patterns().empty());
  std::wstring folded = name;
  for (wchar_t& c : folded) c = vtl::FoldCase(c);
  bool any = false;
  for (const std::wstring& p : m.Patterns()) any = any || Reference(folded, p);
  // The matcher's verdict must equal the reference run on the case-folded name against any stored
  // pattern, and an empty name always passes.
  FUZZ_EXPECT(m.MatchesName(name) == (name.empty() || any));
  (void)m.MatchesFile(L"C:\\x\\" + name);
  (void)m.GetMask();

  // The list form only has to run without a crash.
  m.SetMaskFromList({mask, name});
  (void)m.MatchesName(name);
  return 0;
}
