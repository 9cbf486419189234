// The tweak settings on registry keys of the test's own (each root of the system mapped to
// a test key), the boot options file and a Programs folder made here.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/fixtures.h"
#include "sysconfig/reg_fixture.h"
#include "frame/journal.h"
#include "sysconfig/tweaks.h"

using namespace vtl;

namespace {

// Paths used more than once, relative to each mapped root.
constexpr wchar_t kWinlogon[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr wchar_t kPolicies[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
constexpr wchar_t kAdvanced[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";

// Fixture that makes test subkeys named HKCU, HKLM, HKCR and HKU and routes every system root
// through env_.mapRoot to the matching one, so tweak reads and writes land only under the test
// key.
class Tweaks : public ::testing::Test {
protected:
  void SetUp() override {
    // roots_ keeps an open handle to each of the four subkeys for mapRoot and for direct deletes.
    for (const wchar_t* r : {L"HKCU", L"HKLM", L"HKCR", L"HKU"}) roots_[r] = key_.Make(r);
    Str(L"HKCU", L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Streams", L"(Default)", L"03,00,00,00,01,00,00,00");
    Num(L"HKCU", kPolicies, L"NoSaveSetting", 1);
    Num(L"HKCU", kPolicies, L"NoRecentDocsMenu", 1);
    Num(L"HKCU", kPolicies, L"NoFind", 0);
    Num(L"HKCU", kAdvanced, L"Start_ShowControlPanel", 2);
    Num(L"HKCU", kAdvanced, L"Start_ShowPrinters", 0);
    Str(L"HKCU", kAdvanced, L"CascadeControlPanel", L"YES");
    Str(L"HKCU", kAdvanced, L"CascadePrinters", L"no");
    Str(L"HKCU", L"Control Panel\\Desktop", L"MenuShowDelay", L"400");
    Str(L"HKCU", L"Control Panel\\Desktop", L"MinAnimate", L"1");
    Str(L"HKCU", L"Control Panel\\Desktop", L"AutoEndTasks", L"0");
    Str(L"HKCU", L"Control Panel\\Desktop", L"CursorBlinkRate", L"530");
    Num(L"HKCU", L"Control Panel\\Mouse", L"ActiveWindowTracking", 0);
    Num(L"HKLM", L"System\\CurrentControlSet\\Control\\Update", L"UpdateMode", 1);
    Num(L"HKLM", L"SYSTEM\\CurrentControlSet\\Services\\CDRom", L"Autorun", 1);
    Str(L"HKLM", L"Software\\Microsoft\\Windows NT\\CurrentVersion", L"RegisteredOwner", L"Owner");
    Str(L"HKLM", L"Software\\Microsoft\\Windows NT\\CurrentVersion", L"RegisteredOrganization", L"Org");
    Str(L"HKLM", L"Software\\Microsoft\\Windows NT\\CurrentVersion", L"SourcePath", L"D:\\");
    Str(L"HKLM", kWinlogon, L"AutoAdminLogon", L"0");
    Str(L"HKLM", kWinlogon, L"DefaultUserName", L"user");
    Str(L"HKLM", kWinlogon, L"DefaultDomainName", L"DOM");
    Str(L"HKLM", kWinlogon, L"PowerdownAfterShutdown", L"0");
    Num(L"HKLM", L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management", L"ClearPageFileAtShutdown", 0);
    Str(L"HKCR", L"cplfile\\DefaultIcon", L"(Default)", L"cplfile");
    // The HKU Explorer key is made empty so the zooming animation tweak has somewhere to write its
    // link value.
    key_.Make(L"HKU\\.Default\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer");

    env_.family = OsFamily::Nt;
    // Any root other than HKLM, HKCR or HKU falls through to HKCU, so an unexpected root is
    // written there rather than rejected.
    env_.mapRoot = [this](HKEY root) {
      const wchar_t* name = root == HKEY_LOCAL_MACHINE ? L"HKLM" : root == HKEY_CLASSES_ROOT ? L"HKCR"
                            : root == HKEY_USERS       ? L"HKU"  : L"HKCU";
      return roots_.at(name).get();
    };
    // Each password is recorded and reported Stored, so tests can see what would go to the system
    // store without touching it.
    env_.storeLogonSecret = [this](const std::wstring& pw) {
      secrets_.push_back(pw);
      return LogonSecret::Stored;
    };
  }

  // Open goes through key_.Make, the same call SetUp uses to create keys, so checks for a missing
  // key use OpenKey instead.
  win::RegKey Open(const std::wstring& root, const std::wstring& path) const { return key_.Make(root + L"\\" + path); }
  void Str(const std::wstring& root, const std::wstring& path, const std::wstring& name, const std::wstring& v) {
    SetString(Open(root, path).get(), name, v);
  }
  void Num(const std::wstring& root, const std::wstring& path, const std::wstring& name, DWORD v) {
    SetDword(Open(root, path).get(), name, v);
  }
  std::optional<std::wstring> GetStr(const std::wstring& root, const std::wstring& path, const std::wstring& name) const {
    return QueryString(Open(root, path).get(), name);
  }

  // Every control changed: boxes flipped, the list moved, texts extended.
  static TweakValues Changed(TweakValues v) {
    // Boxes starting with "chk", and the zooming label, toggle between 0 and 1. FlatComboBox1
    // becomes 3, radBoot steps 0→1→2→0, and every other text gains "1", so "400" becomes "4001". A
    // second pass restores the boxes but not the texts.
    for (auto& [name, value] : v) {
      if (name.rfind(L"chk", 0) == 0 || name == L"labTurnOffWindowsZoomingAnimation") value.number = !value.number;
      else if (name == L"FlatComboBox1") value.number = 3;
      else if (name == L"radBoot") value.number = (value.number + 1) % 3;
      else value.text += L"1";
    }
    return v;
  }

  test::TestKey key_{L"Tweaks"};
  std::map<std::wstring, win::RegKey> roots_;
  TweakEnv env_;
  std::vector<std::wstring> secrets_;
};

// Each expectation follows from the values SetUp wrote.
TEST_F(Tweaks, ReadAsTheValuesSay) {
  const TweakValues v = ReadTweaks(env_);
  EXPECT_EQ(v.at(L"FlatComboBox1").number, 0);
  EXPECT_EQ(v.at(L"chkInstantRefresh").number, 1);
  EXPECT_EQ(v.at(L"chkDLLFilesShowTheirOwnIcons").number, 0);
  EXPECT_EQ(v.at(L"chkRemoveTheShortcutToPrefix").number, 0);
  EXPECT_EQ(v.at(L"chkSaveWindowSettings").number, 0);
  EXPECT_EQ(v.at(L"chkEnabletheCDROMAutorunFeature").number, 1);
  EXPECT_EQ(v.at(L"edMenuSpeed").text, L"400");
  EXPECT_EQ(v.at(L"labTurnOffWindowsZoomingAnimation").number, 0);
  EXPECT_EQ(v.at(L"edCursorBlinkRate").text, L"530");
  EXPECT_EQ(v.at(L"chkRemoveDocumentsFromStartMenu").number, 1);
  EXPECT_EQ(v.at(L"chkRemoveFindFromStartMenu").number, 0);
  // CascadeControlPanel holds "YES" and reads as ticked, while "no" for printers reads as
  // unticked.
  EXPECT_EQ(v.at(L"chkControlPanelInStartMenu").number, 1);  // "YES" in any case
  EXPECT_EQ(v.at(L"chkPrintersInStartMenu").number, 0);
  EXPECT_EQ(v.at(L"edRegisteredOwner").text, L"Owner");
  EXPECT_EQ(v.at(L"edSetupSourcePath").text, L"D:\\");
  EXPECT_EQ(v.at(L"edTweakLogonUsername").text, L"user");
  EXPECT_EQ(v.at(L"edTweakLogonPassword").text, L"");  // never read back
  EXPECT_EQ(v.count(L"radBoot"), 0u);                    // not on this family
  // A stored text of 13 characters or fewer selects List.
  Str(L"HKCU", L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Streams", L"(Default)", L"03,00,00,00,0");
  // "03,00,00,00,0" has 13 characters.
  EXPECT_EQ(ReadTweaks(env_).at(L"FlatComboBox1").number, 2);
}

TEST_F(Tweaks, EveryRowRoundTripsOnBothNtFamilies) {
  // The loop runs on both NT families and writes the changed values over the read ones each time,
  // so each family starts from the state the previous one left.
  for (OsFamily family : {OsFamily::Nt, OsFamily::NtXp}) {
    SCOPED_TRACE(static_cast<int>(family));
    env_.family = family;
    Num(L"HKCU", kPolicies, L"NoSaveSetting", 1);  // unticking writes nothing, so start unticked
    const TweakValues before = ReadTweaks(env_);
    const TweakValues after = Changed(before);
    WriteTweaks(env_, before, after);
    TweakValues again = ReadTweaks(env_);
    // The password is never read back, so it is copied from after before the comparison.
    again[L"edTweakLogonPassword"] = after.at(L"edTweakLogonPassword");
    for (const auto& [name, value] : after) {
      EXPECT_EQ(again.at(name).number, value.number) << std::string(name.begin(), name.end());
      EXPECT_EQ(again.at(name).text, value.text) << std::string(name.begin(), name.end());
    }
    // Put the flipped boxes back for the next family.
    WriteTweaks(env_, again, Changed(again));
  }
}

TEST_F(Tweaks, WrittenInTheStoredForms) {
  TweakValues before = ReadTweaks(env_);
  TweakValues after = before;
  after[L"FlatComboBox1"].number = 3;
  after[L"chkRemoveDocumentsFromStartMenu"].number = 0;
  after[L"chkRemoveFindFromStartMenu"].number = 1;
  after[L"chkControlPanelInStartMenu"].number = 0;
  after[L"chkRemoveTheShortcutToPrefix"].number = 1;
  after[L"labTurnOffWindowsZoomingAnimation"].number = 1;
  WriteTweaks(env_, before, after);
  EXPECT_EQ(GetStr(L"HKCU", L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Streams", L"(Default)"),
            L"03,00,00,00,04,00,00,00");
  EXPECT_FALSE(ValueExists(Open(L"HKCU", kPolicies).get(), L"NoRecentDocsMenu"));  // deleted, not 0
  EXPECT_EQ(QueryDword(Open(L"HKCU", kPolicies).get(), L"NoFind"), 1u);
  // Unticking writes "No" with a capital N, whatever case was stored before.
  EXPECT_EQ(GetStr(L"HKCU", kAdvanced, L"CascadeControlPanel"), L"No");
  // Ticking the zooming label turns animation off, so MinAnimate becomes "0".
  EXPECT_EQ(GetStr(L"HKCU", L"Control Panel\\Desktop", L"MinAnimate"), L"0");
  // link is filled with ones first, so the four zero bytes prove the write and the size of 4 shows
  // no more was written.
  BYTE link[8] = {1, 1, 1, 1};
  DWORD type = 0, size = sizeof link;
  ASSERT_EQ(::RegQueryValueExW(Open(L"HKU", L".Default\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer").get(),
                               L"link", nullptr, &type, link, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(link[0] | link[1] | link[2] | link[3], 0);
}

TEST_F(Tweaks, OnlyWhatChangedIsWritten) {
  const TweakValues read = ReadTweaks(env_);
  // Someone else changes settings while the page is open; an unchanged page keeps them.
  Str(L"HKCU", L"Control Panel\\Desktop", L"MenuShowDelay", L"999");
  Num(L"HKLM", L"SYSTEM\\CurrentControlSet\\Services\\CDRom", L"Autorun", 0);
  // written counts the settings actually written; with before equal to after, none are written, so
  // the outside edits survive.
  EXPECT_EQ(WriteTweaks(env_, read, read).written, 0);
  EXPECT_EQ(GetStr(L"HKCU", L"Control Panel\\Desktop", L"MenuShowDelay"), L"999");
  EXPECT_EQ(QueryDword(Open(L"HKLM", L"SYSTEM\\CurrentControlSet\\Services\\CDRom").get(), L"Autorun"), 0u);

  // A setting that was never read is never written.
  TweakValues partial = read;
  // edMenuSpeed is absent from the before map, so its new text is ignored.
  partial.erase(L"edMenuSpeed");
  TweakValues now = read;
  now[L"edMenuSpeed"].text = L"5";
  EXPECT_EQ(WriteTweaks(env_, partial, now).written, 0);
  EXPECT_EQ(GetStr(L"HKCU", L"Control Panel\\Desktop", L"MenuShowDelay"), L"999");
}

// A ticked setting whose key is missing is never dropped in silence: the policy key is made
// as Windows makes it, anything else is reported as not applied. Unticking a value whose
// key is missing asks for nothing.
TEST_F(Tweaks, SettingsWhoseKeyIsMissingAreMadeOrReported) {
  // Values are read before the keys are deleted, so the ticks are compared against values that no
  // longer have keys.
  const TweakValues read = ReadTweaks(env_);
  ::RegDeleteTreeW(roots_.at(L"HKCU").get(), kPolicies);
  ::RegDeleteTreeW(roots_.at(L"HKCU").get(), L"Control Panel\\Mouse");
  ::RegDeleteTreeW(roots_.at(L"HKLM").get(), L"SYSTEM\\CurrentControlSet\\Services\\CDRom");
  struct Case {
    const wchar_t* control;
    int ticked;
    bool failed;
  } cases[] = {
      {L"chkRemoveRunFromStartMenu", 1, false},           // the policy key is made
      {L"chkRemoveDocumentsFromStartMenu", 0, false},     // nothing to remove
      {L"chkEnableActivewindowTracking", 1, true},        // Control Panel\Mouse is the system's
      {L"chkEnabletheCDROMAutorunFeature", 0, true},
      {L"chkTweakShutdownHungApps", 1, false},            // its key is there
  };
  TweakValues now = read;
  for (const Case& c : cases) now[c.control].number = c.ticked;
  const TweakWriteReport report = WriteTweaks(env_, read, now);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.control, c.control + wcslen(c.control)));
    // Each control must appear in report.failed exactly when the case expects a failure.
    EXPECT_EQ(std::find(report.failed.begin(), report.failed.end(), c.control) != report.failed.end(), c.failed);
  }
  EXPECT_EQ(QueryDword(Open(L"HKCU", kPolicies).get(), L"NoRun"), 1u);
  EXPECT_EQ(ReadTweaks(env_).at(L"chkRemoveRunFromStartMenu").number, 1);
  EXPECT_FALSE(OpenKey({roots_.at(L"HKCU").get(), L"Control Panel\\Mouse", 0}, KEY_READ));  // not made up
}

TEST_F(Tweaks, LogonAccountOnlyWhileAutomaticLogonIsOn) {
  const TweakValues read = ReadTweaks(env_);
  TweakValues now = read;
  now[L"edTweakLogonUsername"].text = L"other";
  now[L"edTweakLogonPassword"].text = L"pw";
  // AutoAdminLogon is "0" and the logon box is not ticked in now, so neither the user name nor the
  // password is written.
  WriteTweaks(env_, read, now);
  EXPECT_EQ(GetStr(L"HKLM", kWinlogon, L"DefaultUserName"), L"user");
  EXPECT_TRUE(secrets_.empty());
}

TEST_F(Tweaks, TheLogonPasswordNeverGoesToTheRegistryInClear) {
  Str(L"HKLM", kWinlogon, L"DefaultPassword", L"old clear text");
  const TweakValues read = ReadTweaks(env_);
  TweakValues now = read;
  now[L"chkTweakLogonEnabled"].number = 1;
  now[L"edTweakLogonPassword"].text = L"n3w-secret";
  TweakWriteReport r = WriteTweaks(env_, read, now);
  EXPECT_EQ(r.secret, LogonSecret::Stored);
  ASSERT_EQ(secrets_.size(), 1u);
  EXPECT_EQ(secrets_[0], L"n3w-secret");
  EXPECT_EQ(GetStr(L"HKLM", kWinlogon, L"AutoAdminLogon"), L"1");
  // Turning automatic logon on also removes the old clear-text DefaultPassword.
  EXPECT_FALSE(ValueExists(Open(L"HKLM", kWinlogon).get(), L"DefaultPassword"));

  // The system's own store: missing under this platform, so nothing is stored anywhere.
  env_.storeLogonSecret = nullptr;
  now[L"edTweakLogonPassword"].text = L"another";
  r = WriteTweaks(env_, read, now);
  // With no callback, the result depends on the real store in this environment, probed once
  // directly; either way nothing lands in the registry.
  EXPECT_EQ(r.secret, StoreLogonSecret(L"probe") == LogonSecret::Stored ? LogonSecret::Stored : LogonSecret::Unavailable);
  EXPECT_FALSE(ValueExists(Open(L"HKLM", kWinlogon).get(), L"DefaultPassword"));
}

TEST_F(Tweaks, BootOptionsAndProgramsFolderOnWindows9x) {
  test::TempDir dir;
  env_.family = OsFamily::Win9x;
  env_.bootFile = dir / L"msdos.sys";
  env_.programsFolder = dir / L"Programs";
  test::MakeDirs(env_.programsFolder);
  // The [Paths] section is there to show that writing [Options] leaves other sections as they
  // were.
  test::WriteFile(env_.bootFile, "[Paths]\r\nWinDir=C:\\WINDOWS\r\n[Options]\r\nBootSafe=1\r\nBootGUI=1\r\nLogo=0\r\nBootDelay=5\r\n");
  ::SetFileAttributesW(env_.bootFile.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);

  TweakValues read = ReadTweaks(env_);
  EXPECT_EQ(read.count(L"chkTweakLogonEnabled"), 0u);
  // BootSafe=1 selects 0, the safe mode choice.
  EXPECT_EQ(read.at(L"radBoot").number, 0);  // safe mode
  EXPECT_EQ(read.at(L"edBootDelay").text, L"5");
  EXPECT_EQ(read.at(L"edBootShow").text, L"30");  // missing: the default
  // The Programs folder starts empty, so the Control Panel entry is unticked.
  EXPECT_EQ(read.at(L"chkControlPanelInStartMenu").number, 0);

  TweakValues now = read;
  // Choosing normal mode must write BootSafe=0 and keep BootGUI=1.
  now[L"radBoot"].number = 1;  // normal mode
  now[L"chkBootShowLogo"].number = 1;
  now[L"chkControlPanelInStartMenu"].number = 1;
  WriteTweaks(env_, read, now);
  wchar_t buf[32];
  ::GetPrivateProfileStringW(L"Options", L"BootSafe", L"", buf, 32, env_.bootFile.c_str());
  EXPECT_STREQ(buf, L"0");
  ::GetPrivateProfileStringW(L"Options", L"BootGUI", L"", buf, 32, env_.bootFile.c_str());
  EXPECT_STREQ(buf, L"1");
  ::GetPrivateProfileStringW(L"Paths", L"WinDir", L"", buf, 32, env_.bootFile.c_str());
  EXPECT_STREQ(buf, L"C:\\WINDOWS");
  // The read-only, hidden and system attributes are all set again after the file is written.
  EXPECT_EQ(::GetFileAttributesW(env_.bootFile.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  // Ticking the box creates this named entry in the Programs folder; unticking it later removes
  // it.
  EXPECT_TRUE(test::Exists(env_.programsFolder + L"\\Control Panel.{21EC2020-3AEA-1069-A2DD-08002B30309D}"));

  read = ReadTweaks(env_);
  EXPECT_EQ(read.at(L"radBoot").number, 1);
  EXPECT_EQ(read.at(L"chkBootShowLogo").number, 1);
  EXPECT_EQ(read.at(L"chkControlPanelInStartMenu").number, 1);
  now = read;
  now[L"chkControlPanelInStartMenu"].number = 0;
  WriteTweaks(env_, read, now);
  EXPECT_FALSE(test::Exists(env_.programsFolder + L"\\Control Panel.{21EC2020-3AEA-1069-A2DD-08002B30309D}"));
  ::SetFileAttributesW(env_.bootFile.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace

// Every setting written with the journal comes back, as a whole session, to exactly the
// values (types and bytes) it had; values that did not exist before are gone again.
TEST_F(Tweaks, AppliedSettingsUndoThroughTheJournal) {
  test::TestJournal j;
  env_.journal = &j.journal();
  // placeOfRoot gives the journal the place of each test subkey, so journal records point at the
  // same keys that mapRoot writes to.
  env_.placeOfRoot = [this](HKEY root) {
    const wchar_t* name = root == HKEY_LOCAL_MACHINE ? L"HKLM" : root == HKEY_CLASSES_ROOT ? L"HKCR"
                          : root == HKEY_USERS       ? L"HKU"  : L"HKCU";
    return key_.Place(name);
  };
  const std::wstring before = test::RegistryDump(HKEY_CURRENT_USER, key_.path());
  const TweakValues read = ReadTweaks(env_);
  const TweakWriteReport report = WriteTweaks(env_, read, Changed(read));
  // A failed setting would leave values out of the journal, so the undo check needs none.
  EXPECT_TRUE(report.failed.empty());
  ASSERT_NE(test::RegistryDump(HKEY_CURRENT_USER, key_.path()), before);
  const std::vector<journal::Entry> records = j.journal().Entries();
  ASSERT_FALSE(records.empty());
  for (const journal::Entry& e : records) EXPECT_EQ(e.part, journal::Part::Tweaks);
  // UndoSession undoes every record of the current session together, bringing back values that
  // were changed and removing ones that were created.
  EXPECT_EQ(j.journal().UndoSession(j.journal().Session()).result, journal::UndoResult::Done);
  EXPECT_EQ(test::RegistryDump(HKEY_CURRENT_USER, key_.path()), before);
}
