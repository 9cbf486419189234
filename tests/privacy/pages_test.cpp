// The privacy cleaners and the registry cleaner driven through the main window, on state
// prepared in the test prefix's special folders and in HKCU test keys.
#include <gtest/gtest.h>

#include <shlobj.h>
#include <wininet.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

#include "app/features.h"
#include "cleanup/leftovers.h"
#include "cleanup/ui/cleanup_feature.h"
#include "frame/language.h"
#include "frame/main/mainform.h"
#include "frame/regfile.h"
#include "frame/shellutil.h"
#include "frame/ui/background_job.h"
#include "frame/ui/listview.h"
#include "frame/win/handles.h"
#include "privacy/ui/pages.h"
#include "privacy/ui/privacy_feature.h"
#include "frame/regutil.h"
#include "frame/strings.h"
#include "support/control_names.h"
#include "support/fixtures.h"
#include "support/scripted_prompts.h"
#include "support/ui_helpers.h"

using namespace vtl;
using namespace vtl::test;

namespace {

bool InUrlCache(const std::wstring& url) {
  DWORD size = 0;
  ::GetUrlCacheEntryInfoW(url.c_str(), nullptr, &size);
  return ::GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

void PutInUrlCache(const std::wstring& url, std::string_view body) {
  wchar_t file[MAX_PATH] = {};
  ASSERT_TRUE(::CreateUrlCacheEntryW(url.c_str(), 0, L"htm", file, 0));
  WriteFile(file, body);
  FILETIME never{};
  ASSERT_TRUE(::CommitUrlCacheEntryW(url.c_str(), file, never, never, NORMAL_CACHE_ENTRY, nullptr, 0, nullptr,
                                     nullptr));
  ASSERT_TRUE(InUrlCache(url));
}

class PrivacyPages : public ::testing::Test {
protected:
  void SetUp() override {
    Language().LoadFromFile(SourcePath(L"installation\\Languages\\english.lng"));
    AddFeatures(main_);
    ASSERT_TRUE(main_.Create());
    feature_ = main_.FeatureOf<PrivacyFeature>();
    typedUrlsExisted_ = RegKeyExists(HKEY_CURRENT_USER, kTypedUrlsKey);
    recentDocsExisted_ = RegKeyExists(HKEY_CURRENT_USER, kRecentDocsKey);
  }
  void TearDown() override {
    CancelWhenIdle();
    if (!typedUrlsExisted_) ::RegDeleteTreeW(HKEY_CURRENT_USER, kTypedUrlsKey);
    if (!recentDocsExisted_) ::RegDeleteTreeW(HKEY_CURRENT_USER, kRecentDocsKey);
    else ::RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(kRecentDocsKey) + L"\\.vtltest").c_str());
    for (const auto& f : made_) ::DeleteFileW(f.c_str());
    Language().Unload();
  }
  // Clicks a picture or link of the main window as the user does, and waits for the
  // work it started (it runs on a worker).
  void Click(const wchar_t* name) {
    ui::Control* c = ui::ControlOf(test::Named(main_, name));
    ASSERT_TRUE(c && c->onClick);
    c->onClick();
    ui::BackgroundJob::WaitForAll();
  }
  // Presses a button of a page, and waits for the work it started.
  void Press(const wchar_t* name) {
    ::SendMessageW(test::Named(main_, name), BM_CLICK, 0, 0);
    ui::BackgroundJob::WaitForAll();
  }
  // Runs a cleaner from its picture and again from its link: both say they are done.
  void RunTwice(const wchar_t* button, const wchar_t* label, const wchar_t* doneKey) {
    user_.AnswerNext(ui::mrOk);
    user_.AnswerNext(ui::mrOk);
    Click(button);
    Click(label);
    const std::wstring done = Language().GetMessage(doneKey);
    EXPECT_EQ(user_.asked(), (std::vector<std::wstring>{done, done}));
    EXPECT_FALSE(::IsWindowVisible(main_.PleaseWait().hwnd()));
    EXPECT_TRUE(::IsWindowEnabled(main_.hwnd()));
  }
  std::wstring LastLog() const {
    return main_.Run().activityLog.empty() ? L"" : main_.Run().activityLog.back();
  }
  std::wstring Made(const std::wstring& path, std::string_view body) {
    WriteFile(path, body);
    made_.push_back(path);
    return path;
  }

