#pragma once
// Stand-in for the few system declarations the text readers use, so that their own
// sources build natively for fuzzing. Text conversions and case folding are done by the
// C library; dates follow the proleptic Gregorian calendar as the system does. wchar_t is
// 32 bits here, so the targets feed UTF-16 units only, as the system would.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>

using BYTE = unsigned char;
using WORD = unsigned short;
using DWORD = unsigned int;
using BOOL = int;
using LONG = int;
using UINT = unsigned int;
using WCHAR = wchar_t;
using LPCWSTR = const wchar_t*;
using LPWSTR = wchar_t*;
using LCTYPE = DWORD;
using REGSAM = DWORD;
using HANDLE = void*;
using HMODULE = void*;
struct HKEY__;
using HKEY = HKEY__*;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#define WINAPI

#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)
#define HKEY_USERS ((HKEY)(uintptr_t)0x80000003u)
#define HKEY_CURRENT_CONFIG ((HKEY)(uintptr_t)0x80000005u)

#define ERROR_SUCCESS 0

#define FILE_ATTRIBUTE_READONLY 0x1
#define FILE_ATTRIBUTE_HIDDEN 0x2
#define FILE_ATTRIBUTE_SYSTEM 0x4
#define FILE_ATTRIBUTE_ARCHIVE 0x20

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define CP_ACP 0
#define CP_UTF8 65001
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3
#define LOCALE_NAME_USER_DEFAULT nullptr
#define LOCALE_SSHORTDATE 0x1F

struct SYSTEMTIME {
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* in, int inLen, wchar_t* out, int outLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t* in, int inLen, char* out, int outLen,
                        const char* defaultChar, BOOL* usedDefault);
DWORD CharLowerBuffW(wchar_t* text, DWORD length);
int CompareStringOrdinal(const wchar_t* a, int na, const wchar_t* b, int nb, BOOL ignoreCase);
int GetLocaleInfoEx(const wchar_t* locale, LCTYPE type, wchar_t* data, int size);
int SystemTimeToVariantTime(SYSTEMTIME* st, double* out);
int VariantTimeToSystemTime(double v, SYSTEMTIME* st);
inline void* SecureZeroMemory(void* p, size_t n) {
  volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
  while (n--) *b++ = 0;
  return p;
}
