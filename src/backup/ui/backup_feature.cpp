/*
 * Gives the host constant tables for the backup feature's pages, modes, back routes, hub buttons
 * and targets, builds the controls of the file-list, options and restore pages, and runs backups
 * and restores on background jobs. A backup starts from files listed on the selection page or
 * handed over through TakeFiles. The options page names the archive, and btnBackupClick starts
 * LocalBackup or RemoteBackup. Each of these builds an ArchiveRequest on the window thread, makes
 * the archive on a worker (and uploads it for remote), then reports in the finish callback and
 * returns to the page it came from. Restores read the LocalBackup and FTPBackup tables, download
 * first for a remote row, then run StartRestore. All runs share the host's progress window and
 * job_, which Running() checks before a backup or restore starts.
 */
#include "backup/ui/backup_feature.h"

#include <commctrl.h>

#include "backup/ui/ftp_connections.h"
#include "frame/appfolder.h"
#include "frame/door.h"
#include "frame/language.h"
#include "frame/strings.h"
#include "frame/trace.h"
#include "frame/ui/background_job.h"
#include "frame/ui/dpi.h"
#include "frame/ui/glyphs.h"
#include "frame/ui/listview.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/ui/panel.h"
#include "frame/ui/prompts.h"
#include "frame/ui/row_images.h"

namespace vtl {

using ui::ControlKind;

namespace {

// The archive and source lists' pictures, drawn for each list's DPI.
void KeepRowImages(HWND list) {
  // The strip is rebuilt for each DPI the list is shown at. Rows pick pictures from it by index: 1
  // for files and register rows, 3 for folders.
  ui::KeepRowImagesAtDpi(list, LVSIL_SMALL, [](int dpi) { return ui::MakeStripImageList(L"Recovery", RGB(255, 0, 255), dpi); });
}

using namespace backup_page;
using host_page::BackupRestore;

constexpr PageDecl kPages[] = {
    {Backup, L"sModBackup", {}},
    {BackupSelectFiles, L"", {true, true}},
    {BackupOptions, L"", {}},
    {Restore, L"sModBackupRestore", {}},
};

constexpr ModeDecl kModes[] = {
    {mdBackupLocal, L"sModBackupLocal"},
    {mdBackupRemote, L"sModBackupRemote"},
};

// Back from the file list leads to Backup; from every other page of the feature it leads to the
// shared BackupRestore hub.
constexpr BackRoute kBack[] = {
    {BackupSelectFiles, Backup, {}},
    {Backup, BackupRestore, {}},
    {BackupOptions, BackupRestore, {}},
    {Restore, BackupRestore, {}},
};

// The first two buttons sit on the BackupRestore hub and the last two on Backup. Each names its
// label, picture, a number, a second control name and a help topic.
constexpr HubButton kButtons[] = {
    {L"btnBackupRestoreBackupFiles", L"labBackupRestoreBackupFiles", L"backup files.bmp", BackupRestore, 23,
     L"RoundedFlatSpeedButton22", L"::/Backup_Your_Data.htm"},
    {L"btnBackupRestoreRestoreFiles", L"labBackupRestoreRestoreFiles", L"restore backuped.bmp", BackupRestore, 24,
     L"RoundedFlatSpeedButton23", L"::/Functions/Restore_Files.htm"},
    {L"btnBackupLocal", L"labBackupLocal", L"backup local.bmp", Backup, 25,
     L"RoundedFlatSpeedButton24", L"::/Functions/Backup_Local.htm"},
    {L"btnBackupRemote", L"labBackupRemote", L"backup remote.bmp", Backup, 26,
     L"RoundedFlatSpeedButton25", L"::/Functions/Backup_Remote.htm"},
};

// Hub buttons open Backup or Restore without a mode. The local and remote buttons set their mode
// and open the file list, and FeatureChosen switches the destination panel for them.
constexpr FeatureTarget kTargets[] = {
    {L"btnBackupRestoreBackupFiles", std::nullopt, Backup, std::nullopt},
    {L"btnBackupRestoreRestoreFiles", std::nullopt, Restore, std::nullopt},
    {L"btnBackupLocal", mdBackupLocal, BackupSelectFiles, std::nullopt},
    {L"btnBackupRemote", mdBackupRemote, BackupSelectFiles, std::nullopt},
};

const TLanguage& Lang() { return Language(); }
std::wstring Caption(const wchar_t* section) { return Lang().GetText(section, L"Caption"); }
std::wstring AppCaption() { return Lang().GetText(L"Application", L"Caption"); }

// Only the first "%s" is replaced. A text without one comes back unchanged, and the argument then
// does not appear.
std::wstring Format(std::wstring text, const std::wstring& arg) {
  size_t at = text.find(L"%s");
  if (at != std::wstring::npos) text.replace(at, 2, arg);
  return text;
}

using ui::UseFont;

// The buffers start zeroed, so a call that fails leaves an empty text. RemoveRegisterRows compares
// these same texts with the list cells, so both must render a date the same way.
std::wstring DateText(const SYSTEMTIME& t, bool withTime) {
  wchar_t d[64] = {}, h[64] = {};
  ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, d, 64, nullptr);
  if (!withTime) return d;
  ::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &t, nullptr, h, 64);
  return std::wstring(d) + L" " + h;
}

// Lines of a message that names files: the first ones in full, then how many more.
std::wstring ListedLines(const std::vector<std::wstring>& lines) {
  // Example: 23 names give 20 lines, then sMoreFiles with "3". Each line starts with a newline so
  // the result can follow a message's first line.
  constexpr size_t kShown = 20;
  std::wstring text;
  for (size_t i = 0; i < lines.size() && i < kShown; ++i) text += L"\n" + lines[i];
  if (lines.size() > kShown)
    text += L"\n" + Format(Lang().GetMessage(L"sMoreFiles"), std::to_wstring(lines.size() - kShown));
  return text;
}

