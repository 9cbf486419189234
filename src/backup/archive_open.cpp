// Opening an archive file by its (Unicode) path; what is read from it is in archive_read.cpp,
// which has no file access of its own and so is fuzzed natively as well.
#include <windows.h>

#include <unzip.h>
#include <iowin32.h>  // after zip.h/unzip.h, which it needs

#include "backup/archive.h"
#include "backup/archive_read.h"
#include "backup/member_stream.h"

namespace vtl {
namespace {

struct UnzCloser {
  unzFile f;
  ~UnzCloser() { if (f) unzClose(f); }
};

}  // namespace

MemberRead ReadArchiveMember(const std::wstring& archivePath, const std::wstring& memberName,
                             const std::wstring& password, std::string& bytes, uint64_t maxBytes) {
  bytes.clear();
  zlib_filefunc64_def io{};
  fill_win32_filefunc64W(&io);
  unzFile in = unzOpen2_64(archivePath.c_str(), &io);
  if (!in) return MemberRead::NoArchive;
  UnzCloser closer{in};

  return ReadArchiveMemberOf(in, memberName, password, bytes, maxBytes);
}

MemberRead ReadBackupList(const std::wstring& archivePath, const std::wstring& password,
                          std::vector<std::wstring>& lines) {
  lines.clear();
  std::string bytes;
  MemberRead r = ReadArchiveMember(archivePath, kBackupListName, password, bytes);
  if (r == MemberRead::Ok) lines = ParseBackupList(bytes);
  return r;
}

}  // namespace vtl
