#include "frame/format.h"

#include <shellapi.h>

#include <cmath>
#include <mutex>
#include <unordered_map>

#include "frame/strings.h"

namespace vtl {

namespace {

// Days from 1 January 1970 of a date of the proleptic Gregorian calendar.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

const long long kBaseDay = DaysFromCivil(1899, 12, 30);

std::wstring Scaled(std::uint64_t n, std::wstring_view sep) {
  static constexpr struct { std::uint64_t unit; const wchar_t* suffix; } kSteps[] = {
      {1073741824ull, L" Gb"}, {1048576ull, L" Mb"}, {1024ull, L" Kb"}};
  for (const auto& s : kSteps) {
    if (n < s.unit) continue;
    const std::uint64_t whole = n / s.unit;
    const unsigned hundredths = static_cast<unsigned>((n % s.unit) * 100 / s.unit);
    std::wstring out = std::to_wstring(whole);
    if (hundredths != 0) {
      out += sep;
      out += static_cast<wchar_t>(L'0' + hundredths / 10);
      out += static_cast<wchar_t>(L'0' + hundredths % 10);
    }
    return out + s.suffix;
  }
  return {};
}

}  // namespace

std::wstring SystemDecimalSeparator() {
  wchar_t buf[8] = {};
  if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buf, 8) > 1) return buf;
  return L".";
}

std::wstring FormatSize(std::uint64_t n, const std::wstring& bytesText) {
  return FormatSize(n, bytesText, SystemDecimalSeparator());
}

std::wstring FormatSize(std::uint64_t n, const std::wstring& bytesText,
                        std::wstring_view decimalSeparator) {
  if (n < 1024) return std::to_wstring(n) + L' ' + bytesText;
  return Scaled(n, decimalSeparator);
}

std::wstring FormatSize64(long long n) { return FormatSize64(n, SystemDecimalSeparator()); }

std::wstring FormatSize64(long long n, std::wstring_view decimalSeparator) {
  if (n < 1024) return std::to_wstring(n) + L" bytes";
  return Scaled(static_cast<std::uint64_t>(n), decimalSeparator);
}

double SystemTimeToDate(const SYSTEMTIME& t) {
  const long long days = DaysFromCivil(t.wYear, t.wMonth, t.wDay) - kBaseDay;
  const int seconds = t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
  return static_cast<double>(days) + seconds / 86400.0;
}

double FileTimeToDate(const FILETIME& fileTime) {
  FILETIME local;
  SYSTEMTIME t;
  if (!::FileTimeToLocalFileTime(&fileTime, &local) || !::FileTimeToSystemTime(&local, &t))
    return 0;
  // The range and resolution of a DOS time stamp, which is what the dates of the lists
  // have always been shown at.
  if (t.wYear < 1980 || t.wYear > 2107) return 0;
  t.wSecond &= ~1;
  return SystemTimeToDate(t);
}

std::wstring DateTimeText(double value) {
  if (!(value >= 0) || value >= 2958466.0) return {};
  long long days = static_cast<long long>(std::floor(value));
  long long seconds = std::llround((value - static_cast<double>(days)) * 86400.0);
  if (seconds >= 86400) {
    ++days;
    seconds -= 86400;
  }
  SYSTEMTIME t{};
  int y;
  unsigned m, d;
  CivilFromDays(days + kBaseDay, y, m, d);
  if (y < 1601 || y > 9999) return {};
  t.wYear = static_cast<WORD>(y);
  t.wMonth = static_cast<WORD>(m);
  t.wDay = static_cast<WORD>(d);
  t.wHour = static_cast<WORD>(seconds / 3600);
  t.wMinute = static_cast<WORD>(seconds / 60 % 60);
  t.wSecond = static_cast<WORD>(seconds % 60);
  // The day of the week is part of some long date formats; work it out like the system.
  t.wDayOfWeek = static_cast<WORD>(((days + kBaseDay) % 7 + 7 + 4) % 7);
  wchar_t date[128] = {}, time[128] = {};
  if (!::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, date, 128, nullptr))
    return {};
  if (seconds == 0) return date;
  if (!::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &t, nullptr, time, 128)) return date;
  return std::wstring(date) + L' ' + time;
}

namespace {

std::wstring LowerExtension(const std::wstring& path) {
  const size_t dot = path.find_last_of(L".\\");
  return dot == std::wstring::npos || path[dot] != L'.' ? std::wstring() : ToLower(path.substr(dot));
}

bool HasOwnIcon(const std::wstring& extension) {
  return extension == L".exe" || extension == L".lnk" || extension == L".ico";
}

}  // namespace

FileTypeInfo GetFileTypeInfo(const std::wstring& path) {
  // A list of 200,000 rows asks for each row it shows: the answers are kept.
  static std::mutex lock;
  static std::unordered_map<std::wstring, FileTypeInfo> byExtension;
  static std::unordered_map<std::wstring, int> ownIcons;
  const std::wstring extension = LowerExtension(path);
  FileTypeInfo out;
  {
    std::lock_guard<std::mutex> hold(lock);
    auto known = byExtension.find(extension);
    if (known != byExtension.end()) {
      out = known->second;
    } else {
      SHFILEINFOW info{};
      // Asked by the extension alone: a file that is gone (or on a drive that is slow to
      // answer) gets the same type and icon as one that is there, without touching the disk.
      if (::SHGetFileInfoW(path.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                           SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES)) {
        out.icon = info.iIcon;
        out.typeName = info.szTypeName;
        byExtension.emplace(extension, out);
      }
    }
    if (!HasOwnIcon(extension)) return out;
    auto own = ownIcons.find(ToLower(path));
    if (own != ownIcons.end()) {
      out.icon = own->second;
      return out;
    }
  }
  // Read from the file itself, outside the lock: the shell may take a moment.
  SHFILEINFOW info{};
  if (!::SHGetFileInfoW(path.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
    return out;  // gone or unreadable: the picture of its kind
  out.icon = info.iIcon;
  std::lock_guard<std::mutex> hold(lock);
  ownIcons.emplace(ToLower(path), out.icon);
  return out;
}

}  // namespace vtl

namespace vtl {

int FolderIconIndex() {
  SHFILEINFOW sfi{};
  ::SHGetFileInfoW(L"folder", FILE_ATTRIBUTE_DIRECTORY, &sfi, sizeof sfi,
                   SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
  return sfi.iIcon;
}

}  // namespace vtl
