// Backups and restores driven through the real main window: the selection and options
// pages, the register rows, the restore page with its questions, and FTP through the local
// server that tests/backup/with_ftp_server.sh starts beside this program.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/features.h"
#include "backup/ui/backup_feature.h"
#include "backup/ui/ftp_connections.h"
#include "cleanup/ui/pages.h"
#include "frame/appfolder.h"
#include "frame/language.h"
#include "frame/main/mainform.h"
#include "frame/strings.h"
#include "frame/ui/background_job.h"
#include "frame/ui/controls.h"
#include "frame/ui/listview.h"
#include "support/control_names.h"
#include "support/fixtures.h"
#include "support/scripted_prompts.h"
#include "support/ui_helpers.h"

using namespace vtl;

namespace {

// Returns the variable's value converted from UTF-8, or an empty string when it is unset.
// RemoteBackup treats an empty VTL_FTP_PORT as the sign that no server runs beside the tests.
std::wstring Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? Utf8ToWide(v) : std::wstring();
}

// Answers the password question too.
class Prompts : public test::ScriptedPrompts {
public:
  // Answers to password questions, used front first. Each question removes one, so a list of one
  // answers exactly one question.
  std::vector<std::wstring> passwords;
  // Counts every password question, including those asked after the list ran out.
  int passwordQuestions = 0;
  // Once the list is empty the question gets false, which the code under test sees as a refused
  // question. The EXPECT checks that the question masks its input with a password character.
  bool InputQuery(HWND, ui::InputQueryArgs& args) override {
    ++passwordQuestions;
    EXPECT_NE(args.passwordChar, 0);
    if (passwords.empty()) return false;
    args.value = passwords.front();
    passwords.erase(passwords.begin());
    return true;
  }
};

// Builds the real main window with every feature and the English language file. The three register
// tables are emptied before and after each test, so the rows a test counts are only the ones it
// made.
class BackupPages : public ::testing::Test {
protected:
  // The language file is loaded first because Msg reads the same Language() object, and the tests
  // compare prompt texts against it.
  void SetUp() override {
    Language().LoadFromFile(test::SourcePath(L"installation\\Languages\\english.lng"));
    AddFeatures(main_);
    ASSERT_TRUE(main_.Create());
    feature_ = main_.FeatureOf<BackupFeature>();
    ASSERT_NE(feature_, nullptr);
    // Leftover rows from an earlier run would break the size checks on LocalBackup and FTPBackup.
    ClearRegisters();
    // A second drive: D: of the test prefix.
    other_ = L"D:\\vtl-backup-test-" + std::to_wstring(::GetCurrentProcessId());
  }
  // The registers are cleared again so that a test which failed midway leaves no rows for the next
  // one. other_ lies outside dir_ and so is removed here by hand.
  void TearDown() override {
    test::CancelWhenIdle();
    ClearRegisters();
    test::RemoveTree(other_);
    Language().Unload();
  }
  // Each table is read whole first, then every row is deleted by its RowId.
  void ClearRegisters() {
    for (Table* t : {&main_.tables().LocalBackup(), &main_.tables().FTPBackup(), &main_.tables().FTPConnections()})
      for (const Record& r : t->ReadAll()) t->Delete(r.RowId);
  }
  std::wstring Msg(const wchar_t* key) { return Language().GetMessage(key); }
  // Finds a control by its name among the main window's controls. Every page's controls can be
  // reached this way, whichever page is current.
  HWND C(const wchar_t* name) { return test::Named(main_.Controls(), name); }
  // Shown on its page (the test's main window itself is never shown).
  bool Visible(const wchar_t* name) { return (::GetWindowLongW(C(name), GWL_STYLE) & WS_VISIBLE) != 0; }

