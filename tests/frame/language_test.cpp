/*
 * Tests the reader of language files. Text goes into a TLanguage through LoadFromBytes or
 * LoadFromFile and is then looked up by section and key. The cases fix the fallback answers for
 * missing sections or keys, both with and without a file held. They also cover how encodings are
 * detected and how reading recovers after damaged bytes.
 */
#include <gtest/gtest.h>

#include "frame/language.h"
#include "support/fixtures.h"

using vtl::TLanguage;

namespace {

// Loads raw bytes just as a file's content would be loaded, and returns the object by value so
// each test owns its own parse.
TLanguage Parse(std::string_view text) {
  TLanguage lang;
  lang.LoadFromBytes(text);
  return lang;
}

// Mixes CRLF and LF endings, padded lines, a value holding a second "=", a repeated key, a "|"
// inside a caption, and a second Messages section written in other case.
constexpr std::string_view kSample =
    "; comment line\r\n"
    "[Application]\r\n"
    "Caption=Vantrel 2\r\n"
    "\r\n"
    "  [Messages]  \r\n"
    "  sNothingFound=Nothing was found.  \r\n"
    "Formula=a=b\n"
    "sDup=first\n"
    "sDup=second\n"
    "[labTwoLines]\n"
    "Caption=Two|Lines\n"
    "[messages]\n"
    "sLater=unreachable\n";

}  // namespace

// Worked: "sDup" appears twice in the first Messages section and the first value wins. "sLater"
// sits in the later [messages] section, which lookups never reach, so its key comes back instead.
TEST(Language, LookupsFollowTheFallbackRules) {
  TLanguage lang = Parse(kSample);
  ASSERT_TRUE(lang.IsLoaded());
  EXPECT_EQ(lang.GetText(L"Application", L"Caption"), L"Vantrel 2");
  EXPECT_EQ(lang.GetText(L"APPLICATION", L"caption"), L"Vantrel 2");   // names ignore case
  EXPECT_EQ(lang.GetMessage(L"sNothingFound"), L"Nothing was found.");  // lines are trimmed
  EXPECT_EQ(lang.GetMessage(L"Formula"), L"a=b");                       // value after first "="
  EXPECT_EQ(lang.GetMessage(L"sDup"), L"first");
  EXPECT_EQ(lang.GetMessage(L"sLater"), L"sLater");  // a repeated section is not merged
  EXPECT_EQ(lang.GetMessage(L"sMissing"), L"sMissing");
  EXPECT_EQ(lang.GetText(L"NoSuchSection", L"Caption"), L"NoSuchSection");
  EXPECT_EQ(lang.GetText(L"labTwoLines", L"Hint"), L"labTwoLines");
  EXPECT_TRUE(lang.HasSection(L"LABTWOLINES"));
  EXPECT_FALSE(lang.HasSection(L"Caption"));
}

// With nothing loaded, GetText still falls back to the section name, but GetMessage gives an empty
// string rather than the key.
TEST(Language, NoFileHeldGivesSectionNamesAndEmptyMessages) {
  TLanguage lang;
  EXPECT_FALSE(lang.IsLoaded());
  EXPECT_EQ(lang.GetText(L"Application", L"Caption"), L"Application");
  EXPECT_EQ(lang.GetMessage(L"sNothingFound"), L"");
  EXPECT_FALSE(lang.HasSection(L"Application"));
  EXPECT_FALSE(lang.LabelCaption(L"labX").has_value());
  EXPECT_FALSE(lang.ButtonCaption(L"btnX").has_value());
}

TEST(Language, MissingFileIsAnEmptyHeldFile) {
  vtl::test::TempDir dir;
  TLanguage lang;
  lang.LoadFromFile(dir / L"nosuch.lng");
  EXPECT_TRUE(lang.IsLoaded());
  EXPECT_EQ(lang.GetMessage(L"sNothingFound"), L"sNothingFound");
  EXPECT_EQ(lang.GetText(L"Application", L"Caption"), L"Application");
}

// LabelCaption turns "|" into CRLF and has no value for an absent section. ButtonCaption falls
// back to the name itself and has no value only for an empty name.
TEST(Language, CaptionLoaderLookups) {
  TLanguage lang = Parse(kSample);
  EXPECT_EQ(lang.LabelCaption(L"labTwoLines"), std::optional<std::wstring>(L"Two\r\nLines"));
  EXPECT_FALSE(lang.LabelCaption(L"labAbsent").has_value());  // keeps its own caption
  EXPECT_EQ(lang.ButtonCaption(L"btnAbsent"), std::optional<std::wstring>(L"btnAbsent"));
  EXPECT_FALSE(lang.ButtonCaption(L"").has_value());
}

TEST(Language, EncodingsAreDetected) {
  struct Case { std::string bytes; std::wstring expected; };
  // A little-endian byte order mark followed by two-byte characters. Subtracting one from sizeof
  // drops the literal's closing zero, because the data holds zero bytes that a C string would stop
  // at.
  static const char kUtf16[] = "\xFF\xFE[\0M\0e\0s\0s\0a\0g\0e\0s\0]\0\n\0k\0=\0\xE9\0";
  const Case cases[] = {
      {"[Messages]\nk=Gr\xC3\xBC\xC3\x9F" "e", L"Gr\u00FC\u00DFe"},                 // UTF-8
      {"\xEF\xBB\xBF[Messages]\nk=\xE2\x82\xAC", L"\u20AC"},                         // UTF-8 + BOM
      {std::string(kUtf16, sizeof kUtf16 - 1), L"\u00E9"},                      // UTF-16
      {"[Messages]\nk=caf\xE9", std::wstring(L"caf") + L"\u00E9"},                  // code page
  };
  for (const auto& c : cases) {
    TLanguage lang = Parse(c.bytes);
    EXPECT_EQ(lang.GetMessage(L"k"), c.expected);
  }
}

TEST(Language, RandomBytesNeverBreakTheObject) {
  vtl::test::TempDir dir;
  const std::wstring path = dir / L"garbage.lng";
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    // Damage first, then one good section: the damage must not take the rest with it.
    const std::string bytes =
        vtl::test::RandomBytes(4096 + seed * 97, seed) + "\r\n[VtlProbe]\r\nCaption=still read\r\n";
    vtl::test::WriteFile(path, bytes);
    TLanguage lang;
    lang.LoadFromFile(path);
    EXPECT_TRUE(lang.IsLoaded());
    EXPECT_EQ(lang.GetText(L"VtlProbe", L"Caption"), L"still read") << "seed " << seed;
    EXPECT_EQ(lang.GetText(L"VtlProbe", L"Hint"), L"VtlProbe");
    EXPECT_EQ(vtl::test::ReadFile(path), bytes);  // the file is only read
  }
}
