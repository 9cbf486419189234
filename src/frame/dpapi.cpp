/*
 * Protects text for storage with the system's CryptProtectData and stores the result as a fixed
 * prefix followed by Base64, and reverses both steps. ProtectText and UnprotectText use the Base64
 * pair defined here, and IsProtectedText recognises the prefix. The clear text the system hands
 * back is wiped from its buffer after being copied out.
 */
#include "frame/dpapi.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstring>

#include "frame/win/handles.h"

namespace vtl {

namespace {

// The standard Base64 alphabet; Base64Value is its inverse and gives -1 for any other character,
// including '='.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(wchar_t c) {
  if (c >= L'A' && c <= L'Z') return c - L'A';
  if (c >= L'a' && c <= L'z') return c - L'a' + 26;
  if (c >= L'0' && c <= L'9') return c - L'0' + 52;
  if (c == L'+') return 62;
  if (c == L'/') return 63;
  return -1;
}

// Names the blob in the system's own records; not a secret.
constexpr wchar_t kDescription[] = L"Vantrel 2";

}  // namespace

std::wstring Base64Encode(std::string_view bytes) {
  std::wstring out;
  // Every three bytes become four characters, rounded up: 5 bytes reserve 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += static_cast<wchar_t>(kAlphabet[(v >> 18) & 63]);
    out += static_cast<wchar_t>(kAlphabet[(v >> 12) & 63]);
    out += static_cast<wchar_t>(kAlphabet[(v >> 6) & 63]);
    out += static_cast<wchar_t>(kAlphabet[v & 63]);
  }
  // One leftover byte gives two characters and "==", two give three characters and "=". For the
  // single byte 0x61, v is 0x610000 and the output is "YQ==".
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += static_cast<wchar_t>(kAlphabet[(v >> 18) & 63]);
    out += static_cast<wchar_t>(kAlphabet[(v >> 12) & 63]);
    out += rest == 2 ? static_cast<wchar_t>(kAlphabet[(v >> 6) & 63]) : L'=';
    out += L'=';
  }
  return out;
}

std::optional<std::string> Base64Decode(std::wstring_view text) {
  // Only padded input is accepted: a length that is not a multiple of four is refused.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const wchar_t c = text[i + k];
      // '=' counts as padding only in the last two places of the last group; anywhere else it
      // fails Base64Value and the input is refused.
      if (c == L'=' && last && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return std::nullopt;  // data after padding
      v[k] = Base64Value(c);
      if (v[k] < 0) return std::nullopt;
    }
    const unsigned n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out += static_cast<char>((n >> 16) & 0xFF);
    // Each pad character drops one output byte, so "YQ==" yields one byte.
    if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(n & 0xFF);
  }
  return out;
}

bool IsProtectedText(std::wstring_view stored) {
  // substr stops at the string's end, so text shorter than the prefix simply fails the comparison.
  return stored.substr(0, kProtectedPrefix.size()) == kProtectedPrefix;
}

std::optional<std::wstring> ProtectText(std::wstring_view clear) {
  // The UTF-16 units are protected as they are, so every character survives.
  DATA_BLOB in{static_cast<DWORD>(clear.size() * sizeof(wchar_t)),
               reinterpret_cast<BYTE*>(const_cast<wchar_t*>(clear.data()))};
  DATA_BLOB out{};
  // Forbidding UI makes the call fail rather than prompt the user.
  if (!::CryptProtectData(&in, kDescription, nullptr, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN, &out))
    return std::nullopt;
  // The system allocates out.pbData; owner frees it when the function returns, which is after the
  // Base64 copy has been made.
  win::LocalMem owner(out.pbData);
  return std::wstring(kProtectedPrefix) +
         Base64Encode(std::string_view(reinterpret_cast<const char*>(out.pbData), out.cbData));
}

std::optional<std::wstring> UnprotectText(std::wstring_view stored) {
  if (!IsProtectedText(stored)) return std::nullopt;
  std::optional<std::string> blob = Base64Decode(stored.substr(kProtectedPrefix.size()));
  // An empty or undecodable blob is refused before the system is called.
  if (!blob || blob->empty()) return std::nullopt;
  DATA_BLOB in{static_cast<DWORD>(blob->size()), reinterpret_cast<BYTE*>(blob->data())};
  DATA_BLOB out{};
  if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out))
    return std::nullopt;
  win::LocalMem owner(out.pbData);
  // An odd byte count cannot be UTF-16 text, so the buffer is wiped before the text is refused.
  if (out.cbData % sizeof(wchar_t) != 0) {
    ::SecureZeroMemory(out.pbData, out.cbData);
    return std::nullopt;
  }
  std::wstring clear(out.cbData / sizeof(wchar_t), L'\0');
  // memcpy is skipped for zero bytes, so an empty clear text comes back as an empty string.
  if (out.cbData > 0) std::memcpy(clear.data(), out.pbData, out.cbData);
  ::SecureZeroMemory(out.pbData, out.cbData);
  return clear;
}

}  // namespace vtl
