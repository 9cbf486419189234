/*
 * Reads one member of an open ZIP archive into memory and splits the backup list text into lines.
 * ReadArchiveMemberOf scans every entry, matching names through NameKey, and remembers where the
 * last match was. A plain member is then inflated and CRC-checked by minizip, while an encrypted
 * one is read raw, decoded byte by byte with ZipCryptoKeys, stripped of its 12-byte header and
 * inflated with Inflate. ZipCryptoKeys keeps a three-word key state that every decoded or encoded
 * byte advances, so bytes must pass through it in stream order.
 */
#include "backup/archive_read.h"

#include <windows.h>

#include <algorithm>

#include <unzip.h>
#include <zlib.h>

#include "backup/archive.h"
#include "backup/member_stream.h"
#include "frame/strings.h"

namespace vtl {
namespace {

constexpr unsigned long kUtf8NameFlag = 0x800;
constexpr unsigned kOemUs = 437;

// Brings a member name to the form names are compared in: both separators become "/", trailing
// slashes go (so a folder entry matches its bare name), then lowercase. Example: "Data\Sub\" and
// "data/sub" both become "data/sub".
std::wstring NameKey(std::wstring name) {
  std::replace(name.begin(), name.end(), L'\\', L'/');
  while (!name.empty() && name.back() == L'/') name.pop_back();
  return ToLower(name);
}

// Inflates raw deflate data (negative window bits: no zlib header) in 64 KiB steps and succeeds
// only when the stream reaches its end. The limit is checked after each step, so out may pass it
// by up to one buffer before the failure.
bool Inflate(const std::string& in, uint64_t limit, std::string& out) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  char buf[65536];
  int r = Z_OK;
  while (r == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    r = inflate(&z, Z_NO_FLUSH);
    if (r != Z_OK && r != Z_STREAM_END) break;
    out.append(buf, sizeof buf - z.avail_out);
    if (out.size() > limit) { r = Z_MEM_ERROR; break; }
    // Input used up while the decoder still had output room and had not ended means the data stops
    // short; this ends the loop at once as a failure.
    if (r == Z_OK && z.avail_in == 0 && z.avail_out != 0) { r = Z_DATA_ERROR; break; }
  }
  inflateEnd(&z);
  return r == Z_STREAM_END;
}

}  // namespace

// Starts from the fixed initial key words and feeds every password byte through Update; an empty
// password leaves the initial state.
ZipCryptoKeys::ZipCryptoKeys(const std::string& password)
    : k0_(0x12345678u), k1_(0x23456789u), k2_(0x34567890u) {
  for (char c : password) Update(static_cast<uint8_t>(c));
}

// Mixes one plain byte into the three key words using zlib's CRC-32 table. Encode and Decode both
// feed the plain byte, so the two stay inverse when started from the same password.
void ZipCryptoKeys::Update(uint8_t c) {
  const z_crc_t* table = get_crc_table();
  k0_ = table[(k0_ ^ c) & 0xFF] ^ (k0_ >> 8);
  k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
  k2_ = table[(k2_ ^ (k1_ >> 24)) & 0xFF] ^ (k2_ >> 8);
}

// Takes the next key-stream byte from k2_ alone without changing state; it depends on every plain
// byte fed so far.
uint8_t ZipCryptoKeys::Stream() const {
  uint32_t t = (k2_ | 2) & 0xFFFF;
  return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
}

uint8_t ZipCryptoKeys::Decode(uint8_t c) {
  uint8_t plain = c ^ Stream();
  Update(plain);
  return plain;
}

uint8_t ZipCryptoKeys::Encode(uint8_t c) {
  uint8_t coded = c ^ Stream();
  Update(c);
  return coded;
}

// The password goes in as its UTF-8 bytes, so a non-ASCII password only matches data encrypted
// with the same bytes.
std::string ZipPasswordBytes(const std::wstring& password) { return WideToUtf8(password); }