const wchar_t* ReasonKey(RestoreSkip why) {
  switch (why) {
    case RestoreSkip::UnsafePath: return L"sRestoreReasonUnsafe";
    case RestoreSkip::MissingMember: return L"sRestoreReasonMissing";
    case RestoreSkip::Unwritable: return L"sRestoreReasonUnwritable";
    case RestoreSkip::Damaged: return L"sRestoreReasonDamaged";
  }
  // Reached only for a value outside the four named reasons, which is then shown as unwritable.
  return L"sRestoreReasonUnwritable";
}

// Shows the progress window for a run on a worker; the main window takes no input until
// the last of the run's jobs has ended (the run's owner drops it then).
class ProgressRun {
public:
  // busy_ is declared after host_, so the main window is blocked before the progress window
  // appears. The window is reset to 0 of 100 with the given label.
  ProgressRun(FeatureHost& host, const wchar_t* label, bool cancelVisible, bool animation)
      : host_(host), busy_(host) {
    ui::TfrmProgress& p = host_.Progress();
    p.SetMax(100);
    p.SetPosition(0);
    p.SetFileText(Lang().GetMessage(label));
    p.SetCancelVisible(cancelVisible);
    p.SetAnimationVisible(animation);
    p.ShowProgress(host_.Owner());
  }
  // onCancel is cleared before closing so a late Cancel cannot reach the job, and the captured job
  // pointer is released. busy_ is destroyed after this body, so input returns only once the window
  // is closed.
  ~ProgressRun() {
    ui::TfrmProgress& p = host_.Progress();
    p.onCancel = nullptr;
    p.CloseProgress();
  }
  ProgressRun(const ProgressRun&) = delete;
  ProgressRun& operator=(const ProgressRun&) = delete;
  // Cancel stops `job`.
  void Attach(const std::shared_ptr<ui::BackgroundJob>& job) {
    // The handler holds a shared_ptr to the job, which keeps the job alive while the handler is
    // set.
    host_.Progress().onCancel = [job] { job->Stop(); };
  }

private:
  FeatureHost& host_;
  BusyScope busy_;
};

// Changes the progress window's label from a job.
void PostLabel(const ui::BackgroundJob::Context& job, ui::TfrmProgress& p, const wchar_t* key,
               std::optional<bool> cancelVisible = std::nullopt, std::optional<bool> animation = std::nullopt) {
  // Runs on the window thread. Cancel and animation visibility change only when a value is given.
  // The key must be a string that outlives the post.
  job.Post([&p, key, cancelVisible, animation] {
    p.SetFileText(Lang().GetMessage(key));
    if (cancelVisible) p.SetCancelVisible(*cancelVisible);
    if (animation) p.SetAnimationVisible(*animation);
  });
}

}  // namespace

std::span<const PageDecl> BackupFeature::Pages() const { return kPages; }
std::span<const ModeDecl> BackupFeature::Modes() const { return kModes; }
std::span<const BackRoute> BackupFeature::BackRoutes() const { return kBack; }
std::span<const HubButton> BackupFeature::HubButtons() const { return kButtons; }
std::span<const FeatureTarget> BackupFeature::Targets() const { return kTargets; }

// host_ is stored first because each builder reads it. Build must run before any other member that
// uses host_.
void BackupFeature::Build(FeatureHost& host) {
  host_ = &host;
  BuildSelectPage();
  BuildOptionsPage();
  BuildRestorePage();
}

void BackupFeature::BuildSelectPage() {
  HWND page = host_->PageHandle(BackupSelectFiles);
  ui::ControlSet& c = host_->Controls();
  // Single selection: the remove button deletes the row and the entry at the same index, so the
  // row order must stay equal to the order of entries_.
  lvSelect_ = c.Add({.kind = ControlKind::ListView, .name = L"lvBackupSelectFiles", .parent = page,
                     .x = 16, .y = 8, .w = 541, .h = 316,
                     .style = LVS_SINGLESEL | LVS_SHAREIMAGELISTS, .exStyle = WS_EX_CLIENTEDGE}).hwnd;
  ui::PrepareListView(lvSelect_, true);
  KeepRowImages(lvSelect_);
  ui::SetGlyph(ui::AddButton(c, L"btnBackupSelectFilesAddFolder", page, 16, 332, 104, [this] { btnBackupSelectFilesAddFolderClick(); }), ui::kGlyphAdd);
  ui::SetGlyph(ui::AddButton(c, L"btnBackupSelectFilesAddFile", page, 124, 332, 104, [this] { btnBackupSelectFilesAddFileClick(); }), ui::kGlyphAdd);
  ui::SetGlyph(ui::AddButton(c, L"btnBackupSelectFilesRemove", page, 232, 332, 90, [this] { btnBackupSelectFilesRemoveClick(); }), ui::kGlyphRemove);
}

