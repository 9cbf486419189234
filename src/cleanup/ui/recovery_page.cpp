#include "cleanup/ui/recovery_page.h"

#include <windowsx.h>

#include "cleanup/leftovers.h"
#include "frame/fsutil.h"
#include "frame/language.h"
#include "frame/strings.h"
#include "frame/ui/gdi.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/ui/prompts.h"

namespace vtl {

using ui::ControlKind;

namespace {

// The tick boxes are our own state pictures (1 unticked, 2 ticked), toggled by us for file
// rows only: the tree's own boxes would give every row one, day rows included, and tick
// them on a click although a day row stands for nothing that could be restored.
HIMAGELIST MakeTickBoxes() {
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 0);
  HDC screen = ::GetDC(nullptr);
  for (int i = 0; i < 3; ++i) {
    ui::Bitmap bmp(::CreateCompatibleBitmap(screen, 16, 16));
    {
      ui::MemoryDC dc(screen);
      dc.Select(bmp.get());
      RECT all{0, 0, 16, 16};
      ui::Brush key(::CreateSolidBrush(RGB(255, 0, 255)));
      ::FillRect(dc.get(), &all, key.get());
      RECT box{2, 2, 15, 15};
      if (i > 0) ::DrawFrameControl(dc.get(), &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (i == 2 ? DFCS_CHECKED : 0));
    }
    ImageList_AddMasked(list, bmp.get(), RGB(255, 0, 255));
  }
  ::ReleaseDC(nullptr, screen);
  return list;
}

std::wstring DayText(const SYSTEMTIME& day) {
  wchar_t buf[128] = {};
  if (day.wYear == 0 || !::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &day, nullptr,
                                           buf, 128, nullptr))
    return L"?";
  return buf;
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
  HWND page = host_.PageHandle(Page::RecoveryFiles);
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
  tree.onNotify = [this](NMHDR* hdr) -> LRESULT {
    HTREEITEM item = nullptr;
    if (hdr->code == NM_CLICK) {
      TVHITTESTINFO hit{};
      const DWORD pos = ::GetMessagePos();
      hit.pt = {GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
      ::ScreenToClient(tree_, &hit.pt);
      if (TreeView_HitTest(tree_, &hit) && (hit.flags & TVHT_ONITEMSTATEICON)) item = hit.hItem;
    } else if (hdr->code == TVN_KEYDOWN && reinterpret_cast<NMTVKEYDOWN*>(hdr)->wVKey == VK_SPACE) {
      item = TreeView_GetSelection(tree_);
    }
    if (item && IsFileRow(item)) SetChecked(item, !IsChecked(item));
    return 0;
  };
  images_ = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 6, 0);
  ui::Bitmap pictures(static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), L"Recovery",
                                                        IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  if (pictures) ImageList_AddMasked(images_, pictures.get(), RGB(255, 0, 255));
  TreeView_SetImageList(tree_, images_, TVSIL_NORMAL);
  boxes_ = MakeTickBoxes();
  TreeView_SetImageList(tree_, boxes_, TVSIL_STATE);

  ui::AddButton(controls, L"btnSelectAllRecoveryFiles", page, 16, 332, 96, [this] { btnSelectAllRecoveryFilesClick(); });
  ui::AddButton(controls, L"btnUnselectAllRecoveryFiles", page, 116, 332, 96, [this] { btnUnselectAllRecoveryFilesClick(); });
  ui::AddButton(controls, L"btnRecoveryFiles", page, 316, 332, 110, [this] { btnRecoveryFilesClick(); });
  ui::AddButton(controls, L"btnDeleteRecoveryFiles", page, 430, 332, 127, [this] { btnDeleteRecoveryFilesClick(); });

}

RecoveryPage::~RecoveryPage() {
  if (images_) ImageList_Destroy(images_);
  if (boxes_) ImageList_Destroy(boxes_);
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
                     FormatText(lang.GetMessage(L"sRecoveryReconciled"), {details}), 0, ui::iconExclamation);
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
  days_ = ReadRecoveryList(host_.Tables().RecoveryFiles());
  for (const TRecoveryDay& day : days_) {
    std::wstring text = DayText(day.Date);
    TVINSERTSTRUCTW ins{};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM;
    ins.item.pszText = text.data();
    ins.item.iImage = ins.item.iSelectedImage = 0;
    ins.item.lParam = 0;
    // A day row has no check box.
    ins.item.state = INDEXTOSTATEIMAGEMASK(0) | TVIS_EXPANDED;
    ins.item.stateMask = TVIS_STATEIMAGEMASK | TVIS_EXPANDED;
    HTREEITEM dayItem = TreeView_InsertItem(tree_, &ins);
    for (const TRecoveryFile& f : day.Files) {
      std::wstring name = f.OriginalFileName;
      TVINSERTSTRUCTW child{};
      child.hParent = dayItem;
      child.hInsertAfter = TVI_LAST;
      child.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
      child.item.pszText = name.data();
      child.item.iImage = child.item.iSelectedImage = 1;
      child.item.lParam = reinterpret_cast<LPARAM>(&f);
      child.item.state = INDEXTOSTATEIMAGEMASK(1);
      child.item.stateMask = TVIS_STATEIMAGEMASK;
      TreeView_InsertItem(tree_, &child);
    }
    TreeView_Expand(tree_, dayItem, TVE_EXPAND);
  }
  ::SendMessageW(tree_, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(tree_, nullptr, TRUE);
}