  // Chooses the entries on the selection page and goes on to the options.
  void ChooseAndContinue(const wchar_t* hubButton, const std::vector<BackupEntry>& entries) {
    // The hub button must lead to the selection page. Entries are added through the feature rather
    // than through a file dialog, and Next must then reach the options page. EXPECT rather than
    // ASSERT lets the calling test go on after a wrong page.
    main_.FeatureButtonClick(hubButton);
    EXPECT_EQ(main_.CurrentPage(), backup_page::BackupSelectFiles);
    for (const BackupEntry& e : entries) feature_->AddEntry(e);
    main_.btnNextClick();
    EXPECT_EQ(main_.CurrentPage(), backup_page::BackupOptions);
  }
  // Presses Backup and lets the run it started come to its end.
  void PressBackup() {
    // WaitForAll blocks until the run has finished, so the assertions that follow see its rows,
    // files and answered prompts.
    feature_->btnBackupClick();
    ui::BackgroundJob::WaitForAll();
  }
  // Goes to the restore page through its hub button, selects the given row of the local list and
  // starts its restore, then waits for that run to end.
  void RestoreLocalRow(int row) {
    main_.FeatureButtonClick(L"btnBackupRestoreRestoreFiles");
    ASSERT_EQ(main_.CurrentPage(), backup_page::Restore);
    ui::SelectRow(feature_->LocalList(), row);
    feature_->btnLocalBackupRestoreClick();
    ui::BackgroundJob::WaitForAll();
  }

  // The window is a real one, created in SetUp and never shown.
  TfrmMain main_;
  BackupFeature* feature_ = nullptr;
  // Holds every source file and most archives of a test.
  test::TempDir dir_;
  // A folder on a second drive. A backup entry placed there checks that an archive can hold files
  // from two drives.
  std::wstring other_;
};

// a and b sit in a folder tree on dir_'s drive, and c sits on the second drive. b is 300 KiB of
// random bytes, so the byte-for-byte check covers real compressed content.
TEST_F(BackupPages, LocalBackupOfTwoDrivesComesBackByteIdentical) {
  const std::wstring a = dir_ / L"Docs\\a.txt", b = dir_ / L"Docs\\Sub\\b.bin";
  const std::wstring c = other_ + L"\\Work\\c.txt";
  test::WriteFile(a, "alpha");
  test::WriteFile(b, test::RandomBytes(300 * 1024, 1));
  test::WriteFile(c, "on the second drive");
  // Read before the backup, so that the content restored later can be compared against it.
  const std::string bBytes = test::ReadFile(b);
  ChooseAndContinue(L"btnBackupLocal", {{dir_ / L"Docs", true}, {c, false}});
  // The default name: the first entry's folder name at the root of its drive.
  EXPECT_EQ(ui::GetText(C(L"edBackupLocalZIPFileName")), dir_.path().substr(0, 2) + L"\\Docs.zip");
  // The local hub button shows only the local destination panel.
  EXPECT_TRUE(Visible(L"BackupDestinationLocal"));
  EXPECT_FALSE(Visible(L"BackupDestinationRemote"));
  const std::wstring zip = dir_ / L"out.zip";
  ui::SetText(C(L"edBackupLocalZIPFileName"), zip);

  Prompts p;
  p.AnswerNext(ui::mrOk);  // BackupOK
  PressBackup();
  // Exactly one message was shown, the success message. A second prompt would have been recorded
  // here.
  EXPECT_EQ(p.asked(), std::vector<std::wstring>{Msg(L"BackupOK")});
  // A backup that was started from the hub ends on the backup/restore host page. A backup started
  // from the scan results returns there instead, as a later test checks.
  EXPECT_EQ(main_.CurrentPage(), host_page::BackupRestore);
  auto rows = main_.tables().LocalBackup().ReadAll();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Get(L"FileName"), zip);

  // Both source trees are removed, so only the restore can bring them back, including the one on
  // the second drive.
  test::RemoveTree(dir_ / L"Docs");
  test::RemoveTree(other_ + L"\\Work");
  p.AnswerNext(ui::mrOk);  // sBackupRestoreOK
  RestoreLocalRow(0);
  // The restore keeps the row. Column 1 of the local list shows the archive path.
  EXPECT_EQ(ui::RowCount(feature_->LocalList()), 1);
  EXPECT_EQ(ui::CellText(feature_->LocalList(), 0, 1), zip);
  EXPECT_EQ(test::ReadFile(a), "alpha");
  EXPECT_EQ(test::ReadFile(b), bBytes);
  EXPECT_EQ(test::ReadFile(c), "on the second drive");
  EXPECT_EQ(p.asked().back(), Msg(L"sBackupRestoreOK"));

  // Removing the row leaves the archive.
  feature_->btnLocalBackupRemoveClick();
  // The row leaves both the list and the table, while the archive file stays on disk.
  EXPECT_EQ(ui::RowCount(feature_->LocalList()), 0);
  EXPECT_TRUE(main_.tables().LocalBackup().ReadAll().empty());
  EXPECT_TRUE(test::Exists(zip));
}

