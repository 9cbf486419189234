/*
 * Streams one archive member through minizip in one of three ways. Unencrypted members pass
 * straight through unzReadCurrentFile. Encrypted stored members are read raw and decoded byte by
 * byte. Encrypted deflated members are read raw, decoded a chunk at a time by Refill and inflated
 * here. Every Read adds its output to a running CRC and byte count, which Close compares with the
 * member's header. The calls go Open, then Read until it gives 0, then Close; the destructor
 * closes a member left open.
 */
#include "backup/member_stream.h"

#include "backup/archive_read.h"

namespace vtl {
namespace {
// How many raw, still-encrypted bytes Refill pulls from minizip at once (256 KiB).
constexpr unsigned kRawChunk = 256u << 10;
}

MemberStream::~MemberStream() {
  if (open_) Close();
}

MemberStream::Result MemberStream::Open(unzFile in, const std::string& password) {
  in_ = in;
  unz_file_info64 fi;
  if (unzGetCurrentFileInfo64(in, &fi, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return Result::Damaged;
  // Only stored (0) and deflated members can be read; any other method is reported as damage.
  if (fi.compression_method != 0 && fi.compression_method != Z_DEFLATED) return Result::Damaged;
  encrypted_ = fi.flag & 1;
  stored_ = fi.compression_method == 0;
  expectedSize_ = fi.uncompressed_size;
  expectedCrc_ = fi.crc;
  crc_ = crc32(0, nullptr, 0);
  if (!encrypted_) {
    if (unzOpenCurrentFile(in) != UNZ_OK) return Result::Damaged;
    open_ = true;
    return Result::Ok;
  }
  // Returned before the member is opened, so open_ stays false and neither Close nor the
  // destructor touches minizip.
  if (password.empty()) return Result::NeedPassword;
  int method = 0, level = 0;
  // Raw mode (last argument 1) makes minizip hand back the encrypted bytes undecompressed; the
  // 12-byte encryption header must fit in them.
  if (fi.compressed_size < 12 || unzOpenCurrentFile2(in, &method, &level, 1) != UNZ_OK) return Result::Damaged;
  // Set before the header check, so a member turned away for its password is still closed by Close
  // or the destructor.
  open_ = true;
  ZipCryptoKeys keys(password);
  char header[12];
  if (unzReadCurrentFile(in, header, sizeof header) != static_cast<int>(sizeof header)) return Result::Damaged;
  uint8_t last = 0;
  for (char c : header) last = keys.Decode(static_cast<uint8_t>(c));
  // The last header byte repeats the CRC's high byte, or the time's when the sizes follow
  // the data: it turns away most wrong passwords before anything is written.
  const uint8_t expected = (fi.flag & 8) ? static_cast<uint8_t>(fi.dosDate >> 8) : static_cast<uint8_t>(fi.crc >> 24);
  if (last != expected) return Result::WrongPassword;
  // Kept after the 12 header bytes went through them: decoding the data continues from that key
  // state.
  keysState_ = keys;
  if (!stored_) {
    // Negative window bits: the member holds bare deflate data with no zlib header.
    if (inflateInit2(&z_, -MAX_WBITS) != Z_OK) return Result::Damaged;
    inflating_ = true;
  }
  return Result::Ok;
}

bool MemberStream::Refill() {
  raw_.resize(kRawChunk);
  int n = unzReadCurrentFile(in_, raw_.data(), kRawChunk);
  if (n < 0) return false;
  raw_.resize(static_cast<size_t>(n));
  // A zero-byte read marks the raw end; avail_in then stays 0.
  if (n == 0) rawEnd_ = true;
  for (char& c : raw_) c = static_cast<char>(keysState_->Decode(static_cast<uint8_t>(c)));
  z_.next_in = reinterpret_cast<Bytef*>(raw_.data());
  z_.avail_in = static_cast<uInt>(raw_.size());
  return true;
}

int MemberStream::Read(char* buf, unsigned size) {
  if (!open_ || failed_) return -1;
  int n = 0;
  if (!encrypted_) {
    n = unzReadCurrentFile(in_, buf, size);
  } else if (stored_) {
    n = unzReadCurrentFile(in_, buf, size);
    if (n > 0)
      for (int i = 0; i < n; ++i) buf[i] = static_cast<char>(keysState_->Decode(static_cast<uint8_t>(buf[i])));
  } else {
    if (ended_) return 0;
    z_.next_out = reinterpret_cast<Bytef*>(buf);
    z_.avail_out = size;
    // Loops until inflate has produced at least one byte, refilling raw input as it runs dry.
    while (z_.avail_out == size) {
      if (z_.avail_in == 0 && !rawEnd_ && !Refill()) {
        n = -1;
        break;
      }
      int r = inflate(&z_, Z_NO_FLUSH);
      if (r == Z_STREAM_END) {
        ended_ = true;
        break;
      }
      // A buffer error is tolerated only while more raw input can still come.
      if (r != Z_OK && !(r == Z_BUF_ERROR && !rawEnd_)) {
        n = -1;
        break;
      }
      if (rawEnd_ && z_.avail_in == 0 && z_.avail_out == size) {
        n = -1;  // the data ended before the stream did
        break;
      }
    }
    if (n == 0) n = static_cast<int>(size - z_.avail_out);
  }
  // failed_ sticks: every later Read returns -1 and Close reports the member as unsound.
  if (n < 0) {
    failed_ = true;
    return n;
  }
  crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(buf), static_cast<uInt>(n));
  produced_ += static_cast<uint64_t>(n);
  return n;
}

MemberStream::Result MemberStream::Close() {
  if (!open_) return Result::Damaged;
  open_ = false;
  int closed = unzCloseCurrentFile(in_);
  if (inflating_) inflateEnd(&z_);
  inflating_ = false;
  // For encrypted members minizip's own close result is not counted; only the produced size and
  // the CRC decide.
  const bool sound = !failed_ && produced_ == expectedSize_ && crc_ == expectedCrc_ &&
                     (encrypted_ ? true : closed == UNZ_OK);
  if (sound) return Result::Ok;
  // One wrong password in 256 passes the header test; it shows here.
  return encrypted_ ? Result::WrongPassword : Result::Damaged;
}

}  // namespace vtl