void BackupFeature::BuildOptionsPage() {
  HWND page = host_->PageHandle(BackupOptions);
  ui::ControlSet& c = host_->Controls();
  // Both destination panels are created at the same place (16, 8), and ShowDestination shows one
  // of them. The handle is read before ownership moves to the control set.
  auto panel = [&](const wchar_t* name, int h) {
    auto p = std::make_unique<ui::Panel>();
    p->Create(page, 16, 8, 541, h, host_->PageBackground());
    HWND wnd = p->hwnd();
    c.Adopt(ControlKind::Panel, name, std::move(p));
    return wnd;
  };
  auto label = [&](const wchar_t* name, HWND parent, int x, int y, int w) {
    // The label sits 3 pixels lower so its text lines up with a 22-pixel edit at the same y.
    UseFont(c.Add({.kind = ControlKind::Label, .name = name, .parent = parent, .x = x, .y = y + 3,
                   .w = w, .h = 18, .text = Caption(name)}).hwnd);
  };
  auto edit = [&](const wchar_t* name, HWND parent, int x, int y, int w, DWORD style = 0) {
    HWND e = c.Add({.kind = ControlKind::Edit, .name = name, .parent = parent, .x = x, .y = y,
                    .w = w, .h = 22, .style = style}).hwnd;
    UseFont(e);
    return e;
  };
  localPanel_ = panel(L"BackupDestinationLocal", 60);
  label(L"labBackupLocalZIPFileName", localPanel_, 0, 0, 400);
  edLocalZip_ = edit(L"edBackupLocalZIPFileName", localPanel_, 0, 26, 440);
  host_->SetHint(edLocalZip_, L"Choose a name for the backup file");
  ui::SetGlyph(ui::AddButton(c, L"btnBackupLocalBrowseZIPFileName", localPanel_, 448, 24, 90,
                [this] { btnBackupLocalBrowseZIPFileNameClick(); }),
               ui::kGlyphOpenFolder);

  remotePanel_ = panel(L"BackupDestinationRemote", 130);
  struct Field {
    const wchar_t* label;
    const wchar_t* edit;
    HWND* out;
    int col, row;
    DWORD style;
  } fields[] = {
      {L"labBackupFTPSession", L"edBackupFTPSession", &edSession_, 0, 0, 0},
      {L"labBackupFTPHost", L"edBackupFTPHost", &edHost_, 1, 0, 0},
      {L"labBackupFTPPort", L"edBackupFTPPort", &edPort_, 0, 1, ES_NUMBER},
      {L"labBackupFTPUser", L"edBackupFTPUser", &edUser_, 1, 1, 0},
      {L"labBackupFTPPassword", L"edBackupFTPPassword", &edFtpPassword_, 0, 2, ES_PASSWORD},
      {L"labBackupFTPRemoteDir", L"edBackupFTPRemoteDir", &edRemoteDir_, 1, 2, 0},
      {L"labBackupFTPArchive", L"edBackupFTPArchive", &edArchive_, 0, 3, 0},
  };
  for (const Field& f : fields) {
    // Two columns 280 apart and rows 30 apart. Example: the port field at column 0, row 1 puts its
    // label at (0, 30) and its edit at (108, 30). The remote folder field at column 1, row 2 puts
    // its label at (280, 60) and its edit at (388, 60).
    const int x = f.col * 280, y = f.row * 30;
    label(f.label, remotePanel_, x, y, 104);
    *f.out = edit(f.edit, remotePanel_, x + 108, y, 150, f.style);
  }
  // Default FTP port. btnBackupSelectFilesBackupClick sets it again whenever the remote fields are
  // refilled.
  ui::SetText(edPort_, L"21");
  ui::SetGlyph(ui::AddButton(c, L"btnSaveFTPConnection", remotePanel_, 388, 90, 72, [this] { btnSaveFTPConnectionClick(); }), ui::kGlyphSave);
  ui::SetGlyph(ui::AddButton(c, L"btnLoadFTPConnection", remotePanel_, 466, 90, 72, [this] { btnLoadFTPConnectionClick(); }), ui::kGlyphOpenFolder);

  label(L"labZipCompression", page, 16, 160, 140);
  auto& level = c.Add({.kind = ControlKind::ComboBox, .name = L"cmbZipCompression", .parent = page,
                       .x = 160, .y = 160, .w = 60, .h = 240});
  cmbLevel_ = level.hwnd;
  UseFont(cmbLevel_);
  // Item index equals the compression level 0–9. The preselected index 7 is also the fallback that
  // ArchiveRequestFor uses.
  for (int i = 0; i <= 9; ++i) {
    std::wstring t = std::to_wstring(i);
    ::SendMessageW(cmbLevel_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
  }
  ::SendMessageW(cmbLevel_, CB_SETCURSEL, 7, 0);
  // The box and the password edit follow each other: typing checks the box when the text is not
  // empty, and unchecking it clears the text.
  auto& chk = c.Add({.kind = ControlKind::CheckBox, .name = L"chkZipPassword", .parent = page,
                     .x = 16, .y = 192, .w = 200, .h = 20, .text = Caption(L"chkZipPassword")});
  chkPassword_ = chk.hwnd;
  UseFont(chkPassword_);
  chk.onClick = [this] { chkZipPasswordClick(); };
  auto& pw = c.Add({.kind = ControlKind::Edit, .name = L"edZipPassword", .parent = page, .x = 220,
                    .y = 191, .w = 200, .h = 22, .style = ES_PASSWORD});
  edPassword_ = pw.hwnd;
  UseFont(edPassword_);
  ::SendMessageW(edPassword_, EM_SETPASSWORDCHAR, L'#', 0);
  pw.onChange = [this] { edZipPasswordChange(); };
  ui::SetGlyph(ui::AddButton(c, L"btnBackup", page, 437, 332, 120, [this] { btnBackupClick(); }), ui::kGlyphZip);
  // The options page starts with the local destination until a mode picks otherwise.
  ShowDestination(false);
}

void BackupFeature::BuildRestorePage() {
  HWND page = host_->PageHandle(Restore);
  ui::ControlSet& c = host_->Controls();
  // Both restore lists have the same size, at y 8 and y 178. Rows carry the register's RowId as
  // item data, which the FTP restore reads back.
  auto list = [&](const wchar_t* name, int y) {
    HWND lv = c.Add({.kind = ControlKind::ListView, .name = name, .parent = page, .x = 16, .y = y,
                     .w = 541, .h = 124, .style = LVS_SINGLESEL | LVS_SHAREIMAGELISTS,
                     .exStyle = WS_EX_CLIENTEDGE}).hwnd;
    ui::PrepareListView(lv, false);
    KeepRowImages(lv);
    return lv;
  };
  lvLocal_ = list(L"lvLocalBackupRestore", 8);
  ui::SetGlyph(ui::AddButton(c, L"btnLocalBackupRestore", page, 373, 138, 90, [this] { btnLocalBackupRestoreClick(); }), ui::kGlyphRestore);
  ui::SetGlyph(ui::AddButton(c, L"btnLocalBackupRemove", page, 467, 138, 90, [this] { btnLocalBackupRemoveClick(); }), ui::kGlyphDelete);
  lvRemote_ = list(L"lvFTPBackupRestore", 178);
  ui::SetGlyph(ui::AddButton(c, L"btnFTPBackupRestore", page, 373, 308, 90, [this] { btnFTPBackupRestoreClick(); }), ui::kGlyphRestore);
  ui::SetGlyph(ui::AddButton(c, L"btnFTPBackupRemove", page, 467, 308, 90, [this] { btnFTPBackupRemoveClick(); }), ui::kGlyphDelete);
}

// --- navigation ----------------------------------------------------------------------

void BackupFeature::FeatureChosen(std::wstring_view button) {
  // Only the local and remote buttons change the panel, and only the remote one shows the remote
  // fields.
  if (button == L"btnBackupLocal" || button == L"btnBackupRemote") ShowDestination(button == L"btnBackupRemote");
}

void BackupFeature::PageShown(Page page) {
  if (page == BackupRestore) {
    // Only the feature's own way in leads here: a backup of handed-over files never does.
    handedOver_ = nullptr;
  } else if (page == BackupSelectFiles) {
    // Handed-over files are already chosen.
    if (handedOver_) {
      // A handed-over selection skips the file list and goes straight to the options page.
      btnBackupSelectFilesBackupClick();
    } else {
      ui::SetColumns(lvSelect_, {{Caption(L"lvBackupSelectFilesColumnName1"), 300},
                                 {Caption(L"lvBackupSelectFilesColumnName2"), 150}});
      // A new header takes the rows' texts with its old columns: the entries are shown again.
      FillSelection();
    }
  } else if (page == Restore) {
    FillRestoreLists();
  }
}

bool BackupFeature::Next(Page current, ModeId) {
  // Only the file list has its own Next; there it acts like the backup button. Other pages leave
  // Next to the host.
  if (!(current == BackupSelectFiles)) return false;
  btnBackupSelectFilesBackupClick();
  return true;
}

// The selection is kept as a pointer, not copied, so it must stay valid until the backup reads it.
// handedFrom_ is the page ReturnFromBackup goes back to.
bool BackupFeature::TakeFiles(const FileSelection& files) {
  handedOver_ = &files;
  handedFrom_ = host_->CurrentPage();
  host_->ShowPage(Backup);
  return true;
}

void BackupFeature::ShowDestination(bool remote) {
  ui::Show(localPanel_, !remote);
  ui::Show(remotePanel_, remote);
}

// --- selection page ------------------------------------------------------------------

void BackupFeature::AddEntry(const BackupEntry& e) {
  entries_.push_back(e);
  AddSelectionRow(e);
}

void BackupFeature::AddSelectionRow(const BackupEntry& e) {
  // The full path is the row text, and the second cell shows the last name part.
  int row = ui::AddRow(lvSelect_, e.path, e.folder ? 3 : 1);
  std::wstring p = e.path;
  while (p.size() > 3 && (p.back() == L'\\' || p.back() == L'/')) p.pop_back();
  ui::SetCell(lvSelect_, row, 1, FileNamePart(p));
}

void BackupFeature::FillSelection() {
  // ListUpdate wraps the clear and refill of the list.
  ui::ListUpdate update(lvSelect_);
  ui::ClearRows(lvSelect_);
  for (const BackupEntry& e : entries_) AddSelectionRow(e);
}

void BackupFeature::btnBackupSelectFilesAddFolderClick() {
  auto folder = ui::PickFolder(host_->Owner(), Caption(L"SelectFolder"));
  if (folder) AddEntry({*folder, true});
}

void BackupFeature::btnBackupSelectFilesAddFileClick() {
  ui::FileDialogArgs args;
  args.filter = L"Any File(*.*)|*.*";
  args.multiSelect = true;
  for (const std::wstring& f : ui::Prompts().PickFiles(host_->Owner(), args)) AddEntry({f, false});
}

void BackupFeature::btnBackupSelectFilesRemoveClick() {
  const int row = ui::SelectedRow(lvSelect_);
  // The bounds check keeps the list and entries_ in step; without a selection nothing changes.
  if (row < 0 || static_cast<size_t>(row) >= entries_.size()) return;
  entries_.erase(entries_.begin() + row);
  ui::DeleteRow(lvSelect_, row);
}

void BackupFeature::btnBackupSelectFilesBackupClick() {
  std::wstring source;
  // The default archive name comes from the first source: the first handed-over file, else the
  // first listed entry. With neither, DefaultArchiveName gets an empty string.
  if (const FileSelection* chosen = handedOver_) {
    std::vector<std::wstring> checked = chosen->Files();
    if (!checked.empty()) source = checked.front();
  } else if (!entries_.empty()) {
    source = entries_.front().path;
  }
  const std::wstring name = DefaultArchiveName(source);
  const bool remote = host_->Mode() == mdBackupRemote;
  ShowDestination(remote);
  if (remote) {
    // The remote fields are cleared and the port reset to 21 on each visit. The archive field gets
    // only the file-name part of the default name.
    for (HWND e : {edSession_, edHost_, edRemoteDir_, edUser_, edFtpPassword_}) ui::SetText(e, L"");
    ui::SetText(edPort_, L"21");
    ui::SetText(edArchive_, FileNamePart(name));
  } else {
    ui::SetText(edLocalZip_, name);
  }
  host_->ShowPage(BackupOptions);
}

// --- options page --------------------------------------------------------------------

void BackupFeature::btnBackupLocalBrowseZIPFileNameClick() {
  ui::FileDialogArgs args;
  args.title = Caption(L"ZipOpenDialog");
  args.filter = L"ZIP Files(*.zip)|*.zip";
  args.defaultExt = L"zip";
  args.initialPath = ui::GetText(edLocalZip_);
  args.save = true;
  std::vector<std::wstring> chosen = ui::Prompts().PickFiles(host_->Owner(), args);
  if (!chosen.empty()) ui::SetText(edLocalZip_, chosen.front());
}

void BackupFeature::edZipPasswordChange() {
  // Set while chkZipPasswordClick clears the text, so the clearing does not act on the box.
  if (updatingPassword_) return;
  ui::SetChecked(chkPassword_, !ui::GetText(edPassword_).empty());
}

void BackupFeature::chkZipPasswordClick() {
  // Checking the box changes nothing; only unchecking clears the password.
  if (ui::IsChecked(chkPassword_)) return;
  updatingPassword_ = true;
  ui::SetText(edPassword_, L"");
  updatingPassword_ = false;
}

FtpSettings BackupFeature::RemoteSettings() const {
  FtpSettings s;
  s.session = ui::GetText(edSession_);
  s.host = ui::GetText(edHost_);
  s.port = ui::GetText(edPort_);
  s.user = ui::GetText(edUser_);
  s.password = ui::GetText(edFtpPassword_);
  s.dir = ui::GetText(edRemoteDir_);
  return s;
}

void BackupFeature::btnSaveFTPConnectionClick() { SaveFtpConnection(host_->Tables().FTPConnections(), RemoteSettings()); }

void BackupFeature::btnLoadFTPConnectionClick() {
  std::optional<FtpSettings> s = ChooseFtpConnection(host_->Owner(), host_->Tables().FTPConnections());
  if (!s) return;
  ui::SetText(edSession_, s->session);
  ui::SetText(edHost_, s->host);
  ui::SetText(edUser_, s->user);
  ui::SetText(edRemoteDir_, s->dir);
  ui::SetText(edPort_, s->port);
  ui::SetText(edFtpPassword_, s->password);
}

void BackupFeature::Say(const wchar_t* key) const { ui::FlatShowMessage(host_->Owner(), Lang().GetMessage(key)); }

BackupFeature::ArchiveRequest BackupFeature::ArchiveRequestFor(std::wstring archive) const {
  ArchiveRequest r;
  r.archive = std::move(archive);
  // The password counts only while the box is checked. An unselected or out-of-range level becomes
  // 7.
  r.password = ui::IsChecked(chkPassword_) ? ui::GetText(edPassword_) : L"";
  r.level = static_cast<int>(::SendMessageW(cmbLevel_, CB_GETCURSEL, 0, 0));
  if (r.level < 0 || r.level > 9) r.level = 7;
  // Everything the worker needs is copied here on the window thread, so the worker never reads
  // controls or entries_.
  if (const FileSelection* chosen = handedOver_) r.chosen = chosen->Files();
  else r.entries = entries_;
  return r;
}

void BackupFeature::MakeArchiveOnWorker(const ui::BackgroundJob::Context& job, ArchiveRequest& request,
                                        BackupRun& run) {
  ui::TfrmProgress& p = host_->Progress();
  const WorkControl work = job.Work();
  // A handed-over selection is used as is. Otherwise the entries are expanded on the worker, where
  // work lets the listing be stopped.
  const std::vector<std::wstring> files = request.chosen ? *request.chosen : BuildBackupFileList(request.entries, work);
  // Cancel is hidden while the list is built (ProgressRun starts with it hidden) and becomes
  // visible once archiving begins.
  PostLabel(job, p, L"sCreatingBackup", true);
  ui::PostedProgress progress(job, p);
  ArchiveHooks hooks;
  hooks.work = work;
  hooks.progress = &progress;
  const BackupResult r = MakeBackupArchive(AppFolder() + L"Temp", request.archive, files, request.password,
                                           request.level, hooks);
  // A stopped job counts as Cancelled whatever the archive call reported.
  run.end = job.Stopped() ? BackupEnd::Cancelled : r.end;
  for (const ArchiveSkipped& s : r.archive.skipped) run.leftOut.push_back(s.path);
}

bool BackupFeature::Running() const { return ui::BackgroundJob::StillRunning(job_); }

void BackupFeature::btnBackupClick() {
  if (Running()) return;
  // Each run comes back to where it started when it ends; a run that never starts, at once.
  if (!(host_->Mode() == mdBackupRemote ? RemoteBackup() : LocalBackup())) ReturnFromBackup();
}

// A backup that lacks a chosen file is no full success: the user reads which are missing.
void BackupFeature::SayBackupMade(const std::vector<std::wstring>& leftOut) const {
  // Any file left out turns the success message into sBackupIncomplete with the listed paths.
  if (leftOut.empty()) Say(L"BackupOK");
  else ui::FlatShowMessage(host_->Owner(), Format(Lang().GetMessage(L"sBackupIncomplete"), ListedLines(leftOut)));
}

// What the end of a backup tells, whatever the kind: a failure of the run itself, or of
// the archive. True when the archive was made.
bool BackupFeature::SayArchiveEnd(const BackupRun& run) const {
  // run.error is filled only by the worker's catch. It takes precedence over the archive's own
  // end.
  if (!run.error.empty()) {
    // A failure of this run ends it; the window stays usable, and the user hears why.
    ui::ShowStoppedAfterError(host_->Owner(), run.error);
    return false;
  }
  if (run.end == BackupEnd::CheckFailed) Say(L"sBackupCheckFailed");
  else if (run.end == BackupEnd::Failed) Say(L"sBackupNotCreated");
  return run.end == BackupEnd::Made;
}

bool BackupFeature::LocalBackup() {
  std::wstring archive = Trim(ui::GetText(edLocalZip_));
  // An empty name after trimming starts nothing, and btnBackupClick returns at once.
  if (archive.empty()) return false;
  auto request = std::make_shared<ArchiveRequest>(ArchiveRequestFor(std::move(archive)));
  auto run = std::make_shared<BackupRun>();
  // The worker lambda does not capture shown. Only the finish callback holds it, so the progress
  // window and busy state last until that callback drops it.
  auto shown = std::make_shared<ProgressRun>(*host_, L"sBuildingList", false, false);
  job_ = ui::BackgroundJob::Start(
      [this, request, run](const ui::BackgroundJob::Context& job) {
        try {
          MakeArchiveOnWorker(job, *request, *run);
        } catch (...) {
          run->error = TraceCaught(L"backup");
        }
      },
      [this, request, run, shown]() mutable {
        // Closes the progress window and ends the busy state before any message is shown.
        shown.reset();
        if (SayArchiveEnd(*run)) {
          // The register row is dated with the local time the run ended.
          SYSTEMTIME now;
          ::GetLocalTime(&now);
          AddLocalBackupRow(host_->Tables().LocalBackup(), request->archive, now);
          host_->AddActivityLine(Format(Lang().GetMessage(L"S_Log_BackupCreated"), request->archive));
          SayBackupMade(run->leftOut);
        }
        ReturnFromBackup();
      });
  // Attached after Start so the cancel handler holds the job that was just started.
  shown->Attach(job_);
  return true;
}

bool BackupFeature::RemoteBackup() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  // The name is built from the field and the current time, and must be a bare file name. A name
  // with folder parts starts nothing.
  const std::wstring name = RemoteArchiveName(Trim(ui::GetText(edArchive_)), now);
  if (FileNamePart(name) != name) return false;  // a name, not a path
  auto request = std::make_shared<ArchiveRequest>(ArchiveRequestFor(AppFolder() + L"Temp\\" + name));
  // The archive is made in the Temp folder, and any earlier file of that name is removed first.
  door::RemoveOwnFile(request->archive);
  // An empty remote folder becomes "/", and the field shows it too because RemoteSettings reads
  // the field next.
  if (Trim(ui::GetText(edRemoteDir_)).empty()) ui::SetText(edRemoteDir_, L"/");
  const FtpSettings settings = RemoteSettings();
  auto run = std::make_shared<BackupRun>();
  auto shown = std::make_shared<ProgressRun>(*host_, L"sBuildingList", false, false);
  job_ = ui::BackgroundJob::Start(
      [this, request, run, settings](const ui::BackgroundJob::Context& job) {
        try {
          MakeArchiveOnWorker(job, *request, *run);
          // The upload runs only when the archive was made. run->upload then stays empty and the
          // finish reports only the archive's end.
          if (run->end != BackupEnd::Made) return;
          ui::TfrmProgress& p = host_->Progress();
          PostLabel(job, p, L"sConnectingToFTPServer", std::nullopt, true);
          ui::PostedProgress progress(job, p);
          FtpHooks hooks;
          hooks.work = job.Work();
          hooks.progress = &progress;
          // job and p are captured by reference. This is valid because FtpUpload calls the hook
          // while this worker body is still running.
          hooks.onTransferStart = [&job, &p] { PostLabel(job, p, L"sUploadingBackupFile"); };
          run->upload = FtpUpload(settings, request->archive, &host_->Tables().FTPBackup(), hooks);
        } catch (...) {
          run->error = TraceCaught(L"backup");
        }
      },
      [this, request, run, shown, name]() mutable {
        shown.reset();
        // The copy in Temp is kept only beside a backup that reached the server; any other
        // end of the run takes it away.
        const bool uploaded = run->upload && run->upload->Succeeded();
        if (!uploaded) door::RemoveOwnFile(request->archive);
        // Upload results are told only when the archive itself was made and an upload was tried.
        if (SayArchiveEnd(*run) && run->upload) {
          if (uploaded) {
            host_->AddActivityLine(Format(Lang().GetMessage(L"S_Log_BackupUploaded"), name));
            SayBackupMade(run->leftOut);
          } else {
            SayFtpFailure(*run->upload, true);
          }
        }
        ReturnFromBackup();
      });
  shown->Attach(job_);
  return true;
}

