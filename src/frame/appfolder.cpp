#include "frame/appfolder.h"

#include <windows.h>

#include <vector>

namespace vtl {

const std::wstring& AppFolder() {
  static const std::wstring folder = [] {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
      DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
      if (n == 0) return std::wstring(L".\\");
      if (n < buf.size()) break;
      buf.resize(buf.size() * 2);
    }
    std::wstring path(buf.data());
    return path.substr(0, path.find_last_of(L'\\') + 1);
  }();
  return folder;
}

}  // namespace vtl
