// The report template filler: values are escaped, each "%s" takes one, and no value is
// searched for markers itself.
#include <vector>

#include "backup/report.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [page, rest] = fuzz::TwoParts(data, size);
  std::vector<std::wstring> values;
  const std::wstring text = fuzz::UnitsOf(rest);
  for (size_t from = 0; from <= text.size();) {
    size_t bar = text.find(L'|', from);
    if (bar == std::wstring::npos) bar = text.size();
    const std::wstring escaped = vtl::HtmlEscape(std::wstring_view(text).substr(from, bar - from));
    FUZZ_EXPECT(escaped.find_first_of(L"<>\"'") == std::wstring::npos);
    values.push_back(escaped);
    from = bar + 1;
  }
  (void)vtl::FillTemplateBytes(std::string(page), values);
  // Markers only in the page: the filled page holds each value once per marker used.
  const std::wstring pageText = fuzz::UnitsOf(page);
  const std::wstring filled = vtl::FillTemplate(pageText, values);
  size_t markers = 0;
  for (size_t at = pageText.find(L"%s"); at != std::wstring::npos; at = pageText.find(L"%s", at + 2)) ++markers;
  size_t used = std::min(markers, values.size());
  size_t valueChars = 0;
  for (size_t i = 0; i < used; ++i) valueChars += values[i].size();
  FUZZ_EXPECT(filled.size() == pageText.size() - 2 * used + valueChars);
  return 0;
}
