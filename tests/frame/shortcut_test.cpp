/*
 * Tests check WriteShortcut, GetShortcutTarget and GetShortcutCommandLine against shortcut files
 * in a TempDir. The helpers use a separate IShellLinkW to set and read the description and working
 * directory. This lets the tests check that rewriting a shortcut keeps those values and that a new
 * shortcut does not pick them up from one read earlier. The fixture creates two small target files
 * for every test.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include "frame/shortcut.h"
#include "frame/win/handles.h"
#include "support/fixtures.h"

using namespace vtl;
using vtl::test::TempDir;

namespace {

// What a shortcut file holds besides target and arguments, read with a link object of
// the test's own.
struct LinkExtras {
  std::wstring description, workingDir;
};

LinkExtras ReadExtras(const std::wstring& linkFile) {
  win::ComPtr<IShellLinkW> link;
  win::ComPtr<IPersistFile> file;
  LinkExtras out;
  // Any failing step returns the empty LinkExtras, so a file that cannot be loaded reads as having
  // no description and no working directory.
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.put_void())) ||
      FAILED(link->QueryInterface(IID_IPersistFile, file.put_void())) ||
      FAILED(file->Load(linkFile.c_str(), STGM_READ)))
    return out;
  wchar_t buf[INFOTIPSIZE] = {};
  link->GetDescription(buf, INFOTIPSIZE);
  out.description = buf;
  // Cleared so that a failing GetWorkingDirectory cannot leave the description in the working
  // directory.
  buf[0] = 0;
  link->GetWorkingDirectory(buf, INFOTIPSIZE);
  out.workingDir = buf;
  return out;
}

void WriteWithExtras(const std::wstring& linkFile, const std::wstring& target,
                     const LinkExtras& extras) {
  win::ComPtr<IShellLinkW> link;
  win::ComPtr<IPersistFile> file;
  // ASSERT in a void helper ends only the helper, but the failure still marks the test as failed.
  ASSERT_HRESULT_SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                              IID_IShellLinkW, link.put_void()));
  ASSERT_HRESULT_SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.put_void()));
  link->SetPath(target.c_str());
  link->SetDescription(extras.description.c_str());
  link->SetWorkingDirectory(extras.workingDir.c_str());
  ASSERT_HRESULT_SUCCEEDED(file->Save(linkFile.c_str(), TRUE));
}

class Shortcuts : public ::testing::Test {
protected:
  void SetUp() override {
    target = dir / L"Program\\run.exe";
    other = dir / L"Other\\tool.exe";
    // Two bytes are enough for the targets to exist as files in their own subfolders.
    test::WriteFile(target, "MZ");
    test::WriteFile(other, "MZ");
  }
  TempDir dir;
  std::wstring target, other;
};

}  // namespace

TEST_F(Shortcuts, CommandLineQuotesTargetAndArguments) {
  // The arguments are wrapped in quotes as a whole unless they already begin with one. For
  // example, "/a /b" gives a tail of space, quote, /a /b, quote.
  const struct { std::wstring args; std::wstring tail; } cases[] = {
      {L"", L""},                                           // only the quoted target
      {L"-s", L" \"-s\""},
      {L"/a /b", L" \"/a /b\""},
      {L"\"C:\\My Files\\x.txt\" -q", L" \"C:\\My Files\\x.txt\" -q"},  // already quoted
  };
  for (const auto& c : cases) {
    // The same path for every case, so each write replaces the shortcut left by the one before.
    const std::wstring link = dir / L"case.lnk";
    ASSERT_TRUE(WriteShortcut(link, target, c.args));
    EXPECT_EQ(GetShortcutTarget(link), target);
    EXPECT_EQ(GetShortcutCommandLine(link), L'"' + target + L'"' + c.tail);
  }
}

TEST_F(Shortcuts, RewritingKeepsTheOtherProperties) {
  const std::wstring link = dir / L"app.lnk";
  WriteWithExtras(link, target, {L"My application", dir / L"Program"});

  ASSERT_TRUE(WriteShortcut(link, other, L"--quiet"));
  EXPECT_EQ(GetShortcutTarget(link), other);
  // The new target and arguments replace the old ones in the same file that still holds the
  // extras.
  EXPECT_EQ(GetShortcutCommandLine(link), L'"' + other + L"\" \"--quiet\"");
  const LinkExtras kept = ReadExtras(link);
  EXPECT_EQ(kept.description, L"My application");
  EXPECT_EQ(kept.workingDir, dir / L"Program");
}

// A new shortcut written after another one was read must not inherit that one's
// properties.
TEST_F(Shortcuts, ANewShortcutStartsEmpty) {
  const std::wstring old = dir / L"old.lnk";
  WriteWithExtras(old, target, {L"Old description", dir / L"Program"});
  // The old link is read first, so any state left by reading exists before the fresh one is
  // written.
  ASSERT_EQ(GetShortcutTarget(old), target);

  const std::wstring fresh = dir / L"fresh.lnk";
  ASSERT_TRUE(WriteShortcut(fresh, other, L""));
  const LinkExtras extras = ReadExtras(fresh);
  EXPECT_EQ(extras.description, L"");
  EXPECT_EQ(extras.workingDir, L"");
  EXPECT_EQ(GetShortcutCommandLine(fresh), L'"' + other + L'"');
}

TEST_F(Shortcuts, LongArgumentsAreReadWhole) {
  const std::wstring link = dir / L"long.lnk";
  // 603 characters, longer than MAX_PATH (260), so a read cut off at a path-sized buffer would
  // fail the comparison.
  const std::wstring args = L"-x " + std::wstring(600, L'a');
  ASSERT_TRUE(WriteShortcut(link, target, args));
  EXPECT_EQ(GetShortcutCommandLine(link), L'"' + target + L"\" \"" + args + L'"');
}

TEST_F(Shortcuts, FilesThatAreNotShortcutsGiveEmptyTexts) {
  const std::wstring good = dir / L"good.lnk";
  ASSERT_TRUE(WriteShortcut(good, target, L"-s"));
  ASSERT_FALSE(GetShortcutTarget(good).empty());

  const std::wstring junk = dir / L"junk.lnk";
  test::WriteFile(junk, "this is not a shortcut");
  const std::wstring empty = dir / L"empty.lnk";
  test::WriteFile(empty, "");
  // Text, zero bytes and a missing file each give empty results instead of an error.
  for (const auto& path : {junk, empty, dir / L"missing.lnk"}) {
    EXPECT_EQ(GetShortcutTarget(path), L"");
    EXPECT_EQ(GetShortcutCommandLine(path), L"");
  }
}

TEST_F(Shortcuts, AnUnreadableOldFileIsReplaced) {
  const std::wstring link = dir / L"broken.lnk";
  // Not loadable as a shortcut, yet WriteShortcut must overwrite it instead of failing.
  test::WriteFile(link, "garbage");
  ASSERT_TRUE(WriteShortcut(link, target, L"-s"));
  EXPECT_EQ(GetShortcutTarget(link), target);
}