  TfrmMain main_;
  PrivacyFeature* feature_ = nullptr;
  ScriptedPrompts user_;
  std::vector<std::wstring> made_;
  bool typedUrlsExisted_ = false, recentDocsExisted_ = false;
};

}  // namespace

TEST_F(PrivacyPages, CacheCleanerDeletesRealCacheEntriesAndCountsTheFolder) {
  const std::wstring urls[] = {L"http://127.0.0.1/vtl/a.htm", L"http://127.0.0.1/vtl/b.htm",
                               L"http://127.0.0.1/vtl/c.htm"};
  for (const auto& u : urls) PutInUrlCache(u, "<html>cached</html>");
  const std::wstring folder = GetSpecialFolder(CSIDL_INTERNET_CACHE);
  ASSERT_FALSE(folder.empty());
  Made(folder + L"\\vtltest\\loose.bin", std::string(1000, 'x'));

  RunTwice(L"btnCleanInternetCache", L"labCleanInternetCache", L"InternetCacheCleaned");
  for (const auto& u : urls) EXPECT_FALSE(InUrlCache(u)) << std::string(u.begin(), u.end());
  EXPECT_FALSE(Exists(folder + L"\\vtltest\\loose.bin"));
  EXPECT_TRUE(Exists(folder));
  // The cache stays usable: its folders, named by its index, are still there.
  PutInUrlCache(L"http://127.0.0.1/vtl/after.htm", "<html>again</html>");
  ::DeleteUrlCacheEntryW(L"http://127.0.0.1/vtl/after.htm");
  ::RemoveDirectoryW((folder + L"\\vtltest").c_str());
  // What the folder held before the first run is counted; the second run found less.
  EXPECT_GE(main_.Run().runBytes[6], 1000);
  EXPECT_GE(main_.Run().runFiles[6], 1);
  EXPECT_EQ(LastLog(), L"Internet Privacy: cleaned Internet Cache");
  EXPECT_TRUE(main_.Run().activity);
}

TEST_F(PrivacyPages, CookieListOffersFourLineFilesAndDeletesOnlyTheTicked) {
  const std::wstring folder = GetSpecialFolder(CSIDL_COOKIES);
  ASSERT_FALSE(folder.empty());
  const std::wstring three = Made(folder + L"\\vtl@three.txt", "id\n1\nthree.example/\n");
  const std::wstring four = Made(folder + L"\\vtl@four.txt", "id\r\n1\r\nfour.example/\r\n1536\r\n");
  const std::wstring other = Made(folder + L"\\vtl@other.txt", "id\n2\nother.example/\n0\n*\n");
  TfrmCookieList& dialog = feature_->CookieList();
  auto rowOf = [&](const wchar_t* site) {
    for (int i = 0; i < ui::RowCount(dialog.List()); ++i)
      if (ui::CellText(dialog.List(), i, 0) == site) return i;
    return -1;
  };

  // Close deletes nothing and says nothing.
  WhenIdle([&] {
    EXPECT_GE(rowOf(L"four.example/"), 0);
    EXPECT_GE(rowOf(L"other.example/"), 0);
    EXPECT_EQ(rowOf(L"three.example/"), -1);  // three lines: never offered
    ui::SetRowChecked(dialog.List(), rowOf(L"four.example/"), true);
    ::SendMessageW(test::Named(dialog, L"btnClose"), BM_CLICK, 0, 0);
  });
  Click(L"btnCleanInternetCookieFiles");
  EXPECT_TRUE(user_.asked().empty());
  EXPECT_TRUE(Exists(four) && Exists(other) && Exists(three));
  EXPECT_TRUE(main_.Run().activityLog.empty());

  // Delete takes only the ticked file.
  WhenIdle([&] {
    EXPECT_FALSE(ui::IsRowChecked(dialog.List(), rowOf(L"four.example/")));  // each showing starts unticked
    ui::SetRowChecked(dialog.List(), rowOf(L"four.example/"), true);
    ::SendMessageW(test::Named(dialog, L"btnCookiesListRemove"), BM_CLICK, 0, 0);
  });
  user_.AnswerNext(ui::mrOk);
  Click(L"labCleanInternetCookieFiles");
  EXPECT_FALSE(Exists(four));
  EXPECT_TRUE(Exists(other) && Exists(three));
  EXPECT_EQ(LastLog(), L"Internet Privacy: cleaned Internet Cookies");

  // Select all, then a run with nothing left to offer still succeeds.
  for (int run = 0; run < 2; ++run) {
    WhenIdle([&] {
      dialog.btnSelectAllClick();
      ::SendMessageW(test::Named(dialog, L"btnCookiesListRemove"), BM_CLICK, 0, 0);
    });
    user_.AnswerNext(ui::mrOk);
    Click(L"btnCleanInternetCookieFiles");
  }
  EXPECT_FALSE(Exists(other));
  EXPECT_TRUE(Exists(three));
  EXPECT_EQ(user_.asked().size(), 3u);
}

