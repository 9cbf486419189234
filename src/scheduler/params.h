#pragma once
// The "Parameters" text of a function: items each followed by "|" - flags ("1"/"0") for
// the registry and privacy functions, paths for the lists.
#include <string>
#include <string_view>
#include <vector>

namespace vtl {

// Every item of the text in order, empty ones included; a missing final "|" is supplied.
// An empty text is an empty list.
std::vector<std::wstring> SplitParams(std::wstring_view text);
// Flag i: true when item i is exactly "1"; true as well when the list is too short.
bool ParamFlag(const std::vector<std::wstring>& items, size_t i);
// The entries of a folder or program list: empty and blank items are left out, so a
// doubled "|" never becomes the current drive's root.
std::vector<std::wstring> ParamPaths(std::wstring_view text);
// The same for acting on them. The program ends every entry with "|": a text whose last
// entry lacks it was cut short (a damaged file), and that entry may be the beginning of
// another path ("C:\sched" of "C:\sched\clean"). It is not among the paths; `cut` holds it.
struct PathList {
  std::vector<std::wstring> paths;
  std::wstring cut;
};
PathList ParamPathList(std::wstring_view text);

std::wstring JoinFlags(const std::vector<bool>& flags);
std::wstring JoinPaths(const std::vector<std::wstring>& paths);

// Flags of the two flag functions, in stored order.
enum RegistryFlag : size_t { rfCurrentUser = 0, rfLocalMachine = 1, rfUsers = 2, kRegistryFlagCount = 3 };
enum PrivacyFlag : size_t {
  pfCache = 0, pfCookies, pfTypedUrls, pfHistory, pfRecentDocs, pfWordPad, pfPaint,
  pfDirect3D, pfDirectDraw, kPrivacyFlagCount
};

}  // namespace vtl
