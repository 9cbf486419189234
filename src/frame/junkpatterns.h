#pragma once
// The built-in junk-file patterns: the first content of the pattern table and the fixed
// list the scheduler's junk cleaner works with.
#include <span>
#include <string_view>

namespace vtl {

struct JunkPattern {
  std::wstring_view Extension;    // a file-name pattern as the matcher reads it
  std::wstring_view Description;  // what such a file usually is
};

// The 36 patterns, in their fixed order.
std::span<const JunkPattern> DefaultJunkPatterns();

}  // namespace vtl