// A cookie file that another program holds stays; after the done message the user reads
// which and why.
TEST_F(PrivacyPages, ACookieFileInUseStaysAndIsNamed) {
  const std::wstring held = Made(GetSpecialFolder(CSIDL_COOKIES) + L"\\vtl@held.txt", "id\n1\nheld.example/\n0\n");
  win::FileHandle open(::CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(open);
  TfrmCookieList& dialog = feature_->CookieList();
  WhenIdle([&] {
    dialog.btnSelectAllClick();
    ::SendMessageW(test::Named(dialog, L"btnCookiesListRemove"), BM_CLICK, 0, 0);
  });
  user_.AnswerNext(ui::mrOk);
  user_.AnswerNext(ui::mrOk);
  Click(L"btnCleanInternetCookieFiles");
  open.reset();
  EXPECT_TRUE(Exists(held));
  EXPECT_EQ(user_.asked(), (std::vector<std::wstring>{
                               Language().GetMessage(L"InternetCookiesCleaned"),
                               Language().GetMessage(L"sPrivacyFilesStayed") + L"\n" + held + L": " +
                                   ErrorReason(ERROR_SHARING_VIOLATION)}));
}

// What a cleaner's folder kept comes back with why, except the store's index that the
// system holds; a folder the door refuses comes back as itself, not reached; a folder that
// is not there held nothing to clean.
TEST(PrivacyCleanerFolders, TellWhatStayedAndWhy) {
  TempDir dir;
  const std::wstring held = dir / L"kept\\visited.dat", index = dir / L"kept\\index.dat";
  WriteFile(held, "held by another program");
  WriteFile(index, "held by the system");
  WriteFile(dir / L"kept\\loose.dat", "goes");
  win::FileHandle open(::CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  win::FileHandle system(::CreateFileW(index.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(open && system);
  const struct {
    std::wstring folder;
    std::uint64_t removed;
    std::vector<std::wstring> left;
    bool reached;
  } cases[] = {
      {dir / L"kept", 1, {held}, true},
      {dir / L"absent", 0, {}, true},
      {L"relative\\History", 0, {L"relative\\History"}, false},
  };
  for (const auto& c : cases) {
    const FilesCleaned got = CleanHistory(c.folder).folder;
    std::vector<std::wstring> left;
    for (const door::LeftItem& item : got.left) left.push_back(item.path);
    EXPECT_EQ(got.removed, c.removed) << WideToUtf8(c.folder);
    EXPECT_EQ(left, c.left) << WideToUtf8(c.folder);
    EXPECT_EQ(got.reached, c.reached) << WideToUtf8(c.folder);
  }
}

// The registry backups this page recorded in the folder, oldest first.
std::vector<door::RegBackupRecord> RecordsIn(TfrmMain& main, const std::wstring& folder) {
  std::vector<door::RegBackupRecord> out;
  for (auto& r : door::RegBackupBook(main.Tables().RegistryBackups()).Records())
    if (r.file.rfind(folder + L"\\", 0) == 0) out.push_back(std::move(r));
  return out;
}

// Typed addresses and recent documents are saved to a recorded backup before they go, like
// every other registry removal; they used to be deleted with nothing kept.
TEST_F(PrivacyPages, TypedAddressesGoAfterARecordedBackup) {
  TempDir backups;
  feature_->Registry().backupFolder = backups.path();
  SetRegString(HKEY_CURRENT_USER, kTypedUrlsKey, L"url1", L"http://one.example/");
  SetRegString(HKEY_CURRENT_USER, kTypedUrlsKey, L"url2", L"http://two.example/");
  RunTwice(L"btnCleanInternetRecentURL", L"labCleanInternetRecentURL", L"InternetRecentURLCleaned");
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kTypedUrlsKey, L"url1"));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kTypedUrlsKey, L"url2"));
  EXPECT_EQ(LastLog(), L"Internet Privacy: cleaned Recent URLs");
  const auto records = RecordsIn(main_, backups.path());
  ASSERT_EQ(records.size(), 1u);  // the second run found nothing to save
  EXPECT_EQ(records[0].source, door::RegSource::PrivacyCleaner);
  EXPECT_EQ(door::ReplayRegistryBackup(records[0], nullptr), door::RegReplay::Done);
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, kTypedUrlsKey, L"url1"));
  TestRegBackups cleanup;
  DeleteAllValues(HKEY_CURRENT_USER, kTypedUrlsKey, cleanup.Options());
}