// Files handed over from the scan results make the backup skip its selection page. The local
// button then leads straight to the options page.
TEST_F(BackupPages, FromTheResultsTheSelectionPageIsSkippedAndTheWayBackLeadsThere) {
  const test::NoFiles found;
  main_.ShowPage(cleanup_page::ScanResults);
  ASSERT_TRUE(main_.HandOverFiles(found));
  EXPECT_EQ(main_.CurrentPage(), backup_page::Backup);
  main_.FeatureButtonClick(L"btnBackupLocal");
  EXPECT_EQ(main_.CurrentPage(), backup_page::BackupOptions);
  Prompts p;
  // With an empty archive name and no queued answer, the backup must ask nothing. The only thing
  // that changes is the page, which goes back to where the hand-over came from.
  ui::SetText(C(L"edBackupLocalZIPFileName"), L"");
  PressBackup();  // no name: nothing happens but the way back
  EXPECT_EQ(main_.CurrentPage(), cleanup_page::ScanResults);
  // The feature's own way in forgets the handed-over files.
  main_.GroupButtonClick(Group::BackupData);
  // Entered through its own group, the feature shows the selection page again, because the
  // handed-over files no longer apply.
  main_.FeatureButtonClick(L"btnBackupLocal");
  EXPECT_EQ(main_.CurrentPage(), backup_page::BackupSelectFiles);
}

TEST_F(BackupPages, FromTheResultsTheFilesTickedWhenTheBackupStartsAreStored) {
  const std::wstring a = dir_ / L"Found\\a.txt", b = dir_ / L"Found\\b.txt", c = dir_ / L"Found\\c.txt";
  test::WriteFile(a, "ticked first");
  test::WriteFile(b, "ticked later");
  test::WriteFile(c, "never ticked");
  // Files() returns the vector as it is when called. A file added after the hand-over is therefore
  // seen by whoever reads the selection later.
  struct Ticked final : FileSelection {
    std::vector<std::wstring> files;
    std::vector<std::wstring> Files() const override { return files; }
  } ticked;
  // At hand-over time only a is ticked.
  ticked.files = {a};
  main_.ShowPage(cleanup_page::ScanResults);
  ASSERT_TRUE(main_.HandOverFiles(ticked));
  main_.FeatureButtonClick(L"btnBackupLocal");
  ASSERT_EQ(main_.CurrentPage(), backup_page::BackupOptions);
  ticked.files.push_back(b);  // ticked while the options showed: the backup asks at its start
  const std::wstring zip = dir_ / L"found.zip";
  ui::SetText(C(L"edBackupLocalZIPFileName"), zip);
  Prompts p;
  p.AnswerNext(ui::mrOk);  // BackupOK
  PressBackup();
  EXPECT_EQ(p.asked(), std::vector<std::wstring>{Msg(L"BackupOK")});
  // The run started from the scan results returns to them, not to the backup/restore host page.
  EXPECT_EQ(main_.CurrentPage(), cleanup_page::ScanResults);

  test::RemoveTree(dir_ / L"Found");
  p.AnswerNext(ui::mrOk);  // sBackupRestoreOK
  RestoreLocalRow(0);
  EXPECT_EQ(test::ReadFile(a), "ticked first");
  EXPECT_EQ(test::ReadFile(b), "ticked later");
  // c was never ticked, so it is neither in the archive nor restored.
  EXPECT_FALSE(test::Exists(c));
}

