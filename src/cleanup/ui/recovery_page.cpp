#include "cleanup/ui/recovery_page.h"

#include "frame/language.h"
#include "frame/ui/gdi.h"
#include "frame/ui/msgbox_layout.h"
#include "frame/ui/prompts.h"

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

bool Confirm(HWND owner, const wchar_t* key) { return ui::Confirm(owner, Language().GetMessage(key)); }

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
       .style = TVS_HASBUTTONS | TVS_SHOWSELALWAYS | TVS_CHECKBOXES | TVS_FULLROWSELECT,
       .exStyle = WS_EX_CLIENTEDGE});
  tree_ = tree.hwnd;
  ::SendMessageW(tree_, WM_SETFONT, reinterpret_cast<WPARAM>(ui::UiFont()), FALSE);
  images_ = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 6, 0);
  ui::Bitmap pictures(static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), L"Recovery",
                                                        IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  if (pictures) ImageList_AddMasked(images_, pictures.get(), RGB(255, 0, 255));
  TreeView_SetImageList(tree_, images_, TVSIL_NORMAL);

  ui::AddButton(controls, L"btnSelectAllRecoveryFiles", page, 16, 332, 96, [this] { btnSelectAllRecoveryFilesClick(); });
  ui::AddButton(controls, L"btnUnselectAllRecoveryFiles", page, 116, 332, 96, [this] { btnUnselectAllRecoveryFilesClick(); });
  ui::AddButton(controls, L"btnRecoveryFiles", page, 316, 332, 110, [this] { btnRecoveryFilesClick(); });
  ui::AddButton(controls, L"btnDeleteRecoveryFiles", page, 430, 332, 127, [this] { btnDeleteRecoveryFilesClick(); });

}

RecoveryPage::~RecoveryPage() {
  if (images_) ImageList_Destroy(images_);
}

void RecoveryPage::ShowRecoveryList() {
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
    // Inserting children can give the parent a box again.
    TreeView_SetItemState(tree_, dayItem, INDEXTOSTATEIMAGEMASK(0), TVIS_STATEIMAGEMASK);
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

bool RecoveryPage::IsChecked(HTREEITEM item) const { return TreeView_GetCheckState(tree_, item) == 1; }
void RecoveryPage::SetChecked(HTREEITEM item, bool on) { TreeView_SetCheckState(tree_, item, on); }

void RecoveryPage::CheckAll(bool on) {
  for (const FileRow& r : FileRows()) SetChecked(r.item, on);
}

template <typename Act>
void RecoveryPage::ForEachTicked(Act act) {
  ::SendMessageW(tree_, WM_SETREDRAW, FALSE, 0);
  for (const FileRow& r : FileRows())
    if (r.file && IsChecked(r.item) && act(*r.file)) TreeView_DeleteItem(tree_, r.item);
  ::SendMessageW(tree_, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(tree_, nullptr, TRUE);
}

void RecoveryPage::btnRecoveryFilesClick() {
  if (!Confirm(host_.Owner(), L"RecoverFilesConfirm")) return;
  // A row leaves the list only when its file is back and its record is gone.
  ForEachTicked([this](const TRecoveryFile& f) {
    return RestoreFile(f, host_.Tables().RecoveryFiles()) == RestoreResult::Ok;
  });
}

void RecoveryPage::btnDeleteRecoveryFilesClick() {
  if (!Confirm(host_.Owner(), L"DeleteRecoveryFilesConfirm")) return;
  ForEachTicked([this](const TRecoveryFile& f) {
    return ForgetFile(f, host_.Tables().RecoveryFiles()) == ForgetResult::Ok;
  });
}

}  // namespace vtl
