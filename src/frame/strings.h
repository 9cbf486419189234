#pragma once
// Text helpers shared by every layer: conversions, case-insensitive comparison, trimming.
#include <initializer_list>
#include <string>
#include <string_view>

namespace vtl {

std::wstring Utf8ToWide(std::string_view s);
std::string WideToUtf8(std::wstring_view s);
// Decodes bytes in the given Windows code page (CP_ACP for the system code page).
std::wstring CodePageToWide(std::string_view s, unsigned codePage);
bool IsValidUtf8(std::string_view s);

std::wstring ToLower(std::wstring_view s);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
std::wstring Trim(std::wstring_view s);

std::wstring ToWString(long long v);
// The language file's texts mark their arguments with "%s": each one, in order, takes the
// next argument; surplus marks stay as they are.
std::wstring FormatText(std::wstring text, std::initializer_list<std::wstring_view> args);
// Parses a whole signed decimal (optional sign, surrounding blanks allowed); false when the
// text is not a number or does not fit.
bool TryParseInt64(std::wstring_view s, long long& out);

}  // namespace vtl
