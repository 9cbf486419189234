/*
 * Tests the Base64 helpers against known vectors and malformed input, and
 * ProtectText/UnprotectText for round trips, salting and rejection of damaged input. Protected
 * text is kProtectedPrefix followed by a Base64 blob, so broken inputs are built by editing either
 * part.
 */
#include <gtest/gtest.h>

#include "frame/dpapi.h"
#include "frame/strings.h"
#include "support/fixtures.h"

using vtl::Base64Decode;
using vtl::Base64Encode;
using vtl::ProtectText;
using vtl::UnprotectText;

// Each vector is checked both ways, so encoding must pad to four-character groups and decoding
// must return the exact bytes, zero bytes included.
TEST(Base64, KnownVectorsAndStrictDecoding) {
  const std::pair<std::string, std::wstring> vectors[] = {
      {"", L""},         {"f", L"Zg=="},         {"fo", L"Zm8="},
      {"foo", L"Zm9v"},  {"foob", L"Zm9vYg=="},   {"fooba", L"Zm9vYmE="},
      {"foobar", L"Zm9vYmFy"},
      {std::string("\x00\xFF\xFE\x80", 4), L"AP/+gA=="},
  };
  for (const auto& [bytes, text] : vectors) {
    EXPECT_EQ(Base64Encode(bytes), text);
    EXPECT_EQ(Base64Decode(text), bytes);
  }
  // Rejected: a length not a multiple of four, padding inside or in excess, whitespace or line
  // breaks, a second padded group, a '-' character, and padding alone.
  for (const wchar_t* bad : {L"Zm9", L"Zm=v", L"Zm9v====", L"Z m9v", L"Zg==Zg==", L"Zm9v\r\n",
                             L"Zm-v", L"====", L"Z==="}) {
    EXPECT_FALSE(Base64Decode(bad).has_value()) << vtl::WideToUtf8(bad);
  }
}

TEST(Dpapi, ProtectedTextRoundTripsAndHidesTheClearText) {
  const std::wstring texts[] = {
      L"",
      L"a",
      L"correct horse battery staple",
      L"p\x00E4ssw\x00F6rd \x20AC \x540D",
      std::wstring(L"nul\0inside", 10),
      std::wstring(2000, L'z'),
  };
  for (const std::wstring& clear : texts) {
    std::optional<std::wstring> stored = ProtectText(clear);
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(vtl::IsProtectedText(*stored));
    // Short texts are skipped because an empty one is always found and one or two characters could
    // occur in the Base64 by chance.
    if (clear.size() > 3) {
      EXPECT_EQ(stored->find(clear), std::wstring::npos);
    }
    EXPECT_EQ(UnprotectText(*stored), clear);
  }
  // Each protection is salted: the same text never looks the same twice.
  EXPECT_NE(ProtectText(L"same"), ProtectText(L"same"));
}

TEST(Dpapi, AnythingButAnIntactBlobFailsCleanly) {
  const std::wstring good = ProtectText(L"secret").value();
  // Halving the payload and rounding down to a multiple of four (100 characters become 48) keeps
  // it valid Base64, so only the blob check can reject it.
  const std::wstring payload = good.substr(vtl::kProtectedPrefix.size());

  // A changed character in the blob's closing signature.
  std::wstring flipped = payload;
  wchar_t& c = flipped[flipped.size() - 6];
  c = c == L'A' ? L'B' : L'A';
  const std::wstring inputs[] = {
      L"",
      L"secret",                              // no marker: not ours to unprotect
      payload,                                // blob without its marker
      L"dpapi:",
      L"dpapi:!!!!",
      L"dpapi:QUJD",                          // valid base64, not a blob
      L"dpapi:" + Base64Encode(vtl::test::RandomBytes(300, 5)),
      L"dpapi:" + flipped,
      L"dpapi:" + payload.substr(0, payload.size() / 2 / 4 * 4),  // cut short
  };
  for (const std::wstring& input : inputs) {
    EXPECT_FALSE(UnprotectText(input).has_value()) << vtl::WideToUtf8(input);
  }
}
