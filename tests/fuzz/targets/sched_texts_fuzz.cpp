// The scheduler's stored texts: parameter lists and date-time values.
#include "fuzz_input.h"
#include "scheduler/params.h"
#include "scheduler/schedfunc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring text = fuzz::Units(data, size);
  const auto items = vtl::SplitParams(text);
  // Joined again, the items give the text back, with its final "|" supplied.
  if (!text.empty()) {
    const std::wstring joined = vtl::JoinPaths(items);
    FUZZ_EXPECT(joined == text || joined == text + L"|");
  } else {
    FUZZ_EXPECT(items.empty());
  }
  for (size_t i = 0; i <= vtl::kPrivacyFlagCount; ++i) (void)vtl::ParamFlag(items, i);
  for (const auto& p : vtl::ParamPaths(text)) FUZZ_EXPECT(p.find(L'|') == std::wstring::npos && !p.empty());

  vtl::DateTime t = 0;
  if (vtl::ParseDateTimeText(text, t) && t != 0) {
    // A date that was read is one of the years 100 to 9999 ("0" is "never").
    SYSTEMTIME st{};
    FUZZ_EXPECT(::VariantTimeToSystemTime(t, &st) && st.wYear >= 100 && st.wYear <= 9999);
  }
  return 0;
}