void BackupFeature::SayFtpFailure(const FtpOutcome& out, bool upload) const {
  switch (out.failure) {
    // A cancelled transfer says nothing. Other failures show their message, and unlisted failures
    // fall through to the stage check.
    case FtpFailure::Cancelled: return;
    case FtpFailure::AccessDenied: Say(L"FTPAccessDenied"); break;
    case FtpFailure::UnknownHost: Say(L"sFTPUnknownHost"); break;
    case FtpFailure::CannotConnect: Say(L"sFTPCannotConnect"); break;
    case FtpFailure::LoginRefused: Say(L"sFTPLoginRefused"); break;
    case FtpFailure::NoFolder: Say(L"sFTPNoFolder"); break;
    case FtpFailure::Dropped: Say(L"sFTPConnectionDropped"); break;
    case FtpFailure::BadPort: Say(L"sFTPBadPort"); break;
    default: break;
  }
  // A failure during an upload's transfer adds BackupFailed after any specific message.
  if (out.stage == FtpStage::Transfer && upload) Say(L"BackupFailed");
}

void BackupFeature::ReturnFromBackup() {
  // A handed-over backup returns to the page it came from; others return to the hub.
  host_->ShowPage(handedOver_ ? handedFrom_ : BackupRestore);
}

// --- restore page --------------------------------------------------------------------

