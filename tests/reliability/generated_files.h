#pragma once
// Files whose bytes follow from a seed, so a test can write thousands of them and later
// compare every byte without keeping a copy: random bytes, text, and sparse files past
// 4 GiB with data only in a few blocks (one of them across the 4 GiB line).
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vtl::test {

enum class FileKind { Random, Text, Sparse };

struct GeneratedFile {
  std::wstring path;  // full path (long paths in their "\\?\" form)
  uint64_t size = 0;
  FileKind kind = FileKind::Random;
  uint64_t seed = 0;
};

// The file's bytes in order, chunk by chunk.
class ContentStream {
public:
  explicit ContentStream(const GeneratedFile& f);
  void Next(char* out, size_t n);

private:
  GeneratedFile f_;
  uint64_t pos_ = 0;
  std::mt19937_64 rng_;
};

// Writes the file (making its folders); false when the system refused.
bool WriteGenerated(const GeneratedFile& f);
// Empty when the file holds exactly the expected bytes, else what differs.
std::string CompareGenerated(const GeneratedFile& f, const std::wstring& path);

// A seeded set of files under root: random sizes (0 bytes to a few MiB), Unicode names,
// names that differ from another file's only in case (in a folder of their own), paths
// past 260 characters, and with sparse > 0 that many files over 4 GiB.
std::vector<GeneratedFile> PlanFiles(const std::wstring& root, uint32_t seed, size_t count, size_t sparse);

// The seed of a run: VTL_ROUNDTRIP_SEED when set, else one from the clock. Printed, so a
// failing run can be replayed.
uint32_t RunSeed();

}  // namespace vtl::test
