// The ZIP reader: the archive's directory, the list member read whole (plain and with a
// password) and every member streamed as the restore streams it.
#include <cstring>
#include <vector>

#include <unzip.h>

#include "backup/member_stream.h"
#include "fuzz_input.h"

namespace {

// An archive in memory, for minizip's file functions.
struct Memory {
  const uint8_t* data;
  size_t size;
  // The read cursor; Read clamps to the end and Seek refuses to pass it, so pos stays within size.
  size_t pos = 0;
};

// The name is ignored: the opaque Memory becomes the stream that every other callback receives.
voidpf Open(voidpf opaque, const void*, int) { return opaque; }
uLong Read(voidpf, voidpf stream, void* buf, uLong n) {
  auto* m = static_cast<Memory*>(stream);
  // A short or zero-length read at the end is how minizip sees the end of data.
  const size_t take = std::min<size_t>(n, m->size - m->pos);
  std::memcpy(buf, m->data + m->pos, take);
  m->pos += take;
  return static_cast<uLong>(take);
}
// Nothing is written; the archive is read only.
uLong Write(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T Tell(voidpf, voidpf stream) { return static_cast<Memory*>(stream)->pos; }
long Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* m = static_cast<Memory*>(stream);
  ZPOS64_T base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_CUR ? m->pos : m->size;
  // With offset bounded first, base plus offset is at most twice size and cannot wrap.
  if (offset > m->size || base + offset > m->size) return -1;
  m->pos = static_cast<size_t>(base + offset);
  return 0;
}
int Close(voidpf, voidpf) { return 0; }
int Error(voidpf, voidpf) { return 0; }

unzFile OpenMemory(Memory& m) {
  zlib_filefunc64_def io{};
  io.zopen64_file = Open;
  io.zread_file = Read;
  io.zwrite_file = Write;
  io.ztell64_file = Tell;
  io.zseek64_file = Seek;
  io.zclose_file = Close;
  io.zerror_file = Error;
  // The unzFile keeps a pointer to m, so m must outlive it.
  io.opaque = &m;
  return unzOpen2_64("memory", &io);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each password gets its own Memory and handle, so both reads start from offset 0.
  for (const wchar_t* password : {L"", L"secret"}) {
    Memory m{data, size};
    unzFile in = OpenMemory(m);
    if (!in) return 0;
    std::string bytes;
    // The list member is read only up to 1 << 20 bytes, one MiB.
    const vtl::MemberRead r = vtl::ReadArchiveMemberOf(in, L"~backupfilelist.tmp", password, bytes, 1 << 20);
    // A failed read must leave no partial bytes behind.
    FUZZ_EXPECT(r == vtl::MemberRead::Ok || bytes.empty());
    if (r == vtl::MemberRead::Ok) (void)vtl::ParseBackupList(bytes);
    unzClose(in);
  }
  Memory m{data, size};
  unzFile in = OpenMemory(m);
  if (!in) return 0;
  std::vector<char> buf(4096);
  int members = 0;
  // At most 64 members are streamed, which keeps each run short.
  for (int r = unzGoToFirstFile(in); r == UNZ_OK && members < 64; r = unzGoToNextFile(in), ++members) {
    vtl::MemberStream s;
    if (s.Open(in, "secret") != vtl::MemberStream::Result::Ok) continue;
    // Streaming stops once a member has given 4 << 20 bytes, four MiB, or Read returns zero or
    // less.
    long long total = 0;
    int n;
    while ((n = s.Read(buf.data(), static_cast<unsigned>(buf.size()))) > 0 && total < (4 << 20)) total += n;
    (void)s.Close();
  }
  unzClose(in);
  return 0;
}
