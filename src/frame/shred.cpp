#include "frame/shred.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "frame/door.h"
#include "frame/fsutil.h"
#include "frame/win/handles.h"

namespace vtl {

namespace {

constexpr size_t kBufferSize = 65536;
// Blocks are one byte shorter than the buffers; the last byte of a buffer is never written.
constexpr DWORD kBlockSize = 65535;

// The three pattern buffers are made once; the random one is refilled for every file.
class ShredBuffers {
public:
  ShredBuffers()
      : zeros_(kBufferSize, 0x00), ones_(kBufferSize, 0xFF), random_(kBufferSize), gen_(Seed()) {}

  const unsigned char* Zeros() const { return zeros_.data(); }
  const unsigned char* Ones() const { return ones_.data(); }
  const unsigned char* Random() const { return random_.data(); }

  void RefillRandom() {
    std::uniform_int_distribution<int> byte(0, 254);
    for (auto& b : random_) b = static_cast<unsigned char>(byte(gen_));
  }

private:
  static std::mt19937 Seed() {
    std::random_device device;
    std::seed_seq seq{device(), device(), device(), device(), device(), device(), device(),
                      device()};
    return std::mt19937(seq);
  }

  std::vector<unsigned char> zeros_, ones_, random_;
  std::mt19937 gen_;
};

ShredBuffers& Buffers() {
  static ShredBuffers buffers;
  return buffers;
}

// One pass over the whole open file from its start. The pass is flushed before the next
// one: a pass that only reached the cache would leave the old bytes on the disk while the
// shred reports success.
bool WritePass(HANDLE file, const unsigned char* buffer, ProgressSink* progress, const WorkControl& work) {
  LARGE_INTEGER size = {};
  if (!::GetFileSizeEx(file, &size)) return false;
  LARGE_INTEGER start = {};
  if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
  const auto total = static_cast<std::uint64_t>(size.QuadPart);
  std::uint64_t position = 0;
  while (position < total) {
    const auto block = static_cast<DWORD>(std::min<std::uint64_t>(total - position, kBlockSize));
    DWORD written = 0;
    if (!::WriteFile(file, buffer, block, &written, nullptr) || written == 0) return false;
    position += written;
    if (progress) progress->SetPosition(progress->Position() + written / 7);
    work.Pump();
    if (work.Stopped()) return false;
  }
  return ::FlushFileBuffers(file) != 0;
}

// The seven passes on a file open for writing.
bool OverwriteOpen(HANDLE file, ProgressSink* progress, const WorkControl& work) {
  if (progress) {
    LARGE_INTEGER size = {};
    ::GetFileSizeEx(file, &size);
    progress->SetMax(size.QuadPart);
    progress->SetPosition(0);
  }
  work.Pump();

  ShredBuffers& buffers = Buffers();
  buffers.RefillRandom();

  // Hidden and system attributes go with the read-only one: nothing marks the file after.
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = FILE_ATTRIBUTE_ARCHIVE;
  ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
  // The first pass may fail (a file another program still closes): the passes after it
  // decide.
  WritePass(file, buffers.Zeros(), progress, work);
  if (work.Stopped()) return false;

  const unsigned char* const rest[] = {buffers.Ones(),  buffers.Zeros(), buffers.Ones(),
                                       buffers.Zeros(), buffers.Ones(),  buffers.Random()};
  for (const unsigned char* buffer : rest) {
    if (!WritePass(file, buffer, progress, work)) return false;
  }

  if (progress) {
    progress->SetMax(0);
    progress->SetPosition(0);
  }
  return true;
}

}  // namespace

bool OverwriteFile(const std::wstring& path, ProgressSink* progress, const WorkControl& work) {
  ::SetFileAttributesW(LongPath(path).c_str(), FILE_ATTRIBUTE_ARCHIVE);
  win::FileHandle file(::CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  return file && OverwriteOpen(file.get(), progress, work);
}

ShredResult ShredFile(const std::wstring& path, ProgressSink* progress, const WorkControl& work) {
  const std::wstring longPath = LongPath(path);
  {
    win::FileHandle file(::CreateFileW(longPath.c_str(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return IsGone(path) ? ShredResult::Absent : ShredResult::Failed;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) return ShredResult::Failed;
    if (info.nNumberOfLinks > 1) {
      // The bytes belong to every name of the file: the names kept must keep them.
      // Attributes belong to every name too, so a read-only one is not made writable here.
      file.reset();
      const door::Outcome o = door::RemoveFile(path);
      if (o.refusal == door::Refusal::Link) return ShredResult::Link;
      if (!o) ::SetLastError(o.Code());
      return o ? ShredResult::NameRemoved : ShredResult::Failed;
    }
  }
  door::FileOptions options;
  options.clearReadOnly = true;
  options.overwrite = [&](HANDLE file) {
    if (OverwriteOpen(file, progress, work)) return door::Outcome::Ok();
    return work.Stopped() ? door::Outcome::Refused(door::Refusal::Cancelled) : door::Outcome::System(::GetLastError());
  };
  const door::Outcome o = door::RemoveFile(path, options);
  switch (o.refusal) {
    case door::Refusal::None: return ShredResult::Shredded;
    case door::Refusal::Missing: return IsGone(path) ? ShredResult::Absent : ShredResult::Failed;
    case door::Refusal::Link: return ShredResult::Link;
    case door::Refusal::Cancelled: return ShredResult::Cancelled;
    default: ::SetLastError(o.Code()); return ShredResult::Failed;
  }
}

}  // namespace vtl
