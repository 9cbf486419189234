// Native stand-ins for the system calls declared in this folder's windows.h.
#include "windows.h"

#include <clocale>
#include <cmath>
#include <cwctype>
#include <string>

namespace {

// The code page bytes 0x80-0x9F of Windows-1252; the rest of its upper half is Latin-1.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// A function-local static runs setlocale once, on the first call to Locale, so the wide-character
// case functions use UTF-8 rules.
struct LocaleOnce {
  LocaleOnce() { std::setlocale(LC_CTYPE, "C.UTF-8"); }
};
void Locale() { static LocaleOnce once; }

// Code points from 0x10000 up become a surrogate pair; for example, U+1F600 gives 0xF600, split
// into 0xD83D and 0xDE00.
void Put(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<char16_t>(cp);
  }
}

// Each malformed sequence emits one U+FFFD and moves on by one byte only, so the bytes that follow
// are examined again. For example, a 3-byte lead E2 followed by only 82 at the end gives two
// U+FFFD.
std::u16string DecodeUtf8(const unsigned char* s, size_t n) {
  std::u16string out;
  for (size_t i = 0; i < n;) {
    unsigned c = s[i];
    // Lead-byte length; a stray continuation byte or a byte 0xF8 or higher gets 0 and is rejected.
    int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Rejects overlong forms, UTF-16 surrogate values and code points above U+10FFFF.
    if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
               (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
      ok = false;
    if (!ok) { out += u'\xFFFD'; ++i; continue; }
    Put(out, cp);
    i += len;
  }
  return out;
}

// Days from a fixed reference day, using 400-year eras of 146097 days and a year that starts in
// March, so leap days fall at year end. The constant offset cancels out, because callers subtract
// kEpoch taken from this same function.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of DaysFromCivil over the same era and March-based year.
void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

// Day number of 1899-12-30, the zero point of the double date values below.
const long long kEpoch = DaysFromCivil(1899, 12, 30);

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD, const char* in, int inLen, wchar_t* out, int outLen) {
  // A negative length means a terminated string; the terminator is counted and converted too.
  if (inLen < 0) inLen = static_cast<int>(std::strlen(in)) + 1;
  const auto* s = reinterpret_cast<const unsigned char*>(in);
  std::u16string units;
  if (codePage == CP_UTF8) {
    units = DecodeUtf8(s, static_cast<size_t>(inLen));
  } else {
    // Every other code page is read as Windows-1252, the system code page of the test prefix.
    for (int i = 0; i < inLen; ++i)
      units += s[i] >= 0x80 && s[i] < 0xA0 ? kCp1252High[s[i] - 0x80] : static_cast<char16_t>(s[i]);
  }
  // Size query when outLen is 0; a buffer that is too small gets 0 and nothing is written.
  if (outLen == 0) return static_cast<int>(units.size());
  if (static_cast<size_t>(outLen) < units.size()) return 0;
  for (size_t i = 0; i < units.size(); ++i) out[i] = static_cast<wchar_t>(units[i]);
  return static_cast<int>(units.size());
}

// The code page, flags and default-character arguments are ignored: the output is always UTF-8.
int WideCharToMultiByte(UINT, DWORD, const wchar_t* in, int inLen, char* out, int outLen, const char*, BOOL*) {
  if (inLen < 0) inLen = static_cast<int>(std::wcslen(in)) + 1;
  std::string bytes;
  for (int i = 0; i < inLen; ++i) {
    // Keeps only 16 bits per element, since wchar_t is 32 bits here but holds UTF-16 units.
    char32_t c = static_cast<char32_t>(in[i]) & 0xFFFF;
    // A high surrogate followed by a low one is combined into one code point; any unpaired
    // surrogate becomes U+FFFD, encoded as EF BF BD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < inLen && (in[i + 1] & 0xFC00) == 0xDC00) {
      c = 0x10000 + ((c - 0xD800) << 10) + ((static_cast<char32_t>(in[i + 1]) & 0xFFFF) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) bytes += static_cast<char>(c);
    else if (c < 0x800) bytes += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    else if (c < 0x10000)
      bytes += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                static_cast<char>(0x80 | (c & 0x3F))};
    else
      bytes += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
  }
  if (outLen == 0) return static_cast<int>(bytes.size());
  if (static_cast<size_t>(outLen) < bytes.size()) return 0;
  std::memcpy(out, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}

