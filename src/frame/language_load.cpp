// Reading the language file from disk and the built-in fallback; the parse itself is in
// language.cpp.
#include <windows.h>

#include "frame/language.h"
#include "frame/win/handles.h"

namespace vtl {

TLanguage& Language() {
  static TLanguage instance;
  return instance;
}

void TLanguage::LoadFromFile(const std::wstring& path) {
  Unload();
  win::FileHandle f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) loaded_ = true;
    return;
  }
  LARGE_INTEGER size{};
  // A language file holds a few hundred keys; anything past 16 MiB is not one.
  if (!::GetFileSizeEx(f.get(), &size) || size.QuadPart > (16 << 20)) return;
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!bytes.empty() &&
      (!::ReadFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
       read != bytes.size()))
    return;
  LoadFromBytes(bytes);
}

bool LoadLanguageFile(TLanguage& language, const std::wstring& path) {
  language.LoadFromFile(path);
  if (language.IsUsable()) return true;
  HMODULE module = ::GetModuleHandleW(nullptr);
  HRSRC res = ::FindResourceW(module, L"EnglishLanguage", MAKEINTRESOURCEW(10));  // RT_RCDATA
  HGLOBAL data = res ? ::LoadResource(module, res) : nullptr;
  const void* bytes = data ? ::LockResource(data) : nullptr;
  if (bytes)
    language.LoadFromBytes(std::string_view(static_cast<const char*>(bytes), ::SizeofResource(module, res)));
  return false;
}

}  // namespace vtl
