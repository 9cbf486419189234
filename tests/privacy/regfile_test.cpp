/*
 * Checks that registry data saved as a .reg file comes back exactly. The fixture writes one value
 * of every registry type, plus nested and empty sub-keys, under a test key in HKCU. Tests save it
 * with RegBackup (AddKey or AddValue, then WriteTo), delete what was saved, import it again with
 * ImportRegFile, and compare RegistryDump output from before and after. Other tests check the
 * written text against the registry editor's format, read the file with the system's reg.exe, feed
 * damaged files to the importer, fail writes, and check how backup files are named and which one
 * counts as newest.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "frame/appfolder.h"
#include "frame/regfile.h"
#include "frame/win/handles.h"
#include "support/fixtures.h"

using namespace vtl;
using namespace vtl::test;

namespace {

// Copies n raw bytes starting at p, so a value's data can be given exactly, including odd lengths.
std::vector<BYTE> Bytes(const void* p, size_t n) {
  auto b = static_cast<const BYTE*>(p);
  return {b, b + n};
}
// UTF-16 bytes of s, counting the terminating NUL only when asked: L"abc" gives 8 bytes, or 6 when
// unterminated.
std::vector<BYTE> Wide(std::wstring_view s, bool terminated = true) {
  return Bytes(s.data(), (s.size() + (terminated ? 1 : 0)) * sizeof(wchar_t));
}

// One value of every type the registry editor knows, plus the awkward ones: text that
// needs escaping, text that is no plain string, data longer than a path, empty data.
struct Case {
  const wchar_t* name;
  // Any DWORD is allowed, including numbers outside the defined REG_ types, such as 0x1234 below.
  DWORD type;
  std::vector<BYTE> data;
};
std::vector<Case> EveryType() {
  DWORD dword = 0x1234abcd;
  unsigned long long qword = 0x0102030405060708ull;
  // 300 bytes is longer than one 80-column hex line, so the writer has to wrap it.
  std::vector<BYTE> binary(300);
  // Each byte is i*7 cut to 8 bits, so the data starts 00,07,0e; the format test looks for exactly
  // that.
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<BYTE>(i * 7);
  return {
      {L"", REG_SZ, Wide(L"the default")},
      {L"plain", REG_SZ, Wide(L"C:\\Old\\App\\app.exe /min")},
      {L"quote \"and\" \\ backslash", REG_SZ, Wide(L"say \"hi\" \\\\server\\share")},
      {L"@", REG_SZ, Wide(L"a value named like the default sign")},
      {L"long", REG_SZ, Wide(std::wstring(5000, L'x') + L"\\end.exe")},
      {L"empty string", REG_SZ, Wide(L"")},
      {L"line break", REG_SZ, Wide(L"one\r\ntwo")},
      {L"unterminated", REG_SZ, Wide(L"abc", false)},
      {L"odd bytes", REG_SZ, {0x41, 0x00, 0x42}},
      {L"expand", REG_EXPAND_SZ, Wide(L"%SystemRoot%\\x.exe")},
      {L"multi", REG_MULTI_SZ, Wide(std::wstring(L"first\0second\0", 14))},
      {L"binary", REG_BINARY, binary},
      {L"empty binary", REG_BINARY, {}},
      {L"dword", REG_DWORD, Bytes(&dword, 4)},
      {L"short dword", REG_DWORD, {1, 2}},
      {L"big endian", REG_DWORD_BIG_ENDIAN, Bytes(&dword, 4)},
      {L"qword", REG_QWORD, Bytes(&qword, 8)},
      {L"none", REG_NONE, {9, 8, 7}},
      {L"link", REG_LINK, Wide(L"\\Registry\\Machine\\x")},
      {L"resource list", REG_RESOURCE_LIST, {1, 0, 0, 0}},
      {L"private type", 0x1234, {0xde, 0xad}},
  };
}

class RegFile : public ::testing::Test {
protected:
  // Values go in straight from EveryType, so every awkward case, such as odd byte counts or a
  // REG_DWORD of two bytes, is present in the registry before anything is saved.
  void SetUp() override {
    for (const auto& c : EveryType())
      SetRegValue(HKEY_CURRENT_USER, key.path(), c.name, c.type, c.data.data(), c.data.size());
    SetRegString(HKEY_CURRENT_USER, key / L"Sub\\Deeper", L"inner", L"D:\\x");
    SetRegValue(HKEY_CURRENT_USER, key / L"Sub\\Deeper", L"bin", REG_BINARY, "\x01\x02", 2);
    // A key with no values only has to exist, so that the dumps and the backup have to carry an
    // empty key too.
    win::RegKey empty;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, (key / L"Empty sub-key").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, empty.put(), nullptr);
  }

  // Every call writes to the same file in dir. EXPECT rather than ASSERT lets the test go on, so a
  // later import or read of that path shows what went wrong.
  std::wstring Save(const RegBackup& backup) {
    std::wstring path = dir / L"backup.reg";
    EXPECT_TRUE(backup.WriteTo(path));
    return path;
  }

  TestRegKey key;
  TempDir dir;
};

}  // namespace

TEST_F(RegFile, WholeKeyComesBackByteForByte) {
  std::wstring before = RegistryDump(HKEY_CURRENT_USER, key.path());
  ASSERT_FALSE(before.empty());
  RegBackup backup;
  // Here the path starts with a backslash, which must name the same key as the path without it.
  ASSERT_TRUE(backup.AddKey(HKEY_CURRENT_USER, L"\\" + key.path()));  // a leading backslash is the root
  std::wstring file = Save(backup);
  // Deleting the whole tree means the import has to recreate every key, the empty one included.
  ASSERT_EQ(::RegDeleteTreeW(HKEY_CURRENT_USER, key.path().c_str()), ERROR_SUCCESS);
  ASSERT_TRUE(RegistryDump(HKEY_CURRENT_USER, key.path()).empty());

  EXPECT_EQ(ImportRegFile(file), RegImportResult::Ok);
  EXPECT_EQ(RegistryDump(HKEY_CURRENT_USER, key.path()), before);
}

TEST_F(RegFile, SingleValuesComeBackAndOthersStayUntouched) {
  RegBackup backup;
  EXPECT_TRUE(backup.AddValue(HKEY_CURRENT_USER, key.path(), L"binary"));
  EXPECT_TRUE(backup.AddValue(HKEY_CURRENT_USER, key.path(), L""));
  EXPECT_TRUE(backup.AddValue(HKEY_CURRENT_USER, key / L"Sub\\Deeper", L"inner"));
  // Failed AddValue calls must add nothing: the file then holds only the three values saved above.
  EXPECT_FALSE(backup.AddValue(HKEY_CURRENT_USER, key.path(), L"no such value"));
  EXPECT_FALSE(backup.AddValue(HKEY_CURRENT_USER, key / L"no such key", L"x"));
  std::wstring before = RegistryDump(HKEY_CURRENT_USER, key.path());
  std::wstring file = Save(backup);
  win::RegKey k;
  ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, key.path().c_str(), 0, KEY_ALL_ACCESS, k.put()), ERROR_SUCCESS);
  ::RegDeleteValueW(k.get(), L"binary");
  ::RegDeleteValueW(k.get(), L"");
  win::RegKey deeper;
  ::RegOpenKeyExW(HKEY_CURRENT_USER, (key / L"Sub\\Deeper").c_str(), 0, KEY_ALL_ACCESS, deeper.put());
  ::RegDeleteValueW(deeper.get(), L"inner");

  EXPECT_EQ(ImportRegFile(file), RegImportResult::Ok);
  EXPECT_EQ(RegistryDump(HKEY_CURRENT_USER, key.path()), before);
}

TEST_F(RegFile, WritesTheRegistryEditorsFormat) {
  RegBackup backup;
  ASSERT_TRUE(backup.AddKey(HKEY_CURRENT_USER, key.path()));
  std::string bytes = ReadFile(Save(backup));
  ASSERT_GE(bytes.size(), 2u);
  // FF FE is the UTF-16 little-endian byte order mark that the registry editor's format starts
  // with.
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
  EXPECT_EQ(text, backup.Text());
  const std::wstring head = L"[HKEY_CURRENT_USER\\" + key.path() + L"]\r\n";
  // rfind with position 0 only matches at the start, so this checks that the header is followed
  // directly by the key's own section.
  EXPECT_EQ(text.rfind(L"Windows Registry Editor Version 5.00\r\n\r\n" + head, 0), 0u);
  for (const wchar_t* line : {
           // Expected shapes: a string with a line break and the REG_DWORD of two bytes cannot
           // take their plain forms, so they are written as hex(1) and hex(4). Types with no name
           // of their own are written as hex(n) with n in hex, for example hex(b) for REG_QWORD.
           L"\r\n@=\"the default\"\r\n",
           L"\r\n\"plain\"=\"C:\\\\Old\\\\App\\\\app.exe /min\"\r\n",
           L"\r\n\"quote \\\"and\\\" \\\\ backslash\"=\"say \\\"hi\\\" \\\\\\\\server\\\\share\"\r\n",
           L"\r\n\"@\"=\"a value",
           L"\r\n\"empty string\"=\"\"\r\n",
           L"\r\n\"line break\"=hex(1):6f,00,6e,00,65,00,0d,00,0a,00,74,00,77,00,6f,00,00,00\r\n",
           L"\r\n\"expand\"=hex(2):25,00,53,00,",
           L"\r\n\"multi\"=hex(7):66,00,69,00,",
           L"\r\n\"binary\"=hex:00,07,0e,",
           L"\r\n\"empty binary\"=hex:\r\n",
           L"\r\n\"dword\"=dword:1234abcd\r\n",
           L"\r\n\"short dword\"=hex(4):01,02\r\n",
           L"\r\n\"qword\"=hex(b):08,07,06,05,04,03,02,01\r\n",
           L"\r\n\"none\"=hex(0):09,08,07\r\n",
           L"\r\n\"private type\"=hex(1234):de,ad\r\n",
           L"\r\n[HKEY_CURRENT_USER\\",
       })
    EXPECT_NE(text.find(line), std::wstring::npos) << std::string(line, line + std::wcslen(line));
  // Long hex data is wrapped like the registry editor does it, no line past 80 columns.
  size_t start = 0;
  // Walks the text line by line on CRLF. Hex value lines, and continuation lines that begin with
  // two spaces, must each fit in 80 columns.
  for (size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2) {
    std::wstring line = text.substr(start, end - start);
    if (line.find(L"=hex") != std::wstring::npos || line.starts_with(L"  ")) {
      EXPECT_LE(line.size(), 80u) << std::string(line.begin(), line.end());
    }
  }
}

// The system's own importer reads our file to the same values.
TEST_F(RegFile, RegImportOfTheSystemReadsOurFile) {
  std::wstring before = RegistryDump(HKEY_CURRENT_USER, key.path());
  RegBackup backup;
  ASSERT_TRUE(backup.AddKey(HKEY_CURRENT_USER, key.path()));
  std::wstring file = Save(backup);
  ASSERT_EQ(::RegDeleteTreeW(HKEY_CURRENT_USER, key.path().c_str()), ERROR_SUCCESS);
  // Wine's importer pads a string of an odd number of bytes; that malformed case is ours
  // alone (the exact round trip above covers it).
  auto withoutOdd = [](std::wstring dump) {
    // Removes the dump line of the odd-length string, up to and including its newline, so the two
    // dumps differ only where reg.exe may pad.
    const size_t odd = dump.find(L"  odd bytes");
    if (odd != std::wstring::npos) dump.erase(odd, dump.find(L'\n', odd) + 1 - odd);
    return dump;
  };

  std::wstring cmd = L"reg.exe import \"" + file + L"\"";
  STARTUPINFOW si{sizeof(si)};
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, so it is given the string's own buffer rather
  // than a constant.
  ASSERT_TRUE(::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &si, &pi));
  ::WaitForSingleObject(pi.hProcess, 60000);
  // Starts at 1 so that a failed GetExitCodeProcess still fails the check below. A process still
  // running after the 60-second wait reports STILL_ACTIVE, which also fails it.
  DWORD code = 1;
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(withoutOdd(RegistryDump(HKEY_CURRENT_USER, key.path())), withoutOdd(before));
}

TEST_F(RegFile, DamagedFilesAreRefusedWithoutChangingAnything) {
  const std::wstring target = L"HKEY_CURRENT_USER\\" + key.path() + L"\\Imported";
  const std::wstring good = L"[" + target + L"]\r\n\"a\"=\"1\"\r\n";
  struct Bad {
    const char* what;
    std::wstring text;
    RegImportResult result;
  } cases[] = {
      {"no header", good, RegImportResult::NotRegFile},
      {"other header", L"REGEDIT4\r\n\r\n" + good, RegImportResult::NotRegFile},
      {"cut hex line", L"Windows Registry Editor Version 5.00\r\n" + good + L"\"b\"=hex:01,02,\\\r\n",
       RegImportResult::Damaged},
      {"bad hex digit", L"Windows Registry Editor Version 5.00\r\n" + good + L"\"b\"=hex:0g\r\n",
       RegImportResult::Damaged},
      {"open quote", L"Windows Registry Editor Version 5.00\r\n" + good + L"\"b=\"x\r\n", RegImportResult::Damaged},
      {"long dword", L"Windows Registry Editor Version 5.00\r\n" + good + L"\"b\"=dword:123456789\r\n",
       RegImportResult::Damaged},
      {"unknown root", L"Windows Registry Editor Version 5.00\r\n[HKEY_NOWHERE\\x]\r\n", RegImportResult::Damaged},
      {"deletion", L"Windows Registry Editor Version 5.00\r\n" + good + L"\"a\"=-\r\n", RegImportResult::Damaged},
      {"value before key", L"Windows Registry Editor Version 5.00\r\n\"a\"=\"1\"\r\n" + good,
       RegImportResult::Damaged},
  };
  // Each damaged text comes after a good section, and the Imported key must still not exist
  // afterwards, so the good lines are never applied when a later line is bad.
  for (const auto& c : cases) {
    std::string bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(c.text.data()), c.text.size() * 2);
    WriteFile(dir / L"bad.reg", bytes);
    EXPECT_EQ(ImportRegFile(dir / L"bad.reg"), c.result) << c.what;
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, key / L"Imported")) << c.what;
  }
  // Bytes that are no UTF-16 text at all, an empty file, a missing one.
  WriteFile(dir / L"ansi.reg", "Windows Registry Editor Version 5.00\r\n");
  // The same header without the byte order mark is not accepted as a .reg file.
  EXPECT_EQ(ImportRegFile(dir / L"ansi.reg"), RegImportResult::NotRegFile);
  WriteFile(dir / L"empty.reg", "");
  EXPECT_EQ(ImportRegFile(dir / L"empty.reg"), RegImportResult::NotRegFile);
  // A file that cannot be opened is reported apart from one that is not a .reg file.
  EXPECT_EQ(ImportRegFile(dir / L"missing.reg"), RegImportResult::CannotRead);
}

TEST_F(RegFile, AFileThatCannotBeWrittenIsReportedAndLeavesNothing) {
  RegBackup backup;
  ASSERT_TRUE(backup.AddValue(HKEY_CURRENT_USER, key.path(), L"plain"));
  // With a folder where the file should go, WriteTo must fail and leave no .tmp file behind.
  MakeDirs(dir / L"a folder.reg");  // the target name is taken by a folder
  EXPECT_FALSE(backup.WriteTo(dir / L"a folder.reg"));
  EXPECT_FALSE(Exists(dir / L"a folder.reg.tmp"));
  EXPECT_FALSE(backup.WriteTo(L"Q:\\no such drive\\x.reg"));
  // Keys that cannot be read give nothing to save; a whole hive is refused.
  EXPECT_FALSE(backup.AddKey(HKEY_CURRENT_USER, key / L"missing"));
  // An empty path would mean the whole hive, which AddKey refuses.
  EXPECT_FALSE(backup.AddKey(HKEY_CURRENT_USER, L""));
  // The single key is the one holding "plain"; the refused AddKey calls added nothing.
  EXPECT_EQ(backup.Keys().size(), 1u);
}

// The name is built from the time as year-month-day hour-minute-second, in a folder on the same
// drive as the app folder.
TEST(RegBackupNames, FolderAndNewestFile) {
  SYSTEMTIME t{};
  t.wYear = 2004;
  t.wMonth = 3;
  t.wDay = 5;
  t.wHour = 7;
  t.wMinute = 8;
  t.wSecond = 9;
  EXPECT_EQ(RegistryBackupPath(t),
            AppFolder().substr(0, 1) + L":\\Vantrel Backups\\Registry\\2004-03-05 07-08-09.reg");

  TempDir dir;
  // An empty folder gives an empty string, not a path.
  EXPECT_EQ(NewestRegistryBackup(dir.path()), L"");
  for (const wchar_t* name : {L"2004-03-05 07-08-09.reg", L"2004-03-05 07-08-09 (2).reg",
                              L"2003-12-31 23-59-59.reg", L"notes.txt"})
    WriteFile(dir / name, "x");
  // The "(2)" copy from the same second counts as newer than the first one, and notes.txt is never
  // chosen, although its name sorts after every date.
  EXPECT_EQ(NewestRegistryBackup(dir.path()), dir / L"2004-03-05 07-08-09 (2).reg");
}
