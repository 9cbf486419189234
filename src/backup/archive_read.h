#pragma once
// Reading back what the archive routine wrote: one member into memory (decrypting the
// traditional ZIP encryption when a password is given) and the backup list member that the
// restore walks.
#include <cstdint>
#include <string>
#include <vector>

namespace vtl {

enum class MemberRead {
  Ok,
  NoArchive,      // missing, not a ZIP archive, or damaged
  NotFound,       // no member of that name
  NeedPassword,   // the member is encrypted and no password was given
  WrongPassword,  // the password check of the encryption header failed
  Damaged,        // the data does not inflate or its CRC does not match
  TooLarge,       // larger than the caller allowed
};

// Reads the member whose name matches (case-insensitive, "/" and "\" alike) into bytes.
// When the name occurs more than once, the last one wins (it is the newest).
MemberRead ReadArchiveMember(const std::wstring& archivePath, const std::wstring& memberName,
                             const std::wstring& password, std::string& bytes,
                             uint64_t maxBytes = 64ull << 20);

// Splits the list member's text into its lines: UTF-8 (with or without a byte-order mark),
// otherwise the system code page, as older lists were written; CR LF or LF line ends; empty
// lines are dropped.
std::vector<std::wstring> ParseBackupList(const std::string& bytes);

// Reads "~backupfilelist.tmp" of a backup archive. The member is written unencrypted, so the
// password only matters for lists that another tool encrypted.
MemberRead ReadBackupList(const std::wstring& archivePath, const std::wstring& password,
                          std::vector<std::wstring>& lines);

// The traditional ZIP encryption's key stream, for reading encrypted members.
class ZipCryptoKeys {
public:
  explicit ZipCryptoKeys(const std::string& password);
  uint8_t Decode(uint8_t c);
  uint8_t Encode(uint8_t c);

private:
  void Update(uint8_t c);
  uint8_t Stream() const;
  uint32_t k0_, k1_, k2_;
};

// The bytes a password is given to the encryption as (UTF-8). The reader and the writer
// must agree on it.
std::string ZipPasswordBytes(const std::wstring& password);

}  // namespace vtl
