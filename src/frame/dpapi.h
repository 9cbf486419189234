#pragma once
// Secrets the program must keep (FTP and run-as passwords) are stored protected for the
// current Windows user, never in clear. The protected form is printable text so it fits
// an INI value or a text field: a fixed marker followed by base64.
#include <optional>
#include <string>
#include <string_view>

namespace vtl {

// Marks a value as protected. Anything stored without it predates protection.
inline constexpr std::wstring_view kProtectedPrefix = L"dpapi:";

bool IsProtectedText(std::wstring_view stored);

// Protects clear text for the current user; nothing when the system refuses.
std::optional<std::wstring> ProtectText(std::wstring_view clear);

// Gives back the clear text of a value made by ProtectText; nothing when the value is
// not one (no marker, bad base64, a damaged blob, or a blob of another user or machine).
std::optional<std::wstring> UnprotectText(std::wstring_view stored);

// Strict base64 (standard alphabet, with padding). Decoding fails on anything else.
std::wstring Base64Encode(std::string_view bytes);
std::optional<std::string> Base64Decode(std::wstring_view text);

}  // namespace vtl