void BackupFeature::btnBackupRestoreRestoreFilesClick() {
  FillRestoreLists();
  host_->ShowPage(Restore);
}

void BackupFeature::FillRestoreLists() {
  struct {
    HWND list;
    Table& table;
    const wchar_t* col1;
    const wchar_t* col2;
    bool withTime;
  } lists[] = {
      {lvLocal_, host_->Tables().LocalBackup(), L"lvLocalBackupRestoreColumnName1", L"lvLocalBackupRestoreColumnName2", false},
      {lvRemote_, host_->Tables().FTPBackup(), L"lvFTPBackupRestoreColumnName1", L"lvFTPBackupRestoreColumnName2", true},
  };
  for (auto& l : lists) {
    // A moment with its time of day needs more room than a day alone.
    ui::SetColumns(l.list, {{Caption(l.col1), l.withTime ? 140 : 100}, {Caption(l.col2), 350}});
    ui::ListUpdate update(l.list);
    ui::ClearRows(l.list);
    for (const Record& r : l.table.ReadAll()) {
      auto date = r.GetDateTime(L"Date");
      // A record without a date gets an empty first cell. Its RowId is stored as the row's item
      // data.
      int row = ui::AddRow(l.list, date ? DateText(*date, l.withTime) : L"", 1, static_cast<LPARAM>(r.RowId));
      ui::SetCell(l.list, row, 1, r.Get(L"FileName"));
    }
  }
}

