#pragma once
// Cutting one file into numbered volumes and joining them again. The volume format is a
// public contract (other copies of the program read and write it):
//   volume 1: 32-byte header — "TFileSplitter by Mirtokalunde" (29 ASCII bytes), a 0 byte,
//             the number of volumes as unsigned 16-bit little-endian — then data;
//             Size − ReduceFirstSizeBy bytes in all.
//   later volumes: data only, min(BufferSize, Size) bytes each; the last one may be shorter.
//   names: volume 1 is SplitFileName, volume k+1 is volume k's name with its extension
//          replaced by "." and k in at least three digits (.001 … .999, .1000 …).
// Sizes and positions are 64-bit; a split that would need more volumes than 16 bits count
// is refused, so the count in the header never wraps.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vtl {

inline constexpr char kSplitSignature[] = "TFileSplitter by Mirtokalunde";
inline constexpr int kSplitHeaderSize = 32;
inline constexpr long long kDefaultVolumeSize = 1457664;
inline constexpr unsigned kMaxVolumes = 65535;

enum class SplitError {
  None,
  InputMissing,      // the file to split, or the first volume to combine, does not exist
  SizeRefused,       // a volume would hold no data (the size is not above the header)
  TooManyVolumes,    // more than 65,535 volumes
  OverlapsInput,     // a volume or the output would replace the file being read
  OverwriteRefused,  // existing volumes were not to be replaced
  NotASplitFile,     // the first volume lacks the signature
  MissingVolume,     // fewer volumes were found than the header counts
  ReadFailed,
  WriteFailed,       // creating, erasing or writing a volume or the output
};

struct SplitResult {
  SplitError error = SplitError::None;
  std::wstring path;   // the file the error is about
  unsigned long code = 0;  // the system's error code, when it gave one
  explicit operator bool() const { return error == SplitError::None; }
};

// "name.ext" → "name.<k>" with k in at least three digits.
std::wstring VolumeName(const std::wstring& previous, unsigned k);
// The path with the extension of its file-name part replaced (appended when it has none).
std::wstring ChangeFileExt(const std::wstring& path, const std::wstring& ext);
// The name of the first volume for a split into `folder`: the source's name cut at the
// first occurrence of its own extension, then ".spl".
std::wstring FirstVolumeName(const std::wstring& folder, const std::wstring& source);

// The first volume's header for a split into `volumes` volumes (the low 16 bits).
void MakeSplitHeader(unsigned volumes, uint8_t (&header)[kSplitHeaderSize]);
// The volume count of a first volume's header; false when the bytes are no such header.
bool ReadSplitHeader(const uint8_t* bytes, size_t size, unsigned& volumes);

class TFileSplitter {
public:
  using NeedDiskEvent = std::function<void(uint16_t diskId, uint16_t numOfDisks, bool& cont)>;
  using ProgressEvent = std::function<void(uint16_t percentDone)>;

  const std::wstring& FileName() const { return fileName_; }
  void SetFileName(const std::wstring& name);
  const std::wstring& SplitFileName() const { return splitFileName_; }
  void SetSplitFileName(const std::wstring& name);
  long long Size = kDefaultVolumeSize;
  long long BufferSize = kDefaultVolumeSize;
  long long ReduceFirstSizeBy() const { return reduceFirstSizeBy_; }
  // Kept only when the first volume still holds data afterwards.
  void SetReduceFirstSizeBy(long long value);
  int Tag = 0;
  NeedDiskEvent OnNeedDisk;
  ProgressEvent OnProgress;
  // Asked once, before the first existing volume name would be replaced; no answer
  // (empty) replaces without asking.
  std::function<bool()> OnConfirmOverwrite;

  // The volume count the header will carry for the current input and sizes.
  long long PlannedVolumes(long long inputSize) const;
  // The names of the volumes a split of the current input writes (as the header counts
  // them).
  std::vector<std::wstring> PlannedVolumeNames() const;
  // Whether a size entered before volume `diskId` gives that volume data to hold.
  bool VolumeSizeAllowed(uint16_t diskId, long long size) const;

  // A split that fails removes the volumes it wrote; the input is never touched.
  SplitResult Split();
  // A combine that fails removes its output. Success means every volume the header
  // counts was read.
  SplitResult Combine();

private:
  std::wstring fileName_, splitFileName_;
  bool splitNameExplicit_ = false;
  long long reduceFirstSizeBy_ = 0;
  uint8_t header_[kSplitHeaderSize] = {};
};

}  // namespace vtl
