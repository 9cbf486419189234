#pragma once
// The record of one row of the scan results: a found file, an empty folder, or the first
// file of a duplicate group.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vtl {

struct TFile {
  std::wstring Path;          // folder with a trailing backslash; an empty folder itself
  std::wstring Name;          // file name; empty for an empty-folder row
  std::uint64_t Size = 0;     // bytes, all 64 bits
  FILETIME LastWriteTime{};   // UTC
  std::uint8_t Safety = 0;    // a TSafety: 0 safe, 1 warning, 2 critical
  std::wstring LinkTarget;    // broken shortcuts: the target read from the shortcut
  // Duplicate groups only; zero elsewhere. The group record holds its members itself, so
  // a group row owns everything it shows and a copied row never points into another.
  std::vector<TFile> Duplicates;
  std::uint32_t DuplicateCount = 0;
  std::uint64_t DuplicateSize = 0;
};

}  // namespace vtl