OverwriteAnswer BackupFeature::AskOverwrite(const std::wstring& path) const {
  switch (ui::FlatMessageBox(host_->Owner(), AppCaption(), Format(Lang().GetMessage(L"OverwriteFileConfirm"), path),
                             ui::bsYesAllNoAllCancel, ui::iconQuestion)) {
    case ui::mrYes: return OverwriteAnswer::Yes;
    case ui::mrYesToAll: return OverwriteAnswer::YesToAll;
    case ui::mrNoToAll: return OverwriteAnswer::NoToAll;
    case ui::mrCancel: return OverwriteAnswer::Cancel;
    // Any other result, including closing the box, counts as No.
    default: return OverwriteAnswer::No;
  }
}

std::optional<std::wstring> BackupFeature::AskPassword() const {
  std::wstring pw;
  // Input is masked with '*' and limited to 255 characters. A cancelled prompt gives no password,
  // not an empty one.
  if (!ui::FlatInputQuery(host_->Owner(), AppCaption(), Lang().GetMessage(L"sEnterZipPassword"), pw, L'*', 255))
    return std::nullopt;
  return pw;
}

// The caller shows the progress window and passes its busy state in shown. The finish callback
// holds shown, so the window stays blocked until the restore ends. p is captured by reference
// because it belongs to the host.
void BackupFeature::StartRestore(const std::wstring& archive, std::shared_ptr<void> shown) {
  ui::TfrmProgress& p = host_->Progress();
  p.SetPosition(0);
  p.SetFileText(Lang().GetMessage(L"sRestoreBackup"));
  p.SetCancelVisible(true);
  p.SetAnimationVisible(false);
  struct Run {
    RestoreOutcome out;
    bool finished = false;
    std::wstring error;
  };
  auto run = std::make_shared<Run>();
  job_ = ui::BackgroundJob::Start(
      [this, run, archive, &p](const ui::BackgroundJob::Context& job) {
        try {
          ui::PostedProgress progress(job, p);
          RestoreHooks hooks;
          hooks.work = job.Work();
          hooks.progress = &progress;
          // The questions are the window thread's; the worker waits for the answer.
          hooks.askOverwrite = [this, &job](const std::wstring& path) {
            OverwriteAnswer a = OverwriteAnswer::No;
            job.Ask([&] { a = AskOverwrite(path); });
            return a;
          };
          hooks.askPassword = [this, &job] {
            std::optional<std::wstring> pw;
            job.Ask([&] { pw = AskPassword(); });
            return pw;
          };
          // Counts as finished only when RestoreBackup reports Finished. An exception leaves
          // finished false and sets error instead.
          run->finished = RestoreBackup(archive, L"", hooks, run->out) == BackupRestoreResult::Finished;
        } catch (...) {
          run->error = TraceCaught(L"restore");
        }
      },
      [this, run, archive, shown, &p]() mutable {
        // Unlike a ProgressRun, this run clears the handler and closes the window itself before
        // any message.
        p.onCancel = nullptr;
        p.CloseProgress();
        if (!run->error.empty()) {
          ui::ShowStoppedAfterError(host_->Owner(), run->error);
          return;
        }
        SayRestoreEnd(archive, run->finished, run->out);
      });
  p.onCancel = [job = job_] { job->Stop(); };
}

