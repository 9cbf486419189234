// Files of the installation that a user's disk may have damaged: the settings file, the
// language file and the pictures. None of them may crash the start or be overwritten
// unread.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "frame/language.h"
#include "frame/settings.h"
#include "frame/ui/gdi.h"
#include "support/fixtures.h"
#include "support/ui_helpers.h"

using namespace vtl;
using vtl::test::TempDir;

TEST(DamagedSettings, AnUnreadableFileIsKeptAsideBeforeAFreshOneIsWritten) {
  TempDir dir;
  const std::wstring ini = dir / L"vt.ini";
  const std::string noise = test::RandomBytes(4096, 77);
  test::WriteFile(ini, noise);

  const auto aside = SetAsideUnreadableIni(ini);
  ASSERT_TRUE(aside.has_value());
  EXPECT_EQ(*aside, ini + L".unreadable");
  EXPECT_EQ(test::ReadFile(*aside), noise);
  EXPECT_FALSE(test::Exists(ini));
  // A second damaged file does not replace the first one kept.
  test::WriteFile(ini, noise.substr(0, 100));
  EXPECT_EQ(SetAsideUnreadableIni(ini), ini + L".unreadable2");
  EXPECT_EQ(test::ReadFile(*aside), noise);
}

TEST(DamagedSettings, ReadableFilesStayWhereTheyAre) {
  TempDir dir;
  const std::wstring ini = dir / L"vt.ini";
  EXPECT_FALSE(SetAsideUnreadableIni(ini).has_value());  // missing
  for (const char* text : {"", "[General]\r\nLang=english\r\n\r\n; note\r\n[Report]\r\nTotalFiles1=3\r\n",
                           "\xEF\xBB\xBF[General]\nLang=deutsch\n"}) {
    test::WriteFile(ini, text);
    EXPECT_FALSE(SetAsideUnreadableIni(ini).has_value()) << text;
    EXPECT_EQ(test::ReadFile(ini), text);
  }
  // What the profile functions write themselves (UTF-16 with its mark) is readable too.
  const Settings settings(ini);
  ::DeleteFileW(ini.c_str());
  ASSERT_TRUE(settings.WriteTotalFiles(1, 5));
  EXPECT_FALSE(SetAsideUnreadableIni(ini).has_value());
  EXPECT_FALSE(LooksLikeIniText("[General]\nLang=english\nthis line is no setting\n"));
  EXPECT_FALSE(LooksLikeIniText(std::string("[A]\nx=1\0\n", 9)));
}

TEST(DamagedLanguage, MissingOrBrokenFilesFallBackToTheBuiltInEnglish) {
  TempDir dir;
  test::WriteFile(dir / L"broken.lng", test::RandomBytes(3000, 4));
  test::WriteFile(dir / L"good.lng", "[Application]\r\nCaption=Vantrel Zwei\r\n[Messages]\r\nsLoading=Laden\r\n");
  struct Case {
    std::wstring file;
    bool usable;
    const wchar_t* loading;
  };
  const Case cases[] = {{dir / L"missing.lng", false, nullptr},
                        {dir / L"broken.lng", false, nullptr},
                        {dir / L"good.lng", true, L"Laden"}};
  for (const Case& c : cases) {
    TLanguage lang;
    EXPECT_EQ(LoadLanguageFile(lang, c.file), c.usable) << c.file;
    ASSERT_TRUE(lang.IsUsable()) << c.file;
    if (c.loading) EXPECT_EQ(lang.GetMessage(L"sLoading"), c.loading);
    else EXPECT_EQ(lang.GetText(L"Application", L"Caption"), L"Vantrel 2");  // the built-in words
  }
}

TEST(DamagedPictures, ACutPictureGivesAPlainFaceInsteadOfACrash) {
  TempDir dir;
  const std::string good = test::ReadFile(test::SourcePath(L"installation\\Data\\bg.bmp"));
  ASSERT_GT(good.size(), 5000u);
  test::WriteFile(dir / L"good.bmp", good);
  HBITMAP loaded = ui::LoadBitmapFile(dir / L"good.bmp");
  ASSERT_NE(loaded, nullptr);
  const SIZE size = ui::BitmapSize(loaded);
  EXPECT_GT(size.cx, 0);
  ::DeleteObject(loaded);

  std::string huge = good;
  huge[22] = '\x00';  // height 8192: rows that reach far beyond the file
  huge[23] = '\x20';
  std::string badHeader = good;
  badHeader[14] = 99;  // no header of that size
  const std::string cases[] = {good.substr(0, 5000), good.substr(0, 60), huge, badHeader, "BM", ""};
  for (const std::string& bytes : cases) {
    test::WriteFile(dir / L"bad.bmp", bytes);
    EXPECT_EQ(ui::LoadBitmapFile(dir / L"bad.bmp"), nullptr) << bytes.size();
    EXPECT_FALSE(ui::SoundBitmapBits(bytes).has_value()) << bytes.size();
  }
}
