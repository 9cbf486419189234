// The language file: any bytes load without harm, and every lookup answers.
#include "frame/language.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vtl::TLanguage lang;
  lang.LoadFromBytes(fuzz::Bytes(data, size));
  FUZZ_EXPECT(lang.IsLoaded());
  // A section missing from the file gives its own name back; the stand-ins never fail.
  FUZZ_EXPECT(lang.GetText(L"NoSuchSection\x1", L"Caption") == L"NoSuchSection\x1");
  (void)lang.IsUsable();
  (void)lang.GetMessage(L"sAbout");
  (void)lang.LabelCaption(L"labTitle");
  (void)lang.ButtonCaption(L"btnNext");
  // Loading the same bytes again gives the same tables.
  vtl::TLanguage again;
  again.LoadFromBytes(fuzz::Bytes(data, size));
  FUZZ_EXPECT(again.IsUsable() == lang.IsUsable());
  FUZZ_EXPECT(again.GetText(L"Application", L"Caption") == lang.GetText(L"Application", L"Caption"));
  return 0;
}
