/*
 * Tests the folder-row helpers: DescribeFolderRow turns an id, a flag, an optional caption and a
 * path, or a special-folder id with no path, into a TDirItem plus row text and shell image index.
 * AddFolderRow puts the same data into a report list view, keeping each record on the item so the
 * owner frees it when the row is deleted.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include "frame/folderrow.h"
#include "frame/shellutil.h"
#include "frame/strings.h"
#include "frame/ui/folderrow_list.h"
#include "support/fixtures.h"

using namespace vtl;
using vtl::test::TempDir;

TEST(FolderRow, DescribesAPathWithTheShellsNameAndIcon) {
  TempDir dir;
  test::MakeDirs(dir / L"Pictures of 2004");
  const std::wstring path = dir / L"Pictures of 2004";

  // With an empty caption the shell's name for the folder becomes both Caption and row text.
  FolderRowInfo row = DescribeFolderRow(105, nullptr, 1, L"", path);
  EXPECT_EQ(row.item.Id, 105);
  EXPECT_EQ(row.item.UserFlag, 1);
  EXPECT_EQ(row.item.NotFixed, 0);
  EXPECT_EQ(row.item.Caption, L"Pictures of 2004");
  EXPECT_EQ(row.item.Path, path);
  EXPECT_EQ(row.item.Tag, 0);
  EXPECT_EQ(row.text, row.item.Caption);
  EXPECT_GE(row.image, 0);

  // A given caption replaces the shell name in both places, while the image still follows the path
  // and matches the first row.
  FolderRowInfo named = DescribeFolderRow(106, nullptr, 0, L"My pictures", path);
  EXPECT_EQ(named.text, L"My pictures");
  EXPECT_EQ(named.item.Caption, L"My pictures");
  EXPECT_EQ(named.item.UserFlag, 0);
  EXPECT_EQ(named.image, row.image);
}

TEST(FolderRow, MarksPathsOnDrivesThatAreNotFixedDisks) {
  // The expectations depend on the test machine: only C: and D: are fixed disks there, and every
  // other letter, Q: included, is expected to be marked.
  const struct { const wchar_t* path; int notFixed; } cases[] = {
      {L"C:\\", 0}, {L"D:\\", 0}, {L"E:\\", 1}, {L"F:\\", 1}, {L"G:\\", 1}, {L"Q:\\data", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DescribeFolderRow(102, nullptr, 1, L"", c.path).item.NotFixed, c.notFixed) << c.path;
}

TEST(FolderRow, ASpecialFolderGivesItsPathAndName) {
  const std::wstring documents = GetSpecialFolder(CSIDL_PERSONAL);
  ASSERT_FALSE(documents.empty());
  // A CSIDL id with an empty path makes the helper take both path and caption from that special
  // folder.
  FolderRowInfo row = DescribeFolderRow(CSIDL_PERSONAL, nullptr, 1, L"", L"");
  EXPECT_EQ(row.item.Id, CSIDL_PERSONAL);
  EXPECT_TRUE(EqualsNoCase(row.item.Path, documents)) << WideToUtf8(row.item.Path);
  EXPECT_FALSE(row.item.Caption.empty());
  EXPECT_EQ(row.text, row.item.Caption);
  EXPECT_EQ(row.item.NotFixed, 0);
}

namespace {

int g_freed = 0;

// A list view sends LVN_DELETEITEM to its parent for each item it deletes, also when destroyed;
// freeing the record here keeps rows' records from leaking, and g_freed counts the frees.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
    if (hdr->code == LVN_DELETEITEM) {
      ui::FreeDirItem(reinterpret_cast<const NMLISTVIEW*>(lp)->lParam);
      ++g_freed;
      return 0;
    }
  }
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

std::wstring CellText(HWND lv, int row, int column) {
  // Text longer than MAX_PATH characters comes back cut short.
  wchar_t buf[MAX_PATH + 1] = {};
  LVITEMW item = {};
  item.iSubItem = column;
  item.pszText = buf;
  item.cchTextMax = MAX_PATH + 1;
  ::SendMessageW(lv, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return buf;
}

int ImageOf(HWND lv, int row) {
  LVITEMW item = {};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  ::SendMessageW(lv, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  return item.iImage;
}

}  // namespace

TEST(FolderRow, AddsRowsToAListViewThatOwnsTheirRecords) {
  INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_LISTVIEW_CLASSES};
  ASSERT_TRUE(::InitCommonControlsEx(&icc));
  WNDCLASSW wc = {};
  wc.lpfnWndProc = OwnerProc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VtlFolderRowTestOwner";
  ::RegisterClassW(&wc);
  HWND owner = ::CreateWindowExW(0, wc.lpszClassName, L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 400,
                                 300, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(owner, nullptr) << ::GetLastError();
  // LVS_SHAREIMAGELISTS keeps the list view from destroying the system image list when the window
  // goes away.
  HWND lv = ::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | LVS_REPORT | LVS_SHAREIMAGELISTS,
                              0, 0, 400, 300, owner, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(lv, nullptr);
  LVCOLUMNW col = {};
  col.mask = LVCF_WIDTH;
  col.cx = 150;
  ::SendMessageW(lv, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
  ::SendMessageW(lv, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&col));
  EXPECT_NE(ui::UseSystemSmallIcons(lv), nullptr);

  TempDir dir;
  test::MakeDirs(dir / L"Music");
  const FolderRowInfo expected = DescribeFolderRow(0, nullptr, 1, L"", dir / L"Music");

  // The return value is the new row's index; column 0 holds the row text and column 1 the resolved
  // path.
  EXPECT_EQ(ui::AddFolderRow(102, lv, 1, L"", dir / L"Music"), 0);
  EXPECT_EQ(ui::AddFolderRow(CSIDL_PERSONAL, lv, 1, L"Documents folder", L""), 1);

  EXPECT_EQ(CellText(lv, 0, 0), L"Music");
  EXPECT_EQ(CellText(lv, 0, 1), dir / L"Music");
  EXPECT_EQ(ImageOf(lv, 0), expected.image);
  EXPECT_EQ(CellText(lv, 1, 0), L"Documents folder");
  EXPECT_TRUE(EqualsNoCase(CellText(lv, 1, 1), GetSpecialFolder(CSIDL_PERSONAL)));

  const TDirItem* first = ui::DirItemOf(lv, 0);
  const TDirItem* second = ui::DirItemOf(lv, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->Id, 102);
  EXPECT_EQ(first->Path, dir / L"Music");
  EXPECT_EQ(second->Id, CSIDL_PERSONAL);
  EXPECT_EQ(second->Caption, L"Documents folder");
  EXPECT_EQ(ui::DirItemOf(lv, 2), nullptr);

  // DefWindowProcW answers LVN_DELETEALLITEMS with 0, so destroying the owner still sends a delete
  // notice for each of the two rows.
  g_freed = 0;
  ::DestroyWindow(owner);
  EXPECT_EQ(g_freed, 2);
}
