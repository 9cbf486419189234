#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vtl {

// The folder of the running executable, always with a trailing backslash. Every file
// and folder name of the programs is built by concatenation onto it.
const std::wstring& AppFolder();

// The program's own folders at the root of a drive, named in one place: the backups (on
// the program's drive) and the recycle store of securely deleted files (one per drive).
inline constexpr std::wstring_view kRecycleFolderName = L"Vantrel Recycled";
std::wstring BackupsFolder(const std::wstring& appFolder = AppFolder());
std::wstring RecycleFolder(wchar_t drive);
// The folders whose files no scan offers for removal: the Windows folder and the backups.
std::vector<std::wstring> ProtectedFolders(const std::wstring& appFolder = AppFolder());

}  // namespace vtl
