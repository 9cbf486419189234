#pragma once
// The safety class of a found item: whether deleting it is safe, worth a second look, or
// likely to break the system.
#include <string>
#include <string_view>
#include <vector>

#include "frame/matcher.h"

namespace vtl {

enum TSafety : int { sfSafe = 0, sfWarning = 1, sfCritical = 2 };

// Critical when the folder (trimmed, with a trailing backslash) begins with one of the
// protected folders, compared without regard to case and without requiring a separator
// after it, so "C:\WINDOWSX" counts as inside "C:\WINDOWS". Then a warning for an empty
// name (an empty folder), critical for programs and drivers (*.exe, *.com, *.dll, *.386,
// *.vxd, *.sys), safe when the junk matcher matches the name, else a warning. Empty
// entries of the protected list protect nothing.
int ClassifyItem(std::wstring_view folder, std::wstring_view name,
                 const std::vector<std::wstring>& protectedFolders, const TMatch& junkMatcher);

// The mask of the names that are always critical.
inline constexpr std::wstring_view kCriticalMask = L"*.exe; *.com; *.dll; *.386; *.vxd; *.sys";

}  // namespace vtl