// A backup that cannot be saved removes nothing, says so, and claims no cleaning.
TEST_F(PrivacyPages, TypedAddressesStayWhenTheirBackupCannotBeSaved) {
  TempDir dir;
  WriteFile(dir / L"taken", "a file where the backup folder should be");
  feature_->Registry().backupFolder = dir / L"taken";
  SetRegString(HKEY_CURRENT_USER, kTypedUrlsKey, L"url1", L"http://one.example/");
  const size_t lines = main_.Run().activityLog.size();
  user_.AnswerNext(ui::mrOk);
  Click(L"btnCleanInternetRecentURL");
  ASSERT_EQ(user_.asked().size(), 1u);
  EXPECT_EQ(user_.asked()[0], FormatText(Language().GetMessage(L"RegistryBackupFailed"), {dir / L"taken"}));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, kTypedUrlsKey, L"url1"));
  EXPECT_EQ(main_.Run().activityLog.size(), lines);
  TestRegBackups cleanup;
  DeleteAllValues(HKEY_CURRENT_USER, kTypedUrlsKey, cleanup.Options());
}

TEST_F(PrivacyPages, RecentDocumentsLoseValuesAndFilesButKeepSubKeys) {
  const std::wstring sub = std::wstring(kRecentDocsKey) + L"\\.vtltest";
  SetRegValue(HKEY_CURRENT_USER, kRecentDocsKey, L"0", REG_BINARY, "\x01\x02", 2);
  SetRegValue(HKEY_CURRENT_USER, kRecentDocsKey, L"MRUListEx", REG_BINARY, "\0\0\0\0", 4);
  SetRegValue(HKEY_CURRENT_USER, sub, L"0", REG_BINARY, "\x03", 1);
  const std::wstring folder = GetSpecialFolder(CSIDL_RECENT);
  ASSERT_FALSE(folder.empty());
  const std::wstring link = Made(folder + L"\\vtl report.txt.lnk", "not really a link");
  TempDir backups;
  feature_->Registry().backupFolder = backups.path();
  RunTwice(L"btnCleanRecentDocuments", L"labCleanRecentDocuments", L"RecentDocumentsCleaned");
  EXPECT_EQ(RecordsIn(main_, backups.path()).size(), 1u);
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kRecentDocsKey, L"0"));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kRecentDocsKey, L"MRUListEx"));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, sub, L"0"));
  EXPECT_FALSE(Exists(link));
  EXPECT_TRUE(Exists(folder));
  EXPECT_EQ(LastLog(), L"Internet Privacy: cleaned Recent Documents");
}

