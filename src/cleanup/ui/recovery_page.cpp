#include "cleanup/ui/recovery_page.h"

#include <windowsx.h>

#include "cleanup/leftovers.h"
#include "cleanup/ui/pages.h"
#include "frame//fsutil.h"
#include "frame/language.h"
#include "frame/strings.h"
#include "frame/ui/background_job.h"
#include "frame/ui/dpi.h"
#include "frame/ui/gdi.h"
#include "frame/ui/glyphs.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/ui/prompts.h"
#include "frame/ui/row_images.h"

namespace vtl {

using ui::ControlKind;

namespace {

std::wstring DayText(const SYSTEMTIME& day) {
  wchar_t buf[128] = {};
  if (day.wYear == 0 || !::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &day, nullptr,
                                           buf, 128, nullptr))
    return L"?";
  return buf;
}

// How often a run over the ticked rows reports its progress, and how often it stores the
// changed records (each store is one write to disk, so they are fewer).
constexpr DWORD kReportMs = 50;
constexpr DWORD kCommitMs = 1000;
// How many rows leave the tree in one go on the window thread.
constexpr size_t kRowsPerSlice = 128;

// Pictures of the rows: a day; a file with its box empty; a file with its box ticked.
enum RowImage { kDayImage = 0, kFileImage = 1, kTickedFileImage = 2 };
constexpr int kImageWidth = 34;
constexpr COLORREF kMaskColour = RGB(255, 0, 255);

HIMAGELIST MakeRowImages(int dpi) {
  // The strip's first picture is a day, its second a file.
  return ui::MakeRowImageList(L"Recovery", kMaskColour, kImageWidth, dpi,
                              {{.picture = 0}, {.box = 0, .picture = 1, .pictureLeft = 18},
                               {.box = 1, .picture = 1, .pictureLeft = 18}});
}

bool Confirm(HWND owner, const wchar_t* key) { return ui::Confirm(owner, Language().GetMessage(key)); }

// Why a restore left the file in the store; `error` is the system's code after a move that
// was refused.
std::wstring RestoreReason(RestoreResult r, DWORD error) {
  const TLanguage& lang = Language();
  switch (r) {
    case RestoreResult::TargetExists: return lang.GetMessage(L"sReasonNameTaken");
    case RestoreResult::FolderMissing: return lang.GetMessage(L"sReasonFolderMissing");
    case RestoreResult::StoredFileMissing: return lang.GetMessage(L"sReasonStoredMissing");
    case RestoreResult::RecordKept: return lang.GetMessage(L"sReasonRecordKept");
    case RestoreResult::BadRecord: return lang.GetMessage(L"sReasonBadRecord");
    default: return ErrorReason(error ? error : ERROR_SHARING_VIOLATION);
  }
}

}  // namespace

RecoveryPage::RecoveryPage(FeatureHost& host) : host_(host) {
  HWND page = host_.PageHandle(cleanup_page::RecoveryFiles);
  ui::ControlSet& controls = host_.Controls();
  auto& tree = controls.Add(
      {.kind = ControlKind::TreeView,
       .name = L"lvRecoveryFiles",
       .parent = page,
       .x = 16,
       .y = 8,
       .w = 541,
       .h = 316,
       .style = TVS_HASBUTTONS | TVS_SHOWSELALWAYS | TVS_FULLROWSELECT,
       .exStyle = WS_EX_CLIENTEDGE});
  tree_ = tree.hwnd;
  ::SendMessageW(tree_, WM_SETFONT, reinterpret_cast<WPARAM>(ui::UiFont()), FALSE);
  ui::KeepRowImagesAtDpi(tree_, TVSIL_NORMAL, MakeRowImages);
  tree.onNotify = [this](NMHDR* hdr) { return OnNotify(hdr); };

  ui::SetGlyph(ui::AddButton(controls, L"btnSelectAllRecoveryFiles", page, 16, 332, 96, [this] { btnSelectAllRecoveryFilesClick(); }), ui::kGlyphSelectAll);
  ui::SetGlyph(ui::AddButton(controls, L"btnUnselectAllRecoveryFiles", page, 116, 332, 96, [this] { btnUnselectAllRecoveryFilesClick(); }), ui::kGlyphUnselectAll);
  ui::SetGlyph(ui::AddButton(controls, L"btnRecoveryFiles", page, 316, 332, 110, [this] { btnRecoveryFilesClick(); }), ui::kGlyphRestore);
  ui::SetGlyph(ui::AddButton(controls, L"btnDeleteRecoveryFiles", page, 430, 332, 127, [this] { btnDeleteRecoveryFilesClick(); }), ui::kGlyphDelete);

}