void BackupFeature::SayRestoreEnd(const std::wstring& archive, bool finished, const RestoreOutcome& out) {
  bool restored = finished;
  // Only the first of failure, wrong password and missing list is reported, in that order.
  if (!out.failure.empty()) ui::ShowStoppedAfterError(host_->Owner(), out.failure);
  else if (out.wrongPassword) Say(L"sRestoreWrongPassword");
  else if (out.noList) Say(L"sRestoreNoList");
  // Any skipped file is listed with its reason and makes the restore count as not done, so no
  // success line is logged.
  if (!out.skipped.empty()) {
    std::vector<std::wstring> lines;
    for (const RestoreSkipped& s : out.skipped) lines.push_back(s.path + L" (" + Lang().GetMessage(ReasonKey(s.reason)) + L")");
    ui::FlatShowMessage(host_->Owner(), Format(Lang().GetMessage(L"sRestoreSkipped"), ListedLines(lines)));
    // Files that did not come back: the restore is not done, whatever else went well.
    restored = false;
  }
  if (restored) {
    host_->AddActivityLine(Format(Lang().GetMessage(L"S_Log_BackupRestored"), archive));
    Say(L"sBackupRestoreOK");
  }
}

// The local register's second cell is used directly as the archive path.
void BackupFeature::btnLocalBackupRestoreClick() {
  const int row = ui::SelectedRow(lvLocal_);
  if (row < 0 || Running()) return;
  // The busy state is taken before the window shows and is handed to StartRestore, which keeps it
  // until the restore ends.
  auto busy = std::make_shared<BusyScope>(*host_);
  host_->Progress().ShowProgress(host_->Owner());
  StartRestore(ui::CellText(lvLocal_, row, 1), busy);
}