// Typing a password ticks the box and clearing it unticks the box. Unticking the box while text is
// present, followed by its click handler, empties the field.
TEST_F(BackupPages, PasswordControlsAreCoupled) {
  ChooseAndContinue(L"btnBackupLocal", {});
  ui::SetText(C(L"edZipPassword"), L"x");
  EXPECT_TRUE(ui::IsChecked(C(L"chkZipPassword")));
  ui::SetText(C(L"edZipPassword"), L"");
  EXPECT_FALSE(ui::IsChecked(C(L"chkZipPassword")));
  ui::SetText(C(L"edZipPassword"), L"secret");
  ui::SetChecked(C(L"chkZipPassword"), false);
  feature_->chkZipPasswordClick();
  EXPECT_EQ(ui::GetText(C(L"edZipPassword")), L"");
  EXPECT_EQ(::SendMessageW(C(L"cmbZipCompression"), CB_GETCURSEL, 0, 0), 7);
}

// One scripted run of overwrite questions. answers go to the questions in order, replaced[i] tells
// whether file i gets its original content back, and success tells whether the final success
// message appears.
struct AnswerCase {
  const char* name;
  std::vector<int> answers;
  std::vector<bool> replaced;
  bool success;
};

// Runs the BackupPages fixture once for each AnswerCase.
class OverwriteQuestion : public BackupPages, public ::testing::WithParamInterface<AnswerCase> {};