// The history store of this system may refuse to clear itself (Wine answers E_NOTIMPL):
// the folder is emptied anyway, the window closes and the user is told it is done.
TEST_F(PrivacyPages, HistoryFolderIsEmptiedWhateverTheStoreAnswers) {
  const std::wstring folder = GetSpecialFolder(CSIDL_HISTORY);
  ASSERT_FALSE(folder.empty());
  const std::wstring file = Made(folder + L"\\vtltest\\visited.dat", "visited");
  RunTwice(L"btnCleanInternetHistory", L"labCleanInternetHistory", L"InternetHistoryCleaned");
  EXPECT_FALSE(Exists(file));
  EXPECT_TRUE(Exists(folder));
  EXPECT_EQ(LastLog(), L"Internet Privacy: cleaned Internet History");
}

// A cleaner whose work fails says so instead of that it is done, and logs no cleaning.
TEST_F(PrivacyPages, ACleanerThatFailsSaysWhyAndNotThatItIsDone) {
  const struct {
    PrivacyFeature::CleanerWork work;
    const wchar_t* words;
  } cases[] = {
      {[](const ui::BackgroundJob::Context&) -> PrivacyFeature::CleanerNote {
         throw std::runtime_error("the cache folder went away");
       },
       L"the cache folder went away"},
      {[](const ui::BackgroundJob::Context&) -> PrivacyFeature::CleanerNote { throw std::bad_alloc(); },
       L"out of memory"},
  };
  const size_t lines = main_.Run().activityLog.size();
  for (const auto& c : cases) {
    user_.AnswerNext(ui::mrOk);
    feature_->RunCleaner(L"sCleaningInternetCache", L"InternetCacheCleaned", L"Internet Cache", c.work);
    ui::BackgroundJob::WaitForAll();
    EXPECT_EQ(user_.asked().back(), FormatText(Language().GetMessage(L"sStoppedAfterError"), {c.words}));
    EXPECT_FALSE(::IsWindowVisible(main_.PleaseWait().hwnd()));
    EXPECT_TRUE(::IsWindowEnabled(main_.hwnd()));
  }
  EXPECT_EQ(user_.asked().size(), 2u);
  EXPECT_EQ(main_.Run().activityLog.size(), lines);
}

TEST_F(PrivacyPages, RegistryScanRemovalAndUndoThroughThePages) {
  TestRegKey key, classes;
  TempDir backups;
  const std::wstring gone = L"C:\\VantrelGone_" + std::to_wstring(::GetCurrentProcessId());
  SetRegString(HKEY_CURRENT_USER, key.path(), L"missing", gone + L"\\app.exe");
  SetRegString(HKEY_CURRENT_USER, key.path(), L"rundll", L"rundll32.exe " + gone + L"\\x.dll,Run");
  SetRegString(HKEY_CURRENT_USER, classes / L"{vtl-class}\\InprocServer32", L"", gone + L"\\server.dll");
  SetRegValue(HKEY_CURRENT_USER, key.path(), L"binary", REG_BINARY, "\x00\xff", 2);
  const std::wstring before = RegistryDump(HKEY_CURRENT_USER, key.path()) + RegistryDump(HKEY_CURRENT_USER, classes.path());
  auto now = [&] { return RegistryDump(HKEY_CURRENT_USER, key.path()) + RegistryDump(HKEY_CURRENT_USER, classes.path()); };
  RegistryCleanerPages& pages = feature_->Registry();
  pages.Scope().roots = {{HKEY_CURRENT_USER, key.path()}};
  pages.Scope().classes = {HKEY_CURRENT_USER, classes.path()};
  pages.backupFolder = backups.path();

  main_.FeatureButtonClick(L"btnRegistryCleaner");
  EXPECT_EQ(main_.CurrentPage(), host_page::CleanOptions);
  EXPECT_TRUE(ui::IsChecked(test::Named(main_, L"rdRegistryCleanerSimple")));
  Press(L"btnNext");
  EXPECT_EQ(main_.CurrentPage(), privacy_page::RegistryCleaner);
  ASSERT_EQ(ui::RowCount(pages.List()), 1);
  EXPECT_EQ(ui::CellText(pages.List(), 0, 1), L"missing");

  // Advanced mode: the undecided text and the class registration join.
  ::SendMessageW(test::Named(main_, L"btnRegistryCleanerReScan"), BM_CLICK, 0, 0);
  EXPECT_EQ(main_.CurrentPage(), host_page::CleanOptions);
  ui::SetChecked(test::Named(main_, L"rdRegistryCleanerSimple"), false);
  ui::SetChecked(test::Named(main_, L"rdRegistryCleanerAdvanced"), true);
  Press(L"btnNext");
  ASSERT_EQ(ui::RowCount(pages.List()), 3);

  // A No removes nothing; Yes removes the ticked rows after saving them.
  ::SendMessageW(test::Named(main_, L"btnRegistryCleanerSelectAll"), BM_CLICK, 0, 0);
  user_.AnswerNext(ui::mrNo);
  Press(L"btnRegistryCleanerRemove");
  EXPECT_EQ(now(), before);
  user_.AnswerNext(ui::mrYes);
  Press(L"btnRegistryCleanerRemove");
  EXPECT_EQ(ui::RowCount(pages.List()), 0);
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, key.path(), L"missing"));
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, classes / L"{vtl-class}"));
  EXPECT_EQ(LastLog(), Language().GetMessage(L"S_Log_RegistryDeleteItem"));
  EXPECT_FALSE(NewestRegistryBackup(backups.path()).empty());

  user_.AnswerNext(ui::mrYes);
  user_.AnswerNext(ui::mrOk);
  ::SendMessageW(test::Named(main_, L"btnRegistryCleanerUndo"), BM_CLICK, 0, 0);
  EXPECT_EQ(user_.asked().back(), Language().GetMessage(L"RegistryUndoDone"));
  EXPECT_EQ(now(), before);
}

