// Date-time values and the reading of stored date-time texts: no file access, so the
// reader is fuzzed natively too.
#include <windows.h>

#include <oleauto.h>

#include <string>
#include <vector>

#include "scheduler/schedfunc.h"

namespace vtl {

namespace {

// The order of day, month and year in the user's short date format, as three letters.
std::wstring DateOrder() {
  wchar_t pattern[128] = {};
  std::wstring order;
  if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SSHORTDATE, pattern, 128) > 0) {
    for (const wchar_t* p = pattern; *p; ++p) {
      const wchar_t c = static_cast<wchar_t>(*p | 0x20);  // lower case
      if ((c == L'd' || c == L'm' || c == L'y') && order.find(c) == std::wstring::npos)
        order += c;
    }
  }
  return order.size() == 3 ? order : L"mdy";
}

}  // namespace

DateTime FromSystemTime(const SYSTEMTIME& st) {
  double v = 0;
  SYSTEMTIME s = st;
  s.wMilliseconds = 0;
  if (!::SystemTimeToVariantTime(&s, &v)) return 0;
  return v;
}

SYSTEMTIME ToSystemTime(DateTime t) {
  SYSTEMTIME st{};
  if (!::VariantTimeToSystemTime(t, &st)) {
    st.wYear = 1899, st.wMonth = 12, st.wDay = 30;
  }
  return st;
}

bool ParseDateTimeText(std::wstring_view text, DateTime& out) {
  std::vector<long> nums;
  bool pm = false, am = false;
  for (size_t i = 0; i < text.size();) {
    if (text[i] >= L'0' && text[i] <= L'9') {
      long v = 0;
      size_t digits = 0;
      for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i, ++digits)
        if (digits < 9) v = v * 10 + (text[i] - L'0');
      nums.push_back(v);
      continue;
    }
    const wchar_t c = static_cast<wchar_t>(text[i] | 0x20);
    if ((c == L'p' || c == L'a') && i + 1 < text.size() && (text[i + 1] | 0x20) == L'm')
      (c == L'p' ? pm : am) = true;
    ++i;
  }
  if (nums.size() == 1) {  // a bare day count ("0": never)
    // A count past the year 9999 is no date: taken as one, it would put the last run so
    // far ahead that the function never came due again.
    SYSTEMTIME st{};
    if (nums[0] != 0 && !::VariantTimeToSystemTime(static_cast<double>(nums[0]), &st)) return false;
    out = static_cast<double>(nums[0]);
    return true;
  }
  if (nums.size() < 3 || nums.size() > 6) return false;
  const std::wstring order = DateOrder();
  SYSTEMTIME st{};
  long y = 0, m = 0, d = 0;
  for (int i = 0; i < 3; ++i)
    (order[i] == L'y' ? y : order[i] == L'm' ? m : d) = nums[i];
  if (y < 100) y += y < 50 ? 2000 : 1900;  // two-digit years of older files
  long h = nums.size() > 3 ? nums[3] : 0, mi = nums.size() > 4 ? nums[4] : 0,
       s = nums.size() > 5 ? nums[5] : 0;
  if (pm && h < 12) h += 12;
  if (am && h == 12) h = 0;
  if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59)
    return false;
  st.wYear = static_cast<WORD>(y), st.wMonth = static_cast<WORD>(m), st.wDay = static_cast<WORD>(d);
  st.wHour = static_cast<WORD>(h), st.wMinute = static_cast<WORD>(mi), st.wSecond = static_cast<WORD>(s);
  double v = 0;
  if (!::SystemTimeToVariantTime(&st, &v)) return false;
  // The conversion rolls 31 Feb over into March; such a text is no date.
  SYSTEMTIME back{};
  if (!::VariantTimeToSystemTime(v, &back) || back.wDay != st.wDay) return false;
  out = v;
  return true;
}

}  // namespace vtl
