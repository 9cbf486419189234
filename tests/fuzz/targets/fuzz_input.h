#pragma once
// What the targets share: the fuzzer's bytes as the system would hand them to a reader,
// and a check that stops the run (a broken property is a finding like a crash).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

// Pairs of bytes as UTF-16 units (little-endian), the form of every wide text on the
// system: wchar_t is wider here, so units never exceed 0xFFFF.
inline std::wstring Units(const uint8_t* data, size_t size) {
  std::wstring out(size / 2, L'\0');
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<wchar_t>(data[2 * i] | (data[2 * i + 1] << 8));
  return out;
}

inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Splits the input at the first 0xFF byte: a second argument for readers that take two.
inline std::pair<std::string_view, std::string_view> TwoParts(const uint8_t* data, size_t size) {
  std::string_view all = Bytes(data, size);
  const size_t at = all.find('\xFF');
  if (at == std::string_view::npos) return {all, {}};
  return {all.substr(0, at), all.substr(at + 1)};
}

inline std::wstring UnitsOf(std::string_view bytes) {
  return Units(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}
#define FUZZ_EXPECT(cond) ((cond) ? (void)0 : ::fuzz::Broken(#cond))

}  // namespace fuzz
