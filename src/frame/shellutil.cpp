/*
 * Finds the Windows and special folders and opens the shell's Properties sheet for a file, a
 * folder or every match of a wildcard pattern. ShowFileProperties splits the path at its last
 * backslash, parses and binds the folder from the desktop folder, and parses the name into item
 * identifiers kept by ItemList. It then asks that folder for the items' context menu and invokes
 * its "properties" verb, with the app-starting cursor shown until it returns.
 */
#include "frame/shellutil.h"

#include <shlobj.h>

#include <vector>

#include "frame/win/handles.h"

namespace vtl {

namespace {

// Shows the busy-but-working cursor while the shell builds the sheet and puts the
// previous cursor back on every way out.
class AppStartingCursor {
public:
  // SetCursor returns the cursor it replaced, which the destructor puts back.
  AppStartingCursor() : previous_(::SetCursor(::LoadCursorW(nullptr, IDC_APPSTARTING))) {}
  ~AppStartingCursor() { ::SetCursor(previous_); }
  AppStartingCursor(const AppStartingCursor&) = delete;
  AppStartingCursor& operator=(const AppStartingCursor&) = delete;

private:
  HCURSOR previous_;
};

// Item identifiers parsed in one shell folder, freed together.
class ItemList {
public:
  ItemList() = default;
  ItemList(const ItemList&) = delete;
  ItemList& operator=(const ItemList&) = delete;
  // Each identifier came from ParseDisplayName, which allocates with the COM task allocator, so
  // CoTaskMemFree releases it.
  ~ItemList() {
    for (auto* p : items_) ::CoTaskMemFree(const_cast<ITEMIDLIST*>(p));
  }
  void Add(PIDLIST_RELATIVE p) { items_.push_back(p); }
  bool Empty() const { return items_.empty(); }
  UINT Count() const { return static_cast<UINT>(items_.size()); }
  PCUITEMID_CHILD_ARRAY Items() { return items_.data(); }

private:
  std::vector<PCUITEMID_CHILD> items_;
};

// Takes the name by value because ParseDisplayName wants a writable buffer. A parse failure gives
// null; attributes, when given, is both in and out.
PIDLIST_RELATIVE ParseIn(IShellFolder* folder, HWND owner, std::wstring name,
                         ULONG* attributes = nullptr) {
  PIDLIST_RELATIVE pidl = nullptr;
  if (FAILED(folder->ParseDisplayName(owner, nullptr, name.data(), nullptr, &pidl, attributes)))
    return nullptr;
  return pidl;
}

bool HasWildcards(const std::wstring& name) {
  return name.find_first_of(L"*?") != std::wstring::npos;
}

}  // namespace

std::wstring GetWindowsFolder() {
  wchar_t buf[MAX_PATH + 1] = {};
  // The call returns the needed size when the buffer is too small, so a result above MAX_PATH,
  // like 0, gives an empty string.
  UINT n = ::GetWindowsDirectoryW(buf, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return {};
  return buf;
}

std::wstring GetSpecialFolder(int csidl) {
  wchar_t buf[MAX_PATH + 1] = {};
  // FALSE means a missing folder is not created; it gives an empty string.
  if (!::SHGetSpecialFolderPathW(nullptr, buf, csidl, FALSE)) return {};
  return buf;
}

bool ShowFileProperties(const std::wstring& path, HWND owner) {
  AppStartingCursor cursor;

  const size_t slash = path.find_last_of(L'\\');
  // A path without a backslash has no folder part to parse.
  if (slash == std::wstring::npos) return false;
  std::wstring folderPath = path.substr(0, slash);
  // "C:\x.txt" splits into "C:" and "x.txt"; the folder gets its backslash back as "C:\" so it
  // names the drive root.
  if (folderPath.size() == 2 && folderPath[1] == L':') folderPath += L'\\';  // a drive root
  const std::wstring name = path.substr(slash + 1);

  win::ComPtr<IShellFolder> desktop;
  if (FAILED(::SHGetDesktopFolder(desktop.put()))) return false;
  ULONG folderAttributes = SFGAO_HASPROPSHEET;
  win::CoTaskMem<ITEMIDLIST> folderItem(ParseIn(desktop.get(), owner, folderPath, &folderAttributes));
  if (!folderItem.get()) return false;
  win::ComPtr<IShellFolder> folder;
  if (FAILED(desktop->BindToObject(folderItem.get(), nullptr, IID_IShellFolder, folder.put_void())))
    return false;

  ItemList items;
  IShellFolder* itemsFolder = folder.get();
  win::ComPtr<IShellFolder> fallback;
  // A pattern is expanded to its matches in the same folder. "." and ".." are skipped, and a match
  // that does not parse is left out.
  if (HasWildcards(name)) {
    WIN32_FIND_DATAW fd;
    win::FindHandle find(::FindFirstFileW(path.c_str(), &fd));
    if (find) {
      do {
        const std::wstring found = fd.cFileName;
        if (found == L"." || found == L"..") continue;
        if (auto* pidl = ParseIn(folder.get(), owner, found)) items.Add(pidl);
      } while (::FindNextFileW(find.get(), &fd));
    }
  } else if (auto* pidl = ParseIn(folder.get(), owner, name)) {
    items.Add(pidl);
  } else {
    // Some names only parse as a whole path below the desktop's first folder.
    win::ComPtr<IEnumIDList> children;
    // Only S_OK counts here; S_FALSE means the desktop listed no folders.
    if (desktop->EnumObjects(owner, SHCONTF_FOLDERS, children.put()) == S_OK && children) {
      win::CoTaskMem<ITEMIDLIST> first;
      if (children->Next(1, first.put(), nullptr) == S_OK &&
          SUCCEEDED(desktop->BindToObject(first.get(), nullptr, IID_IShellFolder,
                                          fallback.put_void()))) {
        if (auto* whole = ParseIn(fallback.get(), owner, path)) {
          items.Add(whole);
          // The item was parsed in the fallback folder, so its menu and attributes must come from
          // that folder too.
          itemsFolder = fallback.get();
        }
      }
    }
  }
  // When nothing parsed, no sheet is shown.
  if (items.Empty()) return false;

  win::ComPtr<IContextMenu> menu;
  if (FAILED(itemsFolder->GetUIObjectOf(owner, items.Count(), items.Items(), IID_IContextMenu,
                                        nullptr, menu.put_void())))
    return false;
  SFGAOF attributes = SFGAO_HASPROPSHEET;
  // For several items the reported attributes are the ones they all share, so the sheet opens only
  // if every item has one.
  if (FAILED(itemsFolder->GetAttributesOf(items.Count(), items.Items(), &attributes)) ||
      !(attributes & SFGAO_HASPROPSHEET))
    return false;

  CMINVOKECOMMANDINFO info = {};
  info.cbSize = sizeof(info);
  info.hwnd = owner;
  // The verb is given by its ANSI name rather than a menu command id.
  info.lpVerb = "properties";
  info.nShow = SW_SHOWNORMAL;
  return SUCCEEDED(menu->InvokeCommand(&info));
}

}  // namespace vtl