std::vector<RecoveryPage::FileRow> RecoveryPage::FileRows() const {
  std::vector<FileRow> out;
  for (HTREEITEM day = TreeView_GetRoot(tree_); day; day = TreeView_GetNextSibling(tree_, day))
    for (HTREEITEM f = TreeView_GetChild(tree_, day); f; f = TreeView_GetNextSibling(tree_, f)) {
      TVITEMW it{};
      it.mask = TVIF_PARAM;
      it.hItem = f;
      TreeView_GetItem(tree_, &it);
      out.push_back({f, reinterpret_cast<const TRecoveryFile*>(it.lParam)});
    }
  return out;
}

bool RecoveryPage::IsFileRow(HTREEITEM item) const {
  TVITEMW it{};
  it.mask = TVIF_PARAM;
  it.hItem = item;
  return TreeView_GetItem(tree_, &it) && it.lParam != 0;
}

bool RecoveryPage::IsChecked(HTREEITEM item) const { return TreeView_GetCheckState(tree_, item) == 1; }
void RecoveryPage::SetChecked(HTREEITEM item, bool on) { TreeView_SetCheckState(tree_, item, on); }

void RecoveryPage::CheckAll(bool on) {
  // Without redrawing between rows: tens of thousands of rows would each repaint the tree.
  ::SendMessageW(tree_, WM_SETREDRAW, FALSE, 0);
  for (const FileRow& r : FileRows()) SetChecked(r.item, on);
  ::SendMessageW(tree_, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(tree_, nullptr, TRUE);
}

template <typename Act>
void RecoveryPage::ForEachTicked(const wchar_t* progressKey, Act act) {
  std::vector<FileRow> ticked;
  for (const FileRow& r : FileRows())
    if (r.file && IsChecked(r.item)) ticked.push_back(r);
  if (ticked.empty()) return;
  BusyScope busy(host_);
  ui::TfrmProgress& progress = host_.Progress();
  progress.SetFileText(Language().GetMessage(progressKey));
  progress.SetMax(static_cast<long long>(ticked.size()));
  progress.SetPosition(0);
  progress.SetCancelVisible(true);
  progress.SetAnimationVisible(false);
  progress.ShowProgress(host_.Owner());
  ::SendMessageW(tree_, WM_SETREDRAW, FALSE, 0);
  DWORD lastPump = ::GetTickCount();
  for (size_t i = 0; i < ticked.size() && !progress.Cancelled(); ++i) {
    if (act(*ticked[i].file)) TreeView_DeleteItem(tree_, ticked[i].item);
    // The window is pumped by time: once per file would cost more than the files.
    if (::GetTickCount() - lastPump >= 50) {
      progress.SetPosition(static_cast<long long>(i + 1));
      ui::ProcessMessages();
      lastPump = ::GetTickCount();
    }
  }
  ::SendMessageW(tree_, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(tree_, nullptr, TRUE);
  progress.CloseProgress();
}

void RecoveryPage::btnRecoveryFilesClick() {
  if (!Confirm(host_.Owner(), L"RecoverFilesConfirm")) return;
  // One read of the table for the whole run. A row leaves the list only when its file is
  // back and its record is gone.
  RecoveryBatch batch(host_.Tables().RecoveryFiles());
  std::vector<Leftover> stayed;
  ForEachTicked(L"sRestoringFiles", [&](const TRecoveryFile& f) {
    ::SetLastError(0);
    const RestoreResult r = batch.Restore(f);
    if (r != RestoreResult::Ok) stayed.push_back({f.OriginalFileName, RestoreReason(r, ::GetLastError())});
    return r == RestoreResult::Ok;
  });
  if (!stayed.empty())
    ui::FlatShowMessage(host_.Owner(), LeftoversText(Language().GetMessage(L"sFilesNotRestored"), stayed));
}

void RecoveryPage::btnDeleteRecoveryFilesClick() {
  if (!Confirm(host_.Owner(), L"DeleteRecoveryFilesConfirm")) return;
  RecoveryBatch batch(host_.Tables().RecoveryFiles());
  ForEachTicked(L"sDeletingFiles", [&](const TRecoveryFile& f) { return batch.Forget(f) == ForgetResult::Ok; });
}

}  // namespace vtl