void RecoveryPage::ReportReconcile(const RecoveryReconcile& found) {
  if (found.staleRecords.empty() && found.unrecordedFiles.empty()) return;
  const TLanguage& lang = Language();
  std::wstring details;
  if (!found.staleRecords.empty())
    details += FormatText(lang.GetMessage(L"sRecoveryStaleRecords"), {std::to_wstring(found.staleRecords.size())});
  if (!found.unrecordedFiles.empty()) {
    // A long list would not fit a message box: the first few name the place.
    std::wstring names;
    for (size_t i = 0; i < found.unrecordedFiles.size() && i < 5; ++i)
      names += L"\n" + found.unrecordedFiles[i];
    if (found.unrecordedFiles.size() > 5) names += L"\n...";
    std::wstring text = FormatText(lang.GetMessage(L"sRecoveryMissingRecords"), {std::to_wstring(found.unrecordedFiles.size())});
    details += (details.empty() ? L"" : L"\n") + FormatText(text, {names});
  }
  for (const std::wstring& path : found.staleRecords) host_.AddActivityLine(path);
  ui::FlatMessageBox(host_.Owner(), lang.GetText(L"Application", L"Caption"),
                     FormatText(lang.GetMessage(L"sRecoveryReconciled"), {details}), ui::bsOk, ui::iconExclamation);
}