void BackupFeature::btnFTPBackupRestoreClick() {
  const int row = ui::SelectedRow(lvRemote_);
  if (row < 0 || Running()) return;
  // The record is found by the RowId stored in the row, not by the displayed texts.
  const long long rowId = static_cast<long long>(ui::RowData(lvRemote_, row));
  const std::wstring name = ui::CellText(lvRemote_, row, 1);
  std::optional<Record> rec;
  for (const Record& r : host_->Tables().FTPBackup().ReadAll())
    if (r.RowId == rowId) rec = r;
  // No matching record, an empty name or a name with folder parts stops here with the download
  // failure message.
  if (!rec || FileNamePart(name) != name || name.empty()) {
    ui::FlatMessageBox(host_->Owner(), AppCaption(), Lang().GetMessage(L"sDownloadFailed"), ui::bsOk, ui::iconInformation);
    return;
  }
  // The archive is downloaded into the Temp folder under its registered name. The connection comes
  // from the record, not from the options page.
  const std::wstring local = AppFolder() + L"Temp\\" + name;
  FtpSettings s;
  s.session = rec->Get(L"Session");
  s.host = rec->Get(L"Host");
  s.port = rec->Get(L"Port");
  s.user = rec->Get(L"User");
  s.password = rec->Get(L"Password");
  s.dir = rec->Get(L"Dir");
  auto busy = std::make_shared<BusyScope>(*host_);
  ui::TfrmProgress& p = host_->Progress();
  p.SetFileText(Lang().GetMessage(L"sDownloadingBackupFile"));
  p.SetPosition(0);
  p.SetCancelVisible(true);
  p.SetAnimationVisible(true);
  p.ShowProgress(host_->Owner());
  auto down = std::make_shared<FtpOutcome>();
  job_ = ui::BackgroundJob::Start(
      [s, local, down, &p](const ui::BackgroundJob::Context& job) {
        ui::PostedProgress progress(job, p);
        FtpHooks hooks;
        hooks.work = job.Work();
        hooks.progress = &progress;
        *down = FtpDownload(s, local, hooks);
      },
      [this, local, down, busy, &p] {
        p.onCancel = nullptr;
        // When the download did not complete: cancelling ends silently, and a missing local file
        // shows the FTP failure and sDownloadFailed. An existing file may be restored instead if
        // the user accepts its last-write time.
        if (!down->TransferDone()) {
          p.CloseProgress();
          if (down->failure == FtpFailure::Cancelled) return;
          WIN32_FILE_ATTRIBUTE_DATA fad;
          if (!::GetFileAttributesExW(local.c_str(), GetFileExInfoStandard, &fad)) {
            SayFtpFailure(*down, false);
            ui::FlatMessageBox(host_->Owner(), AppCaption(), Lang().GetMessage(L"sDownloadFailed"), ui::bsOk,
                               ui::iconInformation);
            return;
          }
          // An older copy of that name may not be the archive the row names: the user decides.
          FILETIME localTime;
          SYSTEMTIME when{};
          ::FileTimeToLocalFileTime(&fad.ftLastWriteTime, &localTime);
          ::FileTimeToSystemTime(&localTime, &when);
          if (ui::FlatMessageBox(host_->Owner(), AppCaption(),
                                 Format(Lang().GetMessage(L"sRestoreUseLocalCopy"), DateText(when, true)),
                                 ui::bsYesNo, ui::iconQuestion) != ui::mrYes)
            return;
          // The window was closed for the question, so it is shown again before the restore.
          p.ShowProgress(host_->Owner());
        }
        // busy moves on to the restore. Without this call, the last copy goes when the callback is
        // destroyed, ending the busy state.
        StartRestore(local, busy);
      });
  // Set after Start so Cancel stops this download; StartRestore later replaces it for the restore
  // job.
  p.onCancel = [job = job_] { job->Stop(); };
}

// Records are matched by their displayed date text and file name, so every record with the same
// texts is deleted. The remote list compares with the time of day, like FillRestoreLists.
void BackupFeature::RemoveRegisterRows(Table& table, HWND list) {
  const int row = ui::SelectedRow(list);
  if (row < 0) return;
  const std::wstring date = ui::CellText(list, row, 0), file = ui::CellText(list, row, 1);
  const bool withTime = list == lvRemote_;
  int removed = 0;
  for (const Record& r : table.ReadAll()) {
    auto d = r.GetDateTime(L"Date");
    if ((d ? DateText(*d, withTime) : L"") == date && r.Get(L"FileName") == file && table.Delete(r.RowId)) ++removed;
  }
  // The lists are rebuilt only when a deletion succeeded; otherwise they stay as they are.
  if (removed > 0) FillRestoreLists();
}

void BackupFeature::btnLocalBackupRemoveClick() { RemoveRegisterRows(host_->Tables().LocalBackup(), lvLocal_); }
void BackupFeature::btnFTPBackupRemoveClick() { RemoveRegisterRows(host_->Tables().FTPBackup(), lvRemote_); }

}  // namespace vtl
