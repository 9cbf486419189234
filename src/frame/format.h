#pragma once
// Texts of sizes and dates shared by the results list, the duplicate groups, the disposal
// actions and the report, and the shell's file type of a path.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vtl {

// The system's decimal separator (the user's locale), "." when it cannot be read.
std::wstring SystemDecimalSeparator();

// Below 1024: the number, a blank and bytesText (the "sBytes" message). Then Kb, Mb and
// Gb (open above) with two decimals truncated, left out when both are 0: 1536 gives
// "1.50 Kb", 1034 "1 Kb", 1048575 "1023.99 Kb". The two-argument form uses the system's
// separator.
std::wstring FormatSize(std::uint64_t n, const std::wstring& bytesText);
std::wstring FormatSize(std::uint64_t n, const std::wstring& bytesText,
                        std::wstring_view decimalSeparator);

// As FormatSize, but below 1024 (negative values too) the fixed text " bytes" follows.
std::wstring FormatSize64(long long n);
std::wstring FormatSize64(long long n, std::wstring_view decimalSeparator);

// A date-time value: days since 30 December 1899, the time of day as the fraction. The
// file time (UTC) is taken in local time at the two-second resolution of a DOS time
// stamp; outside 1980 to 2107 the result is 0.
double FileTimeToDate(const FILETIME& fileTime);
// The date-time value of a local date and time (milliseconds dropped).
double SystemTimeToDate(const SYSTEMTIME& time);

// The user's short date and long time of a date-time value; the time is left out at
// exactly midnight. Empty for a value that is not a date (negative, not a number, after
// 9999).
std::wstring DateTimeText(double value);

struct FileTypeInfo {
  int icon = 0;            // index in the system's small-icon list
  std::wstring typeName;   // as the shell names it, at most 80 characters
};
// The shell's small icon and type name of the path's extension, whether or not the path
// exists. Programs, shortcuts and icon files (.exe, .lnk, .ico) that exist show their own
// picture, read from the file once per path; every other kind is asked once per extension.
FileTypeInfo GetFileTypeInfo(const std::wstring& path);
// The system's small icon of a closed folder.
int FolderIconIndex();

}  // namespace vtl