// Three files are backed up and then changed. Each file's content after the restore shows whether
// the user let it be overwritten.
TEST_P(OverwriteQuestion, AnswersDecideWhichFilesAreReplaced) {
  const AnswerCase& c = GetParam();
  std::vector<std::wstring> files = {dir_ / L"o\\1.txt", dir_ / L"o\\2.txt", dir_ / L"o\\3.txt"};
  for (const auto& f : files) test::WriteFile(f, "original");
  ChooseAndContinue(L"btnBackupLocal", {{files[0], false}, {files[1], false}, {files[2], false}});
  ui::SetText(C(L"edBackupLocalZIPFileName"), dir_ / L"o.zip");
  Prompts p;
  p.AnswerNext(ui::mrOk);
  PressBackup();
  for (const auto& f : files) test::WriteFile(f, "changed");

  // For the Yes case, the answers Yes, No, Yes restore files 1 and 3 and leave 2 changed. YesToAll
  // and NoToAll each settle all three with one answer. For Cancel, Yes then Cancel restores file 1
  // only and shows no success message, so no final OK is queued.
  for (int a : c.answers) p.AnswerNext(a);
  if (c.success) p.AnswerNext(ui::mrOk);
  RestoreLocalRow(0);
  for (size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(test::ReadFile(files[i]), c.replaced[i] ? "original" : "changed") << i;
  const std::wstring question = Msg(L"OverwriteFileConfirm");
  // asked()[0] is the backup's success message and asked()[1] is the first overwrite question.
  // Only the first 9 characters are compared because the full text carries a file name, and the
  // next check confirms that the name is the first file's.
  EXPECT_EQ(p.asked()[1].substr(0, 9), question.substr(0, 9));
  EXPECT_NE(p.asked()[1].find(files[0]), std::wstring::npos);
  EXPECT_EQ(p.asked().back() == Msg(L"sBackupRestoreOK"), c.success);
}

// Each instance is named after its case, for example .../Yes or .../NoToAll.
INSTANTIATE_TEST_SUITE_P(
    Answers, OverwriteQuestion,
    ::testing::Values(AnswerCase{"Yes", {ui::mrYes, ui::mrNo, ui::mrYes}, {true, false, true}, true},
                      AnswerCase{"YesToAll", {ui::mrYesToAll}, {true, true, true}, true},
                      AnswerCase{"No", {ui::mrNo, ui::mrNo, ui::mrYes}, {false, false, true}, true},
                      AnswerCase{"NoToAll", {ui::mrNoToAll}, {false, false, false}, true},
                      AnswerCase{"Cancel", {ui::mrYes, ui::mrCancel}, {true, false, false}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The archive is made with a password. A restore with the wrong password must recreate nothing,
// and a later restore with the right one must succeed.
TEST_F(BackupPages, PasswordedBackupNeedsTheRightPassword) {
  const std::wstring f = dir_ / L"secret\\s.txt";
  test::WriteFile(f, "secret data");
  ChooseAndContinue(L"btnBackupLocal", {{f, false}});
  ui::SetText(C(L"edBackupLocalZIPFileName"), dir_ / L"s.zip");
  // Typing the password ticks its box, as PasswordControlsAreCoupled shows.
  ui::SetText(C(L"edZipPassword"), L"right");
  Prompts p;
  p.AnswerNext(ui::mrOk);
  PressBackup();
  ASSERT_EQ(main_.tables().LocalBackup().ReadAll().size(), 1u);

  ::DeleteFileW(f.c_str());
  // Exactly one wrong password is queued. A second password question would get false, and
  // passwordQuestions would show it.
  p.passwords = {L"wrong"};
  p.AnswerNext(ui::mrOk);  // sRestoreWrongPassword, said once
  RestoreLocalRow(0);
  EXPECT_FALSE(test::Exists(f));
  // A wrong password ends the restore after a single question, without asking again.
  EXPECT_EQ(p.passwordQuestions, 1);
  EXPECT_EQ(p.asked().back(), Msg(L"sRestoreWrongPassword"));

  p.passwords = {L"right"};
  p.AnswerNext(ui::mrOk);  // sBackupRestoreOK
  // The row chosen by RestoreLocalRow is still selected, so the button alone restarts the restore
  // of the same archive.
  feature_->btnLocalBackupRestoreClick();
  ui::BackgroundJob::WaitForAll();
  EXPECT_EQ(test::ReadFile(f), "secret data");
  EXPECT_EQ(p.asked().back(), Msg(L"sBackupRestoreOK"));
}

// Saving "home" twice adds no second row, while "Home" gets its own row, so the dialog lists 2.
// Removing the chosen row matches both names.
TEST_F(BackupPages, ConnectionsDialogSavesLoadsAndRemovesByName) {
  ChooseAndContinue(L"btnBackupRemote", {});
  EXPECT_TRUE(Visible(L"BackupDestinationRemote"));
  EXPECT_FALSE(Visible(L"BackupDestinationLocal"));
  // The remote options start with port 21 filled in.
  EXPECT_EQ(ui::GetText(C(L"edBackupFTPPort")), L"21");
  ui::SetText(C(L"edBackupFTPSession"), L"home");
  ui::SetText(C(L"edBackupFTPHost"), L"ftp.example");
  ui::SetText(C(L"edBackupFTPPassword"), L"pw");
  feature_->btnSaveFTPConnectionClick();
  feature_->btnSaveFTPConnectionClick();
  ui::SetText(C(L"edBackupFTPSession"), L"Home");
  feature_->btnSaveFTPConnectionClick();

  TfrmFTPConnections dlg(main_.tables().FTPConnections());
  ASSERT_TRUE(dlg.Create(main_.hwnd()));
  ASSERT_EQ(ui::RowCount(dlg.List()), 2);
  // With no row selected, OK chooses nothing.
  dlg.btnOKClick();  // nothing chosen: stays open
  EXPECT_FALSE(dlg.Chosen());
  ui::SelectRow(dlg.List(), 0);
  dlg.btnOKClick();
  ASSERT_TRUE(dlg.Chosen());
  // A loaded connection carries its host and its password.
  EXPECT_EQ(dlg.Chosen()->host, L"ftp.example");
  EXPECT_EQ(dlg.Chosen()->password, L"pw");
  dlg.btnRemoveClick();  // "home" and "Home" alike
  EXPECT_EQ(ui::RowCount(dlg.List()), 0);
}

// The FTP tests run only when the server variables are set. Otherwise every test of this fixture
// is skipped after the common setup.
class RemoteBackup : public BackupPages {
protected:
  void SetUp() override {
    BackupPages::SetUp();
    if (Env("VTL_FTP_PORT").empty()) GTEST_SKIP() << "no FTP server beside this run";
  }
  // Points the remote options at the loopback server described by the environment. The archive
  // name is given without .zip, and the register row of the next test shows nightly.zip.
  void FillServer(const wchar_t* archive) {
    ui::SetText(C(L"edBackupFTPHost"), L"127.0.0.1");
    ui::SetText(C(L"edBackupFTPPort"), Env("VTL_FTP_PORT"));
    ui::SetText(C(L"edBackupFTPUser"), Env("VTL_FTP_USER"));
    ui::SetText(C(L"edBackupFTPPassword"), Env("VTL_FTP_PASSWORD"));
    ui::SetText(C(L"edBackupFTPRemoteDir"), L"/backups");
    ui::SetText(C(L"edBackupFTPArchive"), archive);
  }
  // Always restores row 0, since each remote test leaves at most one FTP row.
  void RestoreRemoteRow() {
    main_.FeatureButtonClick(L"btnBackupRestoreRestoreFiles");
    ui::SelectRow(feature_->RemoteList(), 0);
    feature_->btnFTPBackupRestoreClick();
    ui::BackgroundJob::WaitForAll();
  }
};

// A single chosen file remote.txt gives the default archive name remote.zip.
TEST_F(RemoteBackup, UploadedAndRestoredThroughTheServer) {
  const std::wstring f = dir_ / L"r\\remote.txt";
  test::WriteFile(f, "kept on the server");
  ChooseAndContinue(L"btnBackupRemote", {{f, false}});
  EXPECT_EQ(ui::GetText(C(L"edBackupFTPArchive")), L"remote.zip");
  FillServer(L"nightly");
  Prompts p;
  p.AnswerNext(ui::mrOk);  // BackupOK
  PressBackup();
  ASSERT_EQ(p.asked(), std::vector<std::wstring>{Msg(L"BackupOK")});
  // VTL_FTP_ROOT is the folder behind the server, so the upload can be checked on disk under
  // /backups.
  EXPECT_TRUE(test::Exists(Env("VTL_FTP_ROOT") + L"\\backups\\nightly.zip"));
  auto rows = main_.tables().FTPBackup().ReadAll();
  ASSERT_EQ(rows.size(), 1u);
  // The row stores the archive name with .zip added, together with the remote folder.
  EXPECT_EQ(rows[0].Get(L"FileName"), L"nightly.zip");
  EXPECT_EQ(rows[0].Get(L"Dir"), L"/backups");

  // The copy in Temp is stale on purpose: the restore must fetch the server's archive.
  test::WriteFile(AppFolder() + L"Temp\\nightly.zip", "stale");
  ::DeleteFileW(f.c_str());
  p.AnswerNext(ui::mrOk);  // sBackupRestoreOK
  RestoreRemoteRow();
  // The content matches the original rather than the stale Temp copy, so the restore fetched the
  // server's archive.
  EXPECT_EQ(test::ReadFile(f), "kept on the server");
  EXPECT_EQ(p.asked().back(), Msg(L"sBackupRestoreOK"));
  ::DeleteFileW((AppFolder() + L"Temp\\nightly.zip").c_str());
}

// A wrong FTP password must produce only the login-refused message and no FTPBackup row.
TEST_F(RemoteBackup, ARefusedLoginSaysSoAndWritesNoRow) {
  const std::wstring f = dir_ / L"r\\x.txt";
  test::WriteFile(f, "x");
  ChooseAndContinue(L"btnBackupRemote", {{f, false}});
  FillServer(L"refused");
  ui::SetText(C(L"edBackupFTPPassword"), L"not the password");
  Prompts p;
  p.AnswerNext(ui::mrOk);
  PressBackup();
  EXPECT_EQ(p.asked(), std::vector<std::wstring>{Msg(L"sFTPLoginRefused")});
  EXPECT_TRUE(main_.tables().FTPBackup().ReadAll().empty());
  // The archive made for the upload is the program's own temporary: it goes with the run.
  EXPECT_FALSE(test::Exists(AppFolder() + L"Temp\\refused.zip"));
  ::DeleteFileW((AppFolder() + L"Temp\\refused.zip").c_str());
}

TEST_F(BackupPages, RemoteRestoreWithTheServerDownAsksBeforeUsingALocalCopy) {
  // A backup made locally stands in for the copy an earlier upload left in Temp.
  const std::wstring f = dir_ / L"down\\d.txt";
  test::WriteFile(f, "from the local copy");
  ChooseAndContinue(L"btnBackupLocal", {{f, false}});
  const std::wstring copy = AppFolder() + L"Temp\\down.zip";
  ui::SetText(C(L"edBackupLocalZIPFileName"), copy);
  Prompts p;
  p.AnswerNext(ui::mrOk);
  PressBackup();
  ASSERT_TRUE(test::Exists(copy));
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  // Written by hand with the fields an FTPBackup row carries here. It holds no user or password.
  Record r;
  r.SetDateTime(L"Date", now).Set(L"Host", L"127.0.0.1").Set(L"Port", L"1").Set(L"Dir", L"/").Set(L"FileName", L"down.zip");
  ASSERT_TRUE(main_.tables().FTPBackup().Append(r));
  ::DeleteFileW(f.c_str());

  main_.FeatureButtonClick(L"btnBackupRestoreRestoreFiles");
  ui::SelectRow(feature_->RemoteList(), 0);
  // After No to the local copy, nothing is restored. The checks that follow show that the question
  // named the Temp folder.
  p.AnswerNext(ui::mrNo);  // the question about the local copy
  feature_->btnFTPBackupRestoreClick();
  ui::BackgroundJob::WaitForAll();
  EXPECT_FALSE(test::Exists(f));
  EXPECT_NE(p.asked().back().find(L"Temp folder"), std::wstring::npos);
  EXPECT_TRUE(test::Exists(copy));  // a failed download leaves the copy as it was

  // Yes uses the Temp copy, and the final OK answers the success message.
  p.AnswerNext(ui::mrYes);
  p.AnswerNext(ui::mrOk);  // sBackupRestoreOK
  feature_->btnFTPBackupRestoreClick();
  ui::BackgroundJob::WaitForAll();
  EXPECT_EQ(test::ReadFile(f), "from the local copy");
  ::DeleteFileW(copy.c_str());
}

// The chosen archive name points at an existing plain text file. The backup must report that it
// made no archive, leave that file's bytes unchanged and add no row.
TEST_F(BackupPages, ACancelledOrFailedBackupLeavesNoRow) {
  const std::wstring f = dir_ / L"c\\c.txt";
  test::WriteFile(f, "c");
  ChooseAndContinue(L"btnBackupLocal", {{f, false}});
  // A file that is no ZIP archive is never overwritten: the backup fails and says so.
  const std::wstring notZip = dir_ / L"c\\notes.zip";
  test::WriteFile(notZip, "plain text");
  ui::SetText(C(L"edBackupLocalZIPFileName"), notZip);
  Prompts p;
  p.AnswerNext(ui::mrOk);
  PressBackup();
  EXPECT_EQ(p.asked(), std::vector<std::wstring>{Msg(L"sBackupNotCreated")});
  EXPECT_EQ(test::ReadFile(notZip), "plain text");
  EXPECT_TRUE(main_.tables().LocalBackup().ReadAll().empty());
}


// Another program holds a chosen file open without sharing it: the archive is made from
// the rest, and the user hears which file is not in it instead of a plain success.
TEST_F(BackupPages, ABackupThatLacksAChosenFileNamesItAndIsNoFullSuccess) {
  // held is opened with share mode 0, so no other open of it succeeds until the handle is closed
  // after the run.
  const std::wstring kept = dir_ / L"b\\kept.txt", held = dir_ / L"b\\held.txt";
  test::WriteFile(kept, "kept");
  test::WriteFile(held, "held");
  ChooseAndContinue(L"btnBackupLocal", {{dir_ / L"b", true}});
  ui::SetText(C(L"edBackupLocalZIPFileName"), dir_ / L"b.zip");
  HANDLE h = ::CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  Prompts p;
  p.AnswerNext(ui::mrOk);
  PressBackup();
  ::CloseHandle(h);
  // A single message replaces the success message. It names the held file but not the one that
  // went into the archive.
  ASSERT_EQ(p.asked().size(), 1u);
  EXPECT_NE(p.asked()[0], Msg(L"BackupOK"));
  EXPECT_NE(p.asked()[0].find(held), std::wstring::npos);
  EXPECT_EQ(p.asked()[0].find(kept), std::wstring::npos);
  // What is in the archive can be restored: the backup is recorded.
  EXPECT_EQ(main_.tables().LocalBackup().ReadAll().size(), 1u);
}

// A damaged member: the user reads which file did not come back and why, and no word
// that the backup has been restored.
TEST_F(BackupPages, ARestoreWithFailuresNamesEachFileAndIsNotReportedAsDone) {
  // Two files go into an archive. One of them is corrupted inside the archive before the restore,
  // which must bring back the other and name the damaged one with its reason.
  const std::wstring good = dir_ / L"d\\good.txt", bad = dir_ / L"d\\bad.txt";
  test::WriteFile(good, "good content");
  test::WriteFile(bad, "content that will be damaged");
  ChooseAndContinue(L"btnBackupLocal", {{good, false}, {bad, false}});
  const std::wstring zip = dir_ / L"d.zip";
  ui::SetText(C(L"edBackupLocalZIPFileName"), zip);
  ::SendMessageW(C(L"cmbZipCompression"), CB_SETCURSEL, 0, 0);  // stored: the text stays findable
  Prompts p;
  p.AnswerNext(ui::mrOk);
  PressBackup();
  std::string bytes = test::ReadFile(zip);
  // Stored compression leaves the text as plain bytes, so it can be found in the archive.
  const size_t at = bytes.find("will be damaged");
  ASSERT_NE(at, std::string::npos);
  // XOR with 0x20 turns 'w' (0x77) into 'W' (0x57). The size stays the same, but the content no
  // longer matches the member's ZIP checksum.
  bytes[at] ^= 0x20;
  test::WriteFile(zip, bytes);
  ::DeleteFileW(good.c_str());
  ::DeleteFileW(bad.c_str());

  // The only answer queued is the one for the failure message. A success message would have no
  // answer waiting.
  p.AnswerNext(ui::mrOk);  // the files that failed
  RestoreLocalRow(0);
  EXPECT_EQ(test::ReadFile(good), "good content");
  EXPECT_FALSE(test::Exists(bad));
  // The two messages are the backup's success message and the restore's failure list, which reads
  // "path (reason)" for each failed file.
  ASSERT_EQ(p.asked().size(), 2u);
  const std::wstring& said = p.asked()[1];
  EXPECT_NE(said.find(bad + L" (" + Msg(L"sRestoreReasonDamaged") + L")"), std::wstring::npos) << WideToUtf8(said);
  EXPECT_EQ(said.find(good), std::wstring::npos);
  EXPECT_NE(said, Msg(L"sBackupRestoreOK"));
}

// Coming back to the selection page shows every chosen entry whole, its name included.
TEST_F(BackupPages, ReturningToTheSelectionPageKeepsEveryRowWhole) {
  // Visits the selection page twice, each time after going on to the options. Both times every row
  // must show its full path in column 0 and its bare name in column 1.
  const std::wstring folder = dir_ / L"Reports", file = dir_ / L"plan.doc";
  test::MakeDirs(folder);
  test::WriteFile(file, "plan");
  ChooseAndContinue(L"btnBackupLocal", {{folder, true}, {file, false}});
  for (int way = 0; way < 2; ++way) {
    main_.FeatureButtonClick(L"btnBackupLocal");
    ASSERT_EQ(main_.CurrentPage(), backup_page::BackupSelectFiles) << way;
    HWND list = feature_->SelectionList();
    ASSERT_EQ(ui::RowCount(list), 2) << way;
    EXPECT_EQ(ui::CellText(list, 0, 0), folder) << way;
    EXPECT_EQ(ui::CellText(list, 0, 1), L"Reports") << way;
    EXPECT_EQ(ui::CellText(list, 1, 0), file) << way;
    EXPECT_EQ(ui::CellText(list, 1, 1), L"plan.doc") << way;
    main_.btnNextClick();
  }
}

}  // namespace