// The registry cleaner scans on the clean-up's Scan page, and its Stop stops that scan,
// whichever of the two features is built first.
TEST(RegistryCleanerScanPage, ServesWhenThePrivacyFeatureIsBuiltBeforeTheCleanUp) {
  Language().LoadFromFile(SourcePath(L"installation\\Languages\\english.lng"));
  TestRegKey key, classes;
  const std::wstring gone = L"C:\\VantrelGone_" + std::to_wstring(::GetCurrentProcessId());
  SetRegString(HKEY_CURRENT_USER, key.path(), L"missing", gone + L"\\app.exe");
  ScriptedPrompts user;
  {
    TfrmMain main;
    main.AddFeature(std::make_unique<PrivacyFeature>());
    main.AddFeature(std::make_unique<CleanupFeature>());
    ASSERT_TRUE(main.Create());
    RegistryCleanerPages& pages = main.FeatureOf<PrivacyFeature>()->Registry();
    pages.Scope().roots = {{HKEY_CURRENT_USER, key.path()}};
    pages.Scope().classes = {HKEY_CURRENT_USER, classes.path()};

    main.FeatureButtonClick(L"btnRegistryCleaner");
    EXPECT_EQ(ui::GetText(test::Named(main, L"labScanTitle")), Language().GetMessage(L"sScanningRegistry"));
    ::SendMessageW(test::Named(main, L"btnNext"), BM_CLICK, 0, 0);
    ui::BackgroundJob::WaitForAll();
    EXPECT_EQ(main.CurrentPage(), privacy_page::RegistryCleaner);
    EXPECT_EQ(ui::RowCount(pages.List()), 1);
    EXPECT_EQ(ui::GetText(test::Named(main, L"labScanningFileName")), L"");

    // The user's click on Stop arrives while the walk runs, here at its first finding: the
    // walk ends at its next look, and what it found is listed.
    SetRegString(HKEY_CURRENT_USER, key.path(), L"second", gone + L"\\second.exe");
    SetRegString(HKEY_CURRENT_USER, key.path(), L"third", gone + L"\\third.exe");
    HWND stop = test::Named(main, L"btnStopScan");
    pages.onFound = [stop](const RegFinding&) { ::SendMessageW(stop, BM_CLICK, 0, 0); };
    ::SendMessageW(test::Named(main, L"btnRegistryCleanerReScan"), BM_CLICK, 0, 0);
    ::SendMessageW(test::Named(main, L"btnNext"), BM_CLICK, 0, 0);
    ui::BackgroundJob::WaitForAll();
    EXPECT_EQ(main.CurrentPage(), privacy_page::RegistryCleaner);
    EXPECT_EQ(ui::RowCount(pages.List()), 1);
  }
  Language().Unload();
}
