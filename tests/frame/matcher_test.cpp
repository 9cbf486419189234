/*
 * Checks how TMatch turns a mask text into wildcard patterns and matches names against them, and
 * how the static MatchPattern applies a single pattern. SetMask splits the mask on ";" or ",",
 * trims and lower-cases each piece, and completes pieces as the rows expect: "tmp" becomes
 * "*tmp*", "ab*c" becomes "ab*c*", and "x.y" stays as it is. Patterns() returns the stored pieces
 * sorted, and GetMask joins them with ";". MatchesName and MatchesFile ignore case, while
 * MatchPattern takes case and the pattern exactly as given.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "frame/matcher.h"

using namespace vtl;

namespace {

// One row: the mask given to SetMask, the name given to MatchesName, and the expected answer.
struct NameCase {
  const wchar_t* mask;
  const wchar_t* name;
  bool matches;
};

// Builds the failure message with both texts, so a failing row can be told apart from the many
// others.
std::wstring Show(const NameCase& c) {
  return std::wstring(L"mask \"") + c.mask + L"\" name \"" + c.name + L"\"";
}

}  // namespace

TEST(Matcher, NamesAgainstMasks) {
  const NameCase cases[] = {
      {L"*.tmp", L"A.TMP", true},
      {L"*.tmp", L"x.tmp", true},
      {L"*.tmp", L"x.tmp.bak", false},
      // A literal after "*" is not bound to its first occurrence.
      {L"*.tmp", L"x.tmp.tmp", true},
      {L"*.txt", L"a.txt.txt", true},
      {L"*.exe", L"a.exe.exe", true},
      {L"*.tmp", L"tmp", false},
      {L"~*", L"~abc", true},
      {L"~*", L"a~bc", false},
      {L"tmp", L"mytmpfile", true},   // completed to "*tmp*"
      {L"tmp", L"TMP", true},
      {L"tmp", L"tm", false},
      {L"*.*", L"README", false},
      {L"*.*", L"read.me", true},
      {L"*", L"README", true},
      {L"*.??~", L"a.do~", true},
      {L"*.??~", L"a.d~", false},
      {L"*.??~", L"a.doc~", false},
      {L"*.??~", L"a.do~.do~", true},
      {L"0*.nch", L"0abc.nch", true},
      {L"0*.nch", L"1abc.nch", false},
      {L"*.~*", L"file.~bak", true},
      {L"*.~*", L"file~.bak", false},
      {L"bootlog.prv", L"BOOTLOG.PRV", true},   // no wildcard: the identical name only
      {L"bootlog.prv", L"xbootlog.prv", false},
      {L"bootlog.prv", L"bootlog.prv2", false},
      {L"a?c.txt", L"abc.txt", true},
      {L"a?c.txt", L"ac.txt", false},
      {L"*a*b*c", L"xaxbxc", true},      // completed to "*a*b*c*"
      {L"*a*b*c", L"xaxcxb", false},
      {L"*.tmp, *.bak", L"z.bak", true},  // "," separates like ";"
      {L"*.tmp, *.bak", L"z.old", false},
      {L"*.tmp;;*.bak", L"anything", true},  // the empty piece becomes "**"
      {L"*.tmp; ;*.bak", L"anything", true},
      {L"", L"anything", true},
      {L"", L"", true},
      {L"*.tmp", L"", true},   // an empty name always matches
      {L"  *.TMP  ", L"x.tmp", true},  // trimmed and lower-cased
      {L"*.tmp;", L"x.bak", false},    // a closing separator adds no piece
  };
  // A new TMatch for each row keeps one row's patterns out of the next.
  for (const auto& c : cases) {
    TMatch m;
    m.SetMask(c.mask);
    EXPECT_EQ(m.MatchesName(c.name), c.matches) << Show(c);
  }
}

TEST(Matcher, MaskCompletion) {
  const struct {
    const wchar_t* mask;
    // The expected pieces are listed in any order and sorted before comparing.
    std::vector<std::wstring> patterns;  // sorted
    const wchar_t* joined;
  } cases[] = {
      {L"", {L"*"}, L"*"},
      {L"tmp", {L"*tmp*"}, L"*tmp*"},
      {L"~*", {L"~*"}, L"~*"},
      {L"~", {L"*~*"}, L"*~*"},
      {L"ab*c", {L"ab*c*"}, L"ab*c*"},
      {L"*.TMP", {L"*.tmp"}, L"*.tmp"},
      {L"*.bak;*.tmp", {L"*.bak", L"*.tmp"}, L"*.bak;*.tmp"},
      {L"*.tmp,*.bak", {L"*.bak", L"*.tmp"}, L"*.bak;*.tmp"},
      {L"*.tmp;;*.bak", {L"*.bak", L"*.tmp", L"**"}, L"*.bak;*.tmp;**"},
      {L"x.y; x.y", {L"x.y", L"x.y"}, L"x.y;x.y"},
  };
  for (const auto& c : cases) {
    TMatch m;
    m.SetMask(c.mask);
    std::vector<std::wstring> want = c.patterns;
    // Patterns() comes back sorted, so "*.tmp,*.bak" is expected as ["*.bak", "*.tmp"].
    std::sort(want.begin(), want.end());
    EXPECT_EQ(m.Patterns(), want) << c.mask;
    // The expected mask text is rebuilt from the sorted list with ";" and no spaces, e.g.
    // "*.bak;*.tmp".
    EXPECT_EQ(m.GetMask(), [&] {
      std::wstring s;
      for (size_t i = 0; i < want.size(); ++i) s += (i ? L";" : L"") + want[i];
      return s;
    }()) << c.mask;
  }
}

TEST(Matcher, WithoutPatternsNothingMatches) {
  TMatch fresh;
  // A fresh object reports "*.*" as its mask text, yet it holds no pattern and so matches nothing.
  EXPECT_EQ(fresh.GetMask(), L"*.*");
  EXPECT_FALSE(fresh.MatchesName(L"a.tmp"));

  TMatch cleared;
  // An empty list leaves no patterns at all, which differs from an empty mask text: that one gives
  // "*".
  cleared.SetMaskFromList({});
  EXPECT_TRUE(cleared.Patterns().empty());
  EXPECT_FALSE(cleared.MatchesName(L"a.tmp"));

  // One stored empty pattern is a pattern, and it matches everything.
  TMatch oneEmpty;
  oneEmpty.SetMaskFromList({L""});
  EXPECT_TRUE(oneEmpty.MatchesName(L"a.tmp"));

  TMatch list;
  list.SetMaskFromList({L"*.tmp", L"*.bak"});
  // SetMaskFromList sorts the same way SetMask does.
  EXPECT_EQ(list.GetMask(), L"*.bak;*.tmp");
}

TEST(Matcher, FileNamePartOfAPath) {
  TMatch m;
  m.SetMask(L"*.tmp");
  // Only the name after the last backslash counts, so the ".tmp" folder does not make "x.txt"
  // match.
  EXPECT_TRUE(m.MatchesFile(L"C:\\dir.tmp\\x.tmp"));
  EXPECT_FALSE(m.MatchesFile(L"C:\\dir.tmp\\x.txt"));
  // A drive colon also ends the folder part.
  EXPECT_TRUE(m.MatchesFile(L"C:x.tmp"));
  EXPECT_TRUE(m.MatchesFile(L"x.tmp"));
  EXPECT_TRUE(m.MatchesFile(L"C:\\folder\\"));  // no name part: an empty name matches
}

TEST(Matcher, SinglePatternRules) {
  // MatchPattern does no lower-casing or completion, and "*.*" needs a real dot in the name.
  const struct { const wchar_t* name; const wchar_t* pattern; bool matches; } cases[] = {
      {L"", L"*", true},
      {L"abc", L"*.*", false},
      {L"a.", L"*.*", true},
      {L"ABC", L"abc", false},   // case as given
      {L"abc", L"abc", true},
      {L"abc", L"a?", false},
      {L"ab", L"a?", true},
      {L"a", L"a*?", false},     // "?" needs a character of its own
      {L"ab", L"a*?", true},
      {L"mississippi", L"*sip*", true},
      {L"mississippi", L"m*iss*ppi", true},
      {L"mississippi", L"m*iss*ppx", false},
      {L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", L"*a*a*a*a*a*a*c", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TMatch::MatchPattern(c.name, c.pattern), c.matches)
        << c.name << L" / " << c.pattern;
}

// The compiled shortcuts must answer as the plain rule does for every pattern shape.
TEST(Matcher, CompiledPatternsAgreeWithTheRule) {
  const std::vector<std::wstring> patterns = {
      L"*.tmp", L"~*.*", L"*.??~", L"0*.nch", L"*.~*", L"bootlog.prv", L"*tmp*", L"ab*",
      L"*a?b*", L"**", L"*.*", L"*", L"a*b*c", L"?", L"*?", L"?*.t?p"};
  // gen() % 8 picks only the first eight characters, so the generated names never contain '?'.
  const wchar_t alphabet[] = L"abtmp.~0?";
  // A fixed seed gives the same names on every run.
  std::mt19937 gen(7);
  for (const auto& p : patterns) {
    TMatch m;
    m.SetMask(p);
    // Each pattern here has no separator and must stay a single piece.
    ASSERT_EQ(m.Patterns().size(), 1u);
    // Compares against the stored form after SetMask's lower-casing and completion, not the text
    // that was given.
    const std::wstring compiled = m.Patterns()[0];
    for (int i = 0; i < 400; ++i) {
      std::wstring name;
      // Names are 0 to 8 characters long.
      const int len = static_cast<int>(gen() % 9);
      for (int k = 0; k < len; ++k) name += alphabet[gen() % 8];
      // Empty names are skipped, since MatchesName accepts an empty name whatever the pattern.
      if (name.empty()) continue;
      EXPECT_EQ(m.MatchesName(name), TMatch::MatchPattern(name, compiled))
          << L"pattern " << compiled << L" name " << name;
    }
  }
}

TEST(Matcher, CaseFoldingBeyondAscii) {
  TMatch m;
  // Case folding must reach letters outside ASCII: the upper-case mask matches names in either
  // case.
  m.SetMask(L"*.\u00c4\u00d6");  // "*.ÄÖ"
  EXPECT_TRUE(m.MatchesName(L"x.\u00e4\u00f6"));
  EXPECT_TRUE(m.MatchesName(L"X.\u00c4\u00d6"));
  EXPECT_FALSE(m.MatchesName(L"x.ao"));
}
