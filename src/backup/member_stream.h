#pragma once
// Streams one member of an open archive as plain bytes. The traditional ZIP encryption is
// undone here because minizip's reader is built without it; the CRC is checked at the end,
// so a caller knows a member is sound only when Close says so.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <unzip.h>
#include <zlib.h>

#include "backup/archive_read.h"

namespace vtl {

// ReadArchiveMember on an archive that is already open (its caller closes it).
MemberRead ReadArchiveMemberOf(unzFile in, const std::wstring& memberName, const std::wstring& password,
                               std::string& bytes, uint64_t maxBytes);

class MemberStream {
public:
  enum class Result { Ok, Damaged, WrongPassword, NeedPassword };

  MemberStream() = default;
  ~MemberStream();
  MemberStream(const MemberStream&) = delete;
  MemberStream& operator=(const MemberStream&) = delete;

  // Opens the archive's current member; password as the encryption takes it (UTF-8).
  Result Open(unzFile in, const std::string& password);
  // Plain bytes into buf: > 0 bytes given, 0 at the end, < 0 when the data is damaged.
  int Read(char* buf, unsigned size);
  // Ends the member: Ok only when every byte was read and the CRC and size match.
  Result Close();
  bool Encrypted() const { return encrypted_; }

private:
  bool Refill();

  unzFile in_ = nullptr;
  bool open_ = false, encrypted_ = false, stored_ = false, inflating_ = false, rawEnd_ = false, ended_ = false;
  bool failed_ = false;
  std::optional<ZipCryptoKeys> keysState_;
  z_stream z_{};
  std::vector<char> raw_;
  uint64_t expectedSize_ = 0, produced_ = 0;
  uLong expectedCrc_ = 0, crc_ = 0;
};

}  // namespace vtl