// Lowers in place, one unit at a time, and always reports the full length.
DWORD CharLowerBuffW(wchar_t* text, DWORD length) {
  Locale();
  for (DWORD i = 0; i < length; ++i) {
    const wint_t low = std::towlower(static_cast<wint_t>(text[i]));
    if (low <= 0xFFFF) text[i] = static_cast<wchar_t>(low);  // stays one UTF-16 unit
  }
  return length;
}

// Compares unit by unit up to the shorter length, then by length: "ab" is less than "abc".
// Ignoring case folds both sides to upper case first.
int CompareStringOrdinal(const wchar_t* a, int na, const wchar_t* b, int nb, BOOL ignoreCase) {
  Locale();
  if (na < 0) na = static_cast<int>(std::wcslen(a));
  if (nb < 0) nb = static_cast<int>(std::wcslen(b));
  for (int i = 0; i < na && i < nb; ++i) {
    wint_t x = static_cast<wint_t>(a[i]), y = static_cast<wint_t>(b[i]);
    if (ignoreCase) x = std::towupper(x), y = std::towupper(y);
    if (x != y) return x < y ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  }
  return na == nb ? CSTR_EQUAL : na < nb ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}

// Answers only LOCALE_SSHORTDATE. Any other type, or a buffer shorter than 9 units (8 characters
// plus the terminator), returns 0.
int GetLocaleInfoEx(const wchar_t*, LCTYPE type, wchar_t* data, int size) {
  static const wchar_t kShortDate[] = L"M/d/yyyy";  // the test prefix's English (US) locale
  const int need = static_cast<int>(std::wcslen(kShortDate)) + 1;
  if (type != LOCALE_SSHORTDATE || size < need) return 0;
  std::wmemcpy(data, kShortDate, static_cast<size_t>(need));
  return need;
}

// Rejects years outside 100 to 9999 and out-of-range fields; milliseconds are ignored.
int SystemTimeToVariantTime(SYSTEMTIME* st, double* out) {
  if (st->wYear < 100 || st->wYear > 9999 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
      st->wDay > 31 || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59)
    return FALSE;
  // A day past the month's end rolls over into the next month, as the system does.
  const long long days = DaysFromCivil(st->wYear, st->wMonth, 1) + st->wDay - 1 - kEpoch;
  // Before the zero day the time is subtracted, so the fraction's size still gives the time of
  // day: day -1 at 06:00 is -1.25.
  const double frac = (st->wHour * 3600.0 + st->wMinute * 60.0 + st->wSecond) / 86400.0;
  *out = days >= 0 ? days + frac : days - frac;
  return TRUE;
}

int VariantTimeToSystemTime(double v, SYSTEMTIME* st) {
  // Written as a negated range check so that NaN fails too.
  if (!(v >= -657434.0 && v < 2958466.0)) return FALSE;
  const double whole = std::trunc(v);
  const long long days = static_cast<long long>(whole);
  // Uses the fraction's absolute value, so -1.25 reads back as 6 h. Rounding to whole seconds
  // drops milliseconds.
  long long secs = std::llround(std::fabs(v - whole) * 86400.0);
  long long day = days;
  // Rounding up to a full day moves one day away from zero; for example, 0.9999999 becomes the
  // next day at 00:00:00.
  if (secs >= 86400) { secs -= 86400; day += days >= 0 ? 1 : -1; }
  long long y;
  unsigned m, d;
  CivilFromDays(day + kEpoch, y, m, d);
  if (y < 100 || y > 9999) return FALSE;
  *st = {};
  st->wYear = static_cast<WORD>(y), st->wMonth = static_cast<WORD>(m), st->wDay = static_cast<WORD>(d);
  // The +11 keeps the result non-negative, since % on a negative day number gives a value as low
  // as -6.
  st->wDayOfWeek = static_cast<WORD>(((day + kEpoch) % 7 + 11) % 7);
  st->wHour = static_cast<WORD>(secs / 3600), st->wMinute = static_cast<WORD>(secs / 60 % 60);
  st->wSecond = static_cast<WORD>(secs % 60);
  return TRUE;
}
