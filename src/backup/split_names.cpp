// The split format's names and header, without file access (also fuzzed natively).
#include <cstring>

#include "backup/splitter.h"

namespace vtl {

namespace {

// Gives the index of the last dot that comes after the last separator, or the path's length when
// there is none; "C:\a.b\file" has its dot before the separator, so it yields the length.
size_t ExtensionStart(const std::wstring& path) {
  const size_t sep = path.find_last_of(L"\\/:");
  const size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos || (sep != std::wstring::npos && dot < sep)) return path.size();
  return dot;
}

}  // namespace

std::wstring ChangeFileExt(const std::wstring& path, const std::wstring& ext) {
  return path.substr(0, ExtensionStart(path)) + ext;
}

// The volume number is zero-padded to at least three digits and replaces the extension of the
// previous name: k=7 gives ".007", k=1234 gives ".1234".
std::wstring VolumeName(const std::wstring& previous, unsigned k) {
  std::wstring digits = std::to_wstring(k);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), L'0');
  return ChangeFileExt(previous, L"." + digits);
}

std::wstring FirstVolumeName(const std::wstring& folder, const std::wstring& source) {
  const size_t sep = source.find_last_of(L"\\/:");
  std::wstring name = sep == std::wstring::npos ? source : source.substr(sep + 1);
  const std::wstring ext = name.substr(ExtensionStart(name));
  if (!ext.empty()) name = name.substr(0, name.find(ext));
  std::wstring out = folder;
  if (!out.empty() && out.back() != L'\\') out += L'\\';
  return out + name + L".spl";
}

// Layout: 29 signature bytes, a zero byte, then the count's low and high bytes, so only its low 16
// bits are stored.
void MakeSplitHeader(unsigned volumes, uint8_t (&header)[kSplitHeaderSize]) {
  std::memcpy(header, kSplitSignature, 29);
  header[29] = 0;
  header[30] = static_cast<uint8_t>(volumes & 0xFF);
  header[31] = static_cast<uint8_t>((volumes >> 8) & 0xFF);
}

bool ReadSplitHeader(const uint8_t* bytes, size_t size, unsigned& volumes) {
  if (size < static_cast<size_t>(kSplitHeaderSize) || std::memcmp(bytes, kSplitSignature, 29) != 0 ||
      bytes[29] != 0)
    return false;
  // Little-endian, mirroring MakeSplitHeader: bytes 0x2C, 0x01 give 300.
  volumes = bytes[30] | (bytes[31] << 8);
  return true;
}

}  // namespace vtl
