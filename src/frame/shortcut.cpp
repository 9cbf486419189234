#include "frame/shortcut.h"

#include <windows.h>
#include <shlobj.h>

#include "frame/win/handles.h"

namespace vtl {

namespace {

// Every call works on a link object of its own. A shared object would carry the
// properties of the previously loaded shortcut (working folder, icon, hot key) into a new
// one, and a failed load would answer with the previous file's target.
struct Link {
  win::ComPtr<IShellLinkW> link;
  win::ComPtr<IPersistFile> file;

  bool Create() {
    return SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IShellLinkW, link.put_void())) &&
           SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.put_void()));
  }
  bool Load(const std::wstring& path) {
    return Create() && SUCCEEDED(file->Load(path.c_str(), STGM_READ));
  }
  std::wstring Target() {
    wchar_t buf[MAX_PATH + 1] = {};
    if (FAILED(link->GetPath(buf, MAX_PATH, nullptr, SLGP_UNCPRIORITY))) return {};
    return buf;
  }
  std::wstring Arguments() {
    // Arguments may be longer than a path; a short buffer would cut the command line.
    wchar_t buf[INFOTIPSIZE + 1] = {};
    if (FAILED(link->GetArguments(buf, INFOTIPSIZE))) return {};
    return buf;
  }
};

}  // namespace

std::wstring GetShortcutTarget(const std::wstring& linkFile) {
  Link l;
  if (!l.Load(linkFile)) return {};
  return l.Target();
}

std::wstring GetShortcutCommandLine(const std::wstring& linkFile) {
  Link l;
  if (!l.Load(linkFile)) return {};
  std::wstring target = l.Target();
  const std::wstring args = l.Arguments();
  std::wstring out = (!target.empty() && target[0] == L'"') ? target : L'"' + target + L'"';
  if (!args.empty()) {
    out += L' ';
    out += args[0] == L'"' ? args : L'"' + args + L'"';
  }
  return out;
}

bool ReadShortcutParts(const std::wstring& linkFile, std::wstring& target, std::wstring& arguments) {
  Link l;
  if (!l.Load(linkFile)) return false;
  target = l.Target();
  arguments = l.Arguments();
  return true;
}

bool WriteShortcut(const std::wstring& linkFile, const std::wstring& target,
                   const std::wstring& arguments) {
  return SUCCEEDED(SaveShortcut(linkFile, target, arguments));
}

HRESULT SaveShortcut(const std::wstring& linkFile, const std::wstring& target,
                     const std::wstring& arguments) {
  Link l;
  if (!l.Create()) return E_FAIL;
  if (::GetFileAttributesW(linkFile.c_str()) != INVALID_FILE_ATTRIBUTES)
    l.file->Load(linkFile.c_str(), STGM_READ);  // an unreadable old file is simply replaced
  l.link->SetPath(target.c_str());
  l.link->SetArguments(arguments.c_str());
  return l.file->Save(linkFile.c_str(), FALSE);
}

}  // namespace vtl
