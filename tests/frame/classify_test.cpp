/*
 * Checks how ClassifyItem rates a found item from its folder, its name, the protected folders and
 * the junk mask. A protected folder or a program extension makes an item critical even when the
 * junk mask matches it. A junk match alone makes it safe, and anything else is a warning.
 */
#include <gtest/gtest.h>

#include "frame/classify.h"

using namespace vtl;

TEST(Classify, SafetyOfFoundItems) {
  const std::vector<std::wstring> protectedFolders = {L"C:\\WINDOWS", L"C:\\Vantrel Backups"};
  TMatch junk;
  // Patterns are split at the semicolon and the blank after it is ignored, so both *.tmp and
  // setup* take part.
  junk.SetMask(L"*.tmp; setup*");
  // The folder match ignores case and surrounding blanks and works as a plain prefix: C:\WINDOWSX
  // starts with C:\WINDOWS and is critical, while the shorter C:\WIN is not.
  const struct {
    const wchar_t* folder;
    const wchar_t* name;
    int safety;
  } cases[] = {
      {L"C:\\WINDOWS\\", L"notes.txt", sfCritical},
      {L"c:\\windows\\system32\\", L"a.tmp", sfCritical},  // junk, but protected
      {L"C:\\WINDOWS", L"a.tmp", sfCritical},               // no trailing backslash given
      {L"  C:\\Windows\\Temp\\  ", L"a.tmp", sfCritical},   // blanks around the folder
      {L"C:\\WINDOWSX\\", L"a.tmp", sfCritical},            // a sibling sharing the prefix
      {L"C:\\Vantrel Backups\\", L"b.zip", sfCritical},
      {L"C:\\WIN\\", L"a.tmp", sfSafe},                     // shorter than the protected one
      {L"D:\\WINDOWS\\", L"a.tmp", sfSafe},
      {L"C:\\Data\\", L"", sfWarning},                      // an empty folder
      {L"C:\\WINDOWS\\", L"", sfCritical},
      {L"C:\\Data\\", L"setup.exe", sfCritical},            // junk by "setup*", but a program
      {L"C:\\Data\\", L"SETUP.EXE", sfCritical},
      {L"C:\\Data\\", L"driver.SYS", sfCritical},
      {L"C:\\Data\\", L"x.386", sfCritical},
      {L"C:\\Data\\", L"setup.log", sfSafe},
      {L"C:\\Data\\", L"a.tmp", sfSafe},
      {L"C:\\Data\\", L"a.txt", sfWarning},
      {L"", L"a.tmp", sfSafe},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClassifyItem(c.folder, c.name, protectedFolders, junk), c.safety)
        << c.folder << L" | " << c.name;
}

TEST(Classify, EmptyProtectedEntryProtectsNothing) {
  TMatch junk;
  junk.SetMask(L"*.tmp");
  // An empty entry would be a prefix of every folder, yet it must protect nothing, just as an
  // empty list does.
  EXPECT_EQ(ClassifyItem(L"C:\\Data\\", L"a.tmp", {L""}, junk), sfSafe);
  EXPECT_EQ(ClassifyItem(L"C:\\Data\\", L"a.tmp", {}, junk), sfSafe);
}

TEST(Classify, WithoutJunkPatternsNothingIsSafe) {
  TMatch none;
  none.SetMaskFromList({});
  EXPECT_EQ(ClassifyItem(L"C:\\Data\\", L"a.tmp", {}, none), sfWarning);
}

TEST(Classify, ProgramsWithDoubledExtensionsAreCritical) {
  TMatch junk;
  junk.SetMask(L"*.exe; *.txt");
  const std::vector<std::wstring> none;
  EXPECT_EQ(ClassifyItem(L"C:\\Data\\", L"a.exe.exe", none, junk), sfCritical);
  EXPECT_EQ(ClassifyItem(L"C:\\Data\\", L"a.txt.exe", none, junk), sfCritical);
  // Only the last extension counts: a.exe.txt is junk by *.txt, while a.txt.exe is a program and
  // stays critical.
  EXPECT_EQ(ClassifyItem(L"C:\\Data\\", L"a.exe.txt", none, junk), sfSafe);
}