MemberRead ReadArchiveMemberOf(unzFile in, const std::wstring& memberName, const std::wstring& password,
                               std::string& bytes, uint64_t maxBytes) {
  bytes.clear();
  const std::wstring want = NameKey(memberName);
  bool found = false;
  unz64_file_pos at{};
  // Every entry is visited and each match overwrites at, so the last matching entry is the one
  // read.
  for (int r = unzGoToFirstFile(in); r == UNZ_OK; r = unzGoToNextFile(in)) {
    unz_file_info64 fi;
    char name[4096];
    if (unzGetCurrentFileInfo64(in, &fi, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
      return MemberRead::NoArchive;
    std::string n(name, std::min<size_t>(fi.size_filename, sizeof name - 1));
    // A name without the UTF-8 flag is decoded as code page 437, the ZIP default.
    std::wstring wide = (fi.flag & kUtf8NameFlag) ? Utf8ToWide(n) : CodePageToWide(n, kOemUs);
    if (NameKey(wide) == want && unzGetFilePos64(in, &at) == UNZ_OK) found = true;
  }
  if (!found) return MemberRead::NotFound;
  unz_file_info64 fi;
  if (unzGoToFilePos64(in, &at) != UNZ_OK ||
      unzGetCurrentFileInfo64(in, &fi, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    return MemberRead::NoArchive;
  // The declared size is tested before reading; the loop below still checks the real size, since
  // the declared value need not match the data.
  if (fi.uncompressed_size > maxBytes) return MemberRead::TooLarge;
  if (fi.compression_method != 0 && fi.compression_method != Z_DEFLATED) return MemberRead::Damaged;

  // Bit 0 of the flag marks an encrypted member; a plain one is inflated by minizip, which checks
  // its CRC on close.
  if (!(fi.flag & 1)) {
    if (unzOpenCurrentFile(in) != UNZ_OK) return MemberRead::Damaged;
    char buf[65536];
    int n;
    while ((n = unzReadCurrentFile(in, buf, sizeof buf)) > 0) {
      bytes.append(buf, static_cast<size_t>(n));
      if (bytes.size() > maxBytes) { unzCloseCurrentFile(in); return MemberRead::TooLarge; }
    }
    int closed = unzCloseCurrentFile(in);  // checks the CRC once everything was read
    if (n < 0 || closed != UNZ_OK || bytes.size() != fi.uncompressed_size) {
      bytes.clear();
      return MemberRead::Damaged;
    }
    return MemberRead::Ok;
  }

  if (password.empty()) return MemberRead::NeedPassword;
  // An encrypted member needs at least its 12-byte header. Raw data above twice the allowed size
  // plus 64 KiB is refused before it is read into memory: with maxBytes at 64 MiB, up to 128 MiB +
  // 64 KiB passes.
  if (fi.compressed_size < 12 || fi.compressed_size > maxBytes * 2 + 65536) return MemberRead::TooLarge;
  int method = 0, level = 0;
  // Opening raw (last argument 1) keeps minizip from decoding or inflating, so both are done here.
  if (unzOpenCurrentFile2(in, &method, &level, 1) != UNZ_OK) return MemberRead::Damaged;
  std::string raw;
  raw.reserve(static_cast<size_t>(fi.compressed_size));
  char buf[65536];
  int n;
  while ((n = unzReadCurrentFile(in, buf, sizeof buf)) > 0) raw.append(buf, static_cast<size_t>(n));
  unzCloseCurrentFile(in);
  if (n < 0 || raw.size() != fi.compressed_size) return MemberRead::Damaged;

  std::string pw = ZipPasswordBytes(password);
  ZipCryptoKeys keys(pw);
  ::SecureZeroMemory(pw.data(), pw.size());
  // All bytes, the 12 header bytes included, go through Decode in order, because each byte
  // advances the keys.
  for (char& c : raw) c = static_cast<char>(keys.Decode(static_cast<uint8_t>(c)));
  // The last header byte repeats the CRC's high byte, or the time's when the sizes follow
  // the data: a quick test that turns away most wrong passwords.
  uint8_t expected = (fi.flag & 8) ? static_cast<uint8_t>(fi.dosDate >> 8)
                                   : static_cast<uint8_t>(fi.crc >> 24);
  if (static_cast<uint8_t>(raw[11]) != expected) return MemberRead::WrongPassword;
  // The 12 header bytes are dropped after their check, leaving the compressed data.
  raw.erase(0, 12);
  if (fi.compression_method == 0) {
    bytes = std::move(raw);
  } else if (!Inflate(raw, maxBytes, bytes)) {
    bytes.clear();
    return MemberRead::WrongPassword;  // one wrong password in 256 passes the header test
  }
  // CRC and size of the decoded output are the final test: a wrong password that passes the header
  // byte and still inflates fails here.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
  if (crc != fi.crc || bytes.size() != fi.uncompressed_size) {
    bytes.clear();
    return MemberRead::WrongPassword;
  }
  return MemberRead::Ok;
}

// A byte-order mark is cut off before decoding; text without one is read as UTF-8 when valid,
// otherwise in the ANSI code page. Lines split on LF, a trailing CR is dropped and empty lines are
// skipped: "a\r\n\r\nb" gives "a" and "b".
std::vector<std::wstring> ParseBackupList(const std::string& bytes) {
  std::string_view s(bytes);
  std::wstring text;
  if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") text = Utf8ToWide(s.substr(3));
  else if (IsValidUtf8(s)) text = Utf8ToWide(s);
  else text = CodePageToWide(s, CP_ACP);
  std::vector<std::wstring> lines;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find(L'\n', i);
    if (j == std::wstring::npos) j = text.size();
    std::wstring line = text.substr(i, j - i);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
    i = j + 1;
  }
  return lines;
}

}  // namespace vtl
