/*
 * Checks that RunAndWait starts a command line, waits for it and returns its exit code, with all
 * bits set when the program cannot start. Also checks that CanStartProgram tells whether a command
 * line can be started without running any of it.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "frame/process.h"
#include "support/fixtures.h"

using namespace vtl;
using vtl::test::TempDir;

TEST(RunAndWait, ReturnsTheExitCodeOfTheProgram) {
  EXPECT_EQ(RunAndWait(L"cmd.exe /c exit 7", SW_HIDE), 7u);
  EXPECT_EQ(RunAndWait(L"cmd.exe /c exit 0", SW_SHOWNORMAL), 0u);
}

TEST(RunAndWait, AllBitsSetWhenTheProgramCannotStart) {
  // The same all-bits value covers both a missing program and an empty command line.
  EXPECT_EQ(RunAndWait(L"C:\\no\\such\\program.exe /x", SW_HIDE), static_cast<DWORD>(-1));
  EXPECT_EQ(RunAndWait(L"", SW_HIDE), static_cast<DWORD>(-1));
}

// Uninstall command lines can be long; the part that matters may come last.
TEST(RunAndWait, PassesALongCommandLineWhole) {
  // More than 600 characters with the exit code at the very end, so a cut command line would not
  // return 9.
  const std::wstring cmd = L"cmd.exe /c echo " + std::wstring(600, L'x') + L">nul & exit 9";
  EXPECT_EQ(RunAndWait(cmd, SW_HIDE), 9u);
}

TEST(CanStartProgram, TellsWhetherAProgramCanBeCreated) {
  EXPECT_TRUE(CanStartProgram(L"cmd.exe /c exit 3"));
  wchar_t self[MAX_PATH + 1] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
  EXPECT_TRUE(CanStartProgram(L"\"" + std::wstring(self) + L"\" --gtest_list_tests"));
  EXPECT_FALSE(CanStartProgram(L"C:\\no\\such\\program.exe"));
  EXPECT_FALSE(CanStartProgram(L"\"C:\\Program Files\\Nothing\\x.exe\" /uninstall"));
  EXPECT_FALSE(CanStartProgram(L""));
}

TEST(CanStartProgram, RunsNoneOfTheProgram) {
  TempDir dir;
  // The marker file shows whether the command actually ran.
  const std::wstring marker = dir / L"ran.txt";
  const std::wstring cmd = L"cmd.exe /c echo ran>\"" + marker + L"\"";
  ASSERT_TRUE(CanStartProgram(cmd));
  EXPECT_FALSE(test::Exists(marker));
  EXPECT_EQ(RunAndWait(cmd, SW_HIDE), 0u);  // the same command, run for real, leaves it
  EXPECT_TRUE(test::Exists(marker));
}
