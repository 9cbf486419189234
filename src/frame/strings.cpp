/*
 * Text helpers built on Win32 conversions and hand-written checks: code-page and UTF-8 conversion
 * using a size query followed by a fill, strict UTF-8 validation, ordinal case-insensitive
 * comparison, trimming, overflow-checked integer parsing and "%s" substitution. A failed
 * conversion yields an empty string, the same as empty input.
 */
#include "frame/strings.h"

#include <windows.h>

#include <cwctype>
#include <limits>

namespace vtl {

std::wstring CodePageToWide(std::string_view s, unsigned codePage) {
  // Empty input returns early, because a zero length would make the first call fail.
  if (s.empty()) return {};
  int n = ::MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::wstring Utf8ToWide(std::string_view s) { return CodePageToWide(s, CP_UTF8); }

std::string WideToUtf8(std::wstring_view s) {
  if (s.empty()) return {};
  int n = ::WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0,
                                nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) { ++i; continue; }
    int len;
    unsigned cp;
    // The lead byte fixes the sequence length. A stray continuation byte (0x80–0xBF) or a byte of
    // 0xF8 and above as a lead is invalid.
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return false;
    if (i + len > n) return false;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Reject overlong forms, surrogates and values past U+10FFFF.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
      return false;
    i += len;
  }
  return true;
}

std::wstring ToLower(std::wstring_view s) {
  std::wstring out(s);
  // The conversion is length-counted, so embedded null characters do not end it.
  if (!out.empty()) ::CharLowerBuffW(out.data(), static_cast<DWORD>(out.size()));
  return out;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  // The ordinal comparison folds case one code unit at a time, without locale rules.
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring Trim(std::wstring_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned>(s[b]) <= L' ') ++b;
  while (e > b && static_cast<unsigned>(s[e - 1]) <= L' ') --e;
  return std::wstring(s.substr(b, e - b));
}

std::wstring ToWString(long long v) { return std::to_wstring(v); }

bool TryParseInt64(std::wstring_view text, long long& out) {
  std::wstring s = Trim(text);
  if (s.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (s[0] == L'+' || s[0] == L'-') { neg = s[0] == L'-'; i = 1; }
  if (i >= s.size()) return false;
  unsigned long long v = 0;
  // Negative numbers may go one step further: "-9223372036854775808" parses, while
  // "9223372036854775808" fails.
  const unsigned long long limit =
      neg ? static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + 1
          : static_cast<unsigned long long>(std::numeric_limits<long long>::max());
  for (; i < s.size(); ++i) {
    if (s[i] < L'0' || s[i] > L'9') return false;
    unsigned d = static_cast<unsigned>(s[i] - L'0');
    // This checks that v * 10 + d stays within the limit before computing it. At v =
    // 922337203685477580 with a positive limit, d = 7 passes and d = 8 fails.
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  out = neg ? static_cast<long long>(0 - v) : static_cast<long long>(v);
  return true;
}

// For example, "%s of %s" with "3" and "5" gives "3 of 5". With one argument it gives "3 of %s".
std::wstring FormatText(std::wstring text, std::initializer_list<std::wstring_view> args) {
  size_t from = 0;
  for (std::wstring_view arg : args) {
    const size_t at = text.find(L"%s", from);
    if (at == std::wstring::npos) break;
    text.replace(at, 2, arg);
    from = at + arg.size();  // an argument that holds "%s" itself is not expanded again
  }
  return text;
}

}  // namespace vtl
