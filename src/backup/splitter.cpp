#include "backup/splitter.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "frame/door.h"
#include "frame/fsutil.h"
#include "frame/strings.h"
#include "frame/win/handles.h"

namespace vtl {

namespace {

// The copy goes in pieces of at most this much, whatever the volume size: a 1 GiB volume
// does not need a 1 GiB buffer, and progress moves within a volume.
constexpr long long kChunk = 4 << 20;

bool Exists(const std::wstring& path) {
  const DWORD a = ::GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring FullPath(const std::wstring& path) {
  wchar_t buf[MAX_PATH * 4];
  const DWORD n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(std::size(buf)), buf, nullptr);
  return n > 0 && n < std::size(buf) ? std::wstring(buf, n) : path;
}

bool SamePath(const std::wstring& a, const std::wstring& b) { return EqualsNoCase(FullPath(a), FullPath(b)); }

SplitResult Fail(SplitError e, const std::wstring& path, unsigned long code = 0) { return {e, path, code}; }

uint16_t Percent(long long part, long long whole) {
  return whole <= 0 ? 100 : static_cast<uint16_t>(std::min<long long>(100, part * 100 / whole));
}

bool WriteAll(HANDLE h, const char* data, DWORD n) {
  DWORD done = 0;
  return ::WriteFile(h, data, n, &done, nullptr) && done == n;
}

// Removes the files in `paths` unless dismissed: what a failed operation leaves behind
// (files it made itself, so the door's own-file form).
class Leftovers {
public:
  void Add(const std::wstring& p) { paths_.push_back(p); }
  void Keep() { paths_.clear(); }
  ~Leftovers() {
    for (const std::wstring& p : paths_) door::RemoveOwnFile(FullPath(p));
  }

private:
  std::vector<std::wstring> paths_;
};

}  // namespace

void TFileSplitter::SetFileName(const std::wstring& name) {
  if (name == fileName_) return;
  fileName_ = name;
  if (!splitNameExplicit_) splitFileName_ = ChangeFileExt(name, L".SPL");
}

void TFileSplitter::SetSplitFileName(const std::wstring& name) {
  if (name == splitFileName_) return;
  splitFileName_ = name;
  splitNameExplicit_ = true;
}

void TFileSplitter::SetReduceFirstSizeBy(long long value) {
  if (Size - kSplitHeaderSize - value > 0) reduceFirstSizeBy_ = value;
}

long long TFileSplitter::PlannedVolumes(long long inputSize) const {
  if (Size <= 0) return 0;
  return (inputSize + kSplitHeaderSize + reduceFirstSizeBy_ + Size - 1) / Size;
}

std::vector<std::wstring> TFileSplitter::PlannedVolumeNames() const {
  std::vector<std::wstring> names;
  WIN32_FILE_ATTRIBUTE_DATA a{};
  if (!::GetFileAttributesExW(fileName_.c_str(), GetFileExInfoStandard, &a)) return names;
  const long long size = (static_cast<long long>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
  const long long count = std::min<long long>(PlannedVolumes(size), kMaxVolumes);
  std::wstring name = splitFileName_.empty() ? ChangeFileExt(fileName_, L".SPL") : splitFileName_;
  for (long long k = 1; k <= count; ++k) {
    names.push_back(name);
    name = VolumeName(name, static_cast<unsigned>(k));
  }
  return names;
}

bool TFileSplitter::VolumeSizeAllowed(uint16_t diskId, long long size) const {
  if (diskId <= 1) return std::min(size, Size - reduceFirstSizeBy_) > kSplitHeaderSize;
  return size > 0;
}

SplitResult TFileSplitter::Split() {
  if (!Exists(fileName_)) return Fail(SplitError::InputMissing, fileName_);
  if (splitFileName_.empty()) splitFileName_ = ChangeFileExt(fileName_, L".SPL");
  win::FileHandle in(::CreateFileW(fileName_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!in) return Fail(SplitError::ReadFailed, fileName_, ::GetLastError());
  LARGE_INTEGER li{};
  if (!::GetFileSizeEx(in.get(), &li)) return Fail(SplitError::ReadFailed, fileName_, ::GetLastError());
  const long long inputSize = li.QuadPart;

  const long long firstLimit = Size - reduceFirstSizeBy_;
  if (Size <= kSplitHeaderSize || firstLimit <= kSplitHeaderSize)
    return Fail(SplitError::SizeRefused, splitFileName_);
  const long long planned = PlannedVolumes(inputSize);
  if (planned > kMaxVolumes) return Fail(SplitError::TooManyVolumes, splitFileName_);
  MakeSplitHeader(static_cast<unsigned>(planned), header_);
  const auto numOfDisks = static_cast<uint16_t>(planned);

  // Existing volume names are asked about once, before anything is written.
  bool asked = false;
  for (const std::wstring& name : PlannedVolumeNames()) {
    if (SamePath(name, fileName_)) return Fail(SplitError::OverlapsInput, name);
    if (!asked && Exists(name)) {
      asked = true;
      if (OnConfirmOverwrite && !OnConfirmOverwrite()) return Fail(SplitError::OverwriteRefused, name);
    }
  }

  Leftovers written;
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  long long position = 0;
  unsigned n = 1;
  std::wstring name = splitFileName_;
  bool cont = true;
  // At least one volume: an empty input still gets its header, so it combines again.
  do {
    if (n > kMaxVolumes) return Fail(SplitError::TooManyVolumes, name);
    if (OnNeedDisk)
      do OnNeedDisk(static_cast<uint16_t>(n), numOfDisks, cont);
      while (!cont);
    const long long limit = n == 1 ? firstLimit : std::min(BufferSize, Size);
    const long long step = n == 1 ? std::min(BufferSize, limit) - kSplitHeaderSize : limit;
    if (step <= 0) return Fail(SplitError::SizeRefused, name);
    if (SamePath(name, fileName_)) return Fail(SplitError::OverlapsInput, name);
    const bool replacing = Exists(name);
    if (replacing && !asked) {
      asked = true;
      if (OnConfirmOverwrite && !OnConfirmOverwrite()) return Fail(SplitError::OverwriteRefused, name);
    }
    // A volume that replaces an earlier one is written beside it and swapped in whole.
    const std::wstring target = FullPath(name);
    const std::wstring writing = replacing ? door::TempBeside(target) : target;
    win::FileHandle out(::CreateFileW(LongPath(writing).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out) return Fail(SplitError::WriteFailed, name, ::GetLastError());
    written.Add(writing);
    long long counter = 0;
    if (n == 1) {
      if (!WriteAll(out.get(), reinterpret_cast<const char*>(header_), kSplitHeaderSize))
        return Fail(SplitError::WriteFailed, name, ::GetLastError());
      counter = kSplitHeaderSize;
    }
    while (counter < limit && position < inputSize) {
      const long long want = std::min({limit - counter, step, kChunk, inputSize - position});
      DWORD got = 0;
      if (!::ReadFile(in.get(), buffer.get(), static_cast<DWORD>(want), &got, nullptr) || got == 0)
        return Fail(SplitError::ReadFailed, fileName_, ::GetLastError());
      if (!WriteAll(out.get(), buffer.get(), got)) return Fail(SplitError::WriteFailed, name, ::GetLastError());
      counter += got;
      position += got;
      if (OnProgress) OnProgress(Percent(counter, limit));
    }
    if (!::CloseHandle(out.release())) return Fail(SplitError::WriteFailed, name, ::GetLastError());
    if (replacing) {
      const door::Outcome o = door::SwapIn(writing, target);
      if (!o) return Fail(SplitError::WriteFailed, name, o.Code());
      written.Add(target);  // ours now: a later failure takes it back out like the others
    }
    name = VolumeName(name, n);
    ++n;
  } while (position < inputSize);
  written.Keep();
  // An earlier, longer split of the same name (one cut short as well) leaves volumes past
  // the new last one, and a combine would join them onto this file: they belong to the set
  // the user agreed to replace and go with it.
  if (asked)
    for (; n <= kMaxVolumes + 1 && Exists(name); name = VolumeName(name, n++)) door::RemoveFile(FullPath(name));
  return {};
}

SplitResult TFileSplitter::Combine() {
  if (!Exists(splitFileName_)) return Fail(SplitError::InputMissing, splitFileName_);
  if (fileName_.empty()) fileName_ = ChangeFileExt(splitFileName_, L".XXX");
  unsigned counted = 0;
  // The output must not be one of the volumes it is made from.
  {
    std::wstring name = splitFileName_;
    for (unsigned k = 1; Exists(name); name = VolumeName(name, k++))
      if (SamePath(name, fileName_)) return Fail(SplitError::OverlapsInput, name);
  }
  {
    win::FileHandle first(::CreateFileW(splitFileName_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    DWORD got = 0;
    if (!first) return Fail(SplitError::ReadFailed, splitFileName_, ::GetLastError());
    if (!::ReadFile(first.get(), header_, kSplitHeaderSize, &got, nullptr) ||
        !ReadSplitHeader(header_, got, counted))
      return Fail(SplitError::NotASplitFile, splitFileName_);
  }

  // Every volume the header counts is there before anything is written, and the output
  // is made under a temporary name: an existing file of the output's name is replaced only
  // by a complete result, never lost to a combine that fails (a missing volume, a full disk).
  {
    std::wstring name = splitFileName_;
    for (unsigned k = 1; k < counted; ++k) {
      name = VolumeName(name, k);
      if (!Exists(name)) return Fail(SplitError::MissingVolume, name);
    }
  }
  const std::wstring output = FullPath(fileName_);
  const std::wstring temp = door::TempBeside(output);
  win::FileHandle out(::CreateFileW(LongPath(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) return Fail(SplitError::WriteFailed, fileName_, ::GetLastError());
  Leftovers partial;
  partial.Add(temp);
  struct CloseFirst {  // the output is closed before Leftovers removes it
    win::FileHandle& h;
    ~CloseFirst() { h.reset(); }
  } closeFirst{out};

  std::unique_ptr<char[]> buffer(new char[kChunk]);
  unsigned n = 0;
  std::wstring name = splitFileName_;
  bool cont = true;
  while (cont) {
    if (OnNeedDisk) {
      OnNeedDisk(static_cast<uint16_t>(n + 1), static_cast<uint16_t>(n == 0 ? 0 : counted), cont);
      if (!cont) break;
    }
    if (!Exists(name)) break;
    win::FileHandle in(::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER li{};
    if (!in || !::GetFileSizeEx(in.get(), &li)) return Fail(SplitError::ReadFailed, name, ::GetLastError());
    long long done = 0;
    const long long volumeSize = li.QuadPart;
    if (n == 0) {
      LARGE_INTEGER skip{};
      skip.QuadPart = kSplitHeaderSize;
      if (!::SetFilePointerEx(in.get(), skip, nullptr, FILE_BEGIN))
        return Fail(SplitError::ReadFailed, name, ::GetLastError());
      done = kSplitHeaderSize;
    }
    for (;;) {
      DWORD got = 0;
      if (!::ReadFile(in.get(), buffer.get(), static_cast<DWORD>(kChunk), &got, nullptr))
        return Fail(SplitError::ReadFailed, name, ::GetLastError());
      if (got == 0) break;
      if (!WriteAll(out.get(), buffer.get(), got)) return Fail(SplitError::WriteFailed, fileName_, ::GetLastError());
      done += got;
      if (OnProgress) OnProgress(Percent(done, volumeSize));
    }
    ++n;
    name = VolumeName(name, n);
  }
  // Volumes of a variable-size split can outnumber the count (it is computed from the
  // largest size), never fall short of it.
  if (n < counted) return Fail(SplitError::MissingVolume, name);
  if (!::FlushFileBuffers(out.get()) || !::CloseHandle(out.release()))
    return Fail(SplitError::WriteFailed, fileName_, ::GetLastError());
  partial.Keep();
  // The swap also refuses an output the rules protect (a link, a protected folder).
  if (const door::Outcome o = door::SwapIn(temp, output); !o) return Fail(SplitError::WriteFailed, fileName_, o.Code());
  return {};
}

}  // namespace vtl