void RecoveryPage::ShowRecoveryList() {
  // A restore or a secure deletion cut short (the program killed between moving a file
  // and changing its record) shows here, before the list is built from the records.
  // The stores of fixed drives only: asking an empty floppy or a sleeping share would wait.
  std::vector<std::wstring> stores;
  for (std::wstring& store : RecycleStoreFolders())
    if (::GetDriveTypeW(store.substr(0, 3).c_str()) == DRIVE_FIXED) stores.push_back(std::move(store));
  ReportReconcile(ReconcileRecycleStores(host_.Tables().RecoveryFiles(), stores));
  ::SendMessageW(tree_, WM_SETREDRAW, FALSE, 0);
  TreeView_DeleteAllItems(tree_);
  entries_.clear();
  days_ = ReadRecoveryList(host_.Tables().RecoveryFiles());
  size_t files = 0;
  for (const TRecoveryDay& day : days_) files += day.Files.size();
  entries_.reserve(files);
  for (const TRecoveryDay& day : days_) {
    std::wstring text = DayText(day.Date);
    TVINSERTSTRUCTW ins{};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    ins.item.pszText = text.data();
    ins.item.iImage = ins.item.iSelectedImage = kDayImage;
    ins.item.lParam = 0;
    // Expanded only once its files are in: rows added below an open day make the tree
    // work out the place of every row after them, each time.
    HTREEITEM dayItem = TreeView_InsertItem(tree_, &ins);
    for (const TRecoveryFile& f : day.Files) {
      std::wstring name = f.OriginalFileName;
      TVINSERTSTRUCTW child{};
      child.hParent = dayItem;
      child.hInsertAfter = TVI_LAST;
      child.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
      child.item.pszText = name.data();
      child.item.iImage = child.item.iSelectedImage = I_IMAGECALLBACK;
      child.item.lParam = static_cast<LPARAM>(entries_.size() + 1);
      entries_.push_back({TreeView_InsertItem(tree_, &child), &f, false});
    }
    TreeView_Expand(tree_, dayItem, TVE_EXPAND);
  }
  ::SendMessageW(tree_, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(tree_, nullptr, TRUE);
}

std::vector<RecoveryPage::FileRow> RecoveryPage::FileRows() const {
  std::vector<FileRow> out;
  for (const Entry& e : entries_)
    if (e.item) out.push_back({e.item, e.file});
  return out;
}

RecoveryPage::Entry* RecoveryPage::EntryOf(HTREEITEM item) {
  return const_cast<Entry*>(static_cast<const RecoveryPage*>(this)->EntryOf(item));
}

const RecoveryPage::Entry* RecoveryPage::EntryOf(HTREEITEM item) const {
  if (!item) return nullptr;
  TVITEMW it{};
  it.mask = TVIF_PARAM;
  it.hItem = item;
  if (!TreeView_GetItem(tree_, &it) || it.lParam <= 0 || static_cast<size_t>(it.lParam) > entries_.size())
    return nullptr;
  const Entry& e = entries_[static_cast<size_t>(it.lParam) - 1];
  return e.item == item ? &e : nullptr;
}

bool RecoveryPage::IsChecked(HTREEITEM item) const {
  const Entry* e = EntryOf(item);
  return e && e->checked;
}

void RecoveryPage::SetChecked(HTREEITEM item, bool on) {
  Entry* e = EntryOf(item);
  if (!e || e->checked == on) return;
  Toggle(*e);
}

void RecoveryPage::Toggle(Entry& e) {
  e.checked = !e.checked;
  RECT r{};
  if (TreeView_GetItemRect(tree_, e.item, &r, FALSE)) ::InvalidateRect(tree_, &r, FALSE);
}

void RecoveryPage::CheckAll(bool on) {
  for (Entry& e : entries_) e.checked = on;
  ::InvalidateRect(tree_, nullptr, FALSE);
}

LRESULT RecoveryPage::OnNotify(NMHDR* hdr) {
  switch (hdr->code) {
    case TVN_GETDISPINFOW: {
      auto* info = reinterpret_cast<NMTVDISPINFOW*>(hdr);
      const auto index = static_cast<size_t>(info->item.lParam);
      const bool ticked = index > 0 && index <= entries_.size() && entries_[index - 1].checked;
      if (info->item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE))
        info->item.iImage = info->item.iSelectedImage = ticked ? kTickedFileImage : kFileImage;
      return 0;
    }
    case NM_CLICK: {
      // A click on a file row's picture (its box) ticks or unticks the row.
      const DWORD pos = ::GetMessagePos();
      TVHITTESTINFO hit{};
      hit.pt = {GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
      ::ScreenToClient(tree_, &hit.pt);
      if (TreeView_HitTest(tree_, &hit) && (hit.flags & TVHT_ONITEMICON))
        if (Entry* e = EntryOf(hit.hItem)) Toggle(*e);
      return 0;
    }
    case TVN_KEYDOWN:
      if (reinterpret_cast<NMTVKEYDOWN*>(hdr)->wVKey == VK_SPACE)
        if (Entry* e = EntryOf(TreeView_GetSelection(tree_))) Toggle(*e);
      return 0;
    default:
      return 0;
  }
}

void RecoveryPage::ForEachTicked(const wchar_t* progressKey,
                                 std::function<bool(RecoveryBatch&, const TRecoveryFile&)> act,
                                 std::function<void()> after) {
  if (ui::BackgroundJob::StillRunning(job_)) return;
  std::vector<size_t> ticked;
  std::vector<const TRecoveryFile*> files;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].item && entries_[i].checked) {
      ticked.push_back(i);
      files.push_back(entries_[i].file);
    }
  if (ticked.empty()) return;
  auto busy = std::make_shared<BusyScope>(host_);
  ui::TfrmProgress& progress = host_.Progress();
  progress.SetFileText(Language().GetMessage(progressKey));
  progress.SetMax(static_cast<long long>(ticked.size()));
  progress.SetPosition(0);
  progress.SetCancelVisible(true);
  progress.SetAnimationVisible(false);
  progress.ShowProgress(host_.Owner());
  ::SendMessageW(tree_, WM_SETREDRAW, FALSE, 0);
  // Rows leave a closed day without the tree placing every row after them again.
  std::vector<HTREEITEM> days;
  for (HTREEITEM day = TreeView_GetRoot(tree_); day; day = TreeView_GetNextSibling(tree_, day)) {
    days.push_back(day);
    TreeView_Expand(tree_, day, TVE_COLLAPSE);
  }
  // The files are acted on, and the table changed, on a worker; a row leaves the tree (the
  // window thread's) only once the batch has stored its record's deletion. When the table
  // refuses a batch, all of its rows stay.
  auto work = [this, ticked = std::move(ticked), files = std::move(files), act = std::move(act),
               &table = host_.Tables().RecoveryFiles(), &progress](const ui::BackgroundJob::Context& job) {
    // One read of the table for the whole run (tens of thousands of records: not on the
    // window thread).
    RecoveryBatch batch(table);
    std::vector<size_t> acted;
    auto settle = [&] {
      // A tree view takes its time to lose a row among tens of thousands: the rows go in
      // small slices, so that the window is served between them.
      if (batch.Commit())
        for (size_t from = 0; from < acted.size(); from += kRowsPerSlice)
          job.Post([this, rows = std::vector<size_t>(acted.begin() + static_cast<std::ptrdiff_t>(from),
                                                     acted.begin() + static_cast<std::ptrdiff_t>(
                                                                         std::min(acted.size(), from + kRowsPerSlice)))] {
            for (size_t i : rows) {
              TreeView_DeleteItem(tree_, entries_[i].item);
              entries_[i].item = nullptr;
            }
          });
      acted.clear();
    };
    DWORD lastReport = ::GetTickCount(), lastCommit = lastReport;
    for (size_t n = 0; n < files.size() && !job.Stopped(); ++n) {
      if (act(batch, *files[n])) acted.push_back(ticked[n]);
      // The table is changed by batches: once per file would cost more than the files.
      const DWORD now = ::GetTickCount();
      if (now - lastCommit >= kCommitMs) {
        settle();
        lastCommit = now;
      }
      if (now - lastReport >= kReportMs) {
        job.Post([&progress, done = static_cast<long long>(n + 1)] { progress.SetPosition(done); });
        lastReport = now;
      }
    }
    settle();
  };
  job_ = ui::BackgroundJob::Start(std::move(work), [this, days = std::move(days), busy,
                                                    after = std::move(after), &progress]() mutable {
    for (HTREEITEM day : days) TreeView_Expand(tree_, day, TVE_EXPAND);
    ::SendMessageW(tree_, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(tree_, nullptr, TRUE);
    progress.onCancel = nullptr;
    progress.CloseProgress();
    busy.reset();
    if (after) after();
  });
  progress.onCancel = [job = job_] { job->Stop(); };
}

void RecoveryPage::btnRecoveryFilesClick() {
  if (!Confirm(host_.Owner(), L"RecoverFilesConfirm")) return;
  // A row leaves the list only when its file is back and its record is gone.
  auto stayed = std::make_shared<std::vector<Leftover>>();
  ForEachTicked(
      L"sRestoringFiles",
      [stayed](RecoveryBatch& batch, const TRecoveryFile& f) {
        ::SetLastError(0);
        const RestoreResult r = batch.Restore(f);
        if (r != RestoreResult::Ok) stayed->push_back({f.OriginalFileName, RestoreReason(r, ::GetLastError())});
        return r == RestoreResult::Ok;
      },
      [this, stayed] {
        if (!stayed->empty())
          ui::FlatShowMessage(host_.Owner(), LeftoversText(Language().GetMessage(L"sFilesNotRestored"), *stayed));
      });
}

void RecoveryPage::btnDeleteRecoveryFilesClick() {
  if (!Confirm(host_.Owner(), L"DeleteRecoveryFilesConfirm")) return;
  ForEachTicked(
      L"sDeletingFiles", [](RecoveryBatch& batch, const TRecoveryFile& f) { return batch.Forget(f) == ForgetResult::Ok; },
      {});
}

}  // namespace vtl
