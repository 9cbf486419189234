/*
 * Splits and joins the bar-separated parameter texts of scheduled functions. SplitParams underlies
 * the readers: ParamPaths drops blank items, and ParamPathList keeps only entries closed by "|",
 * leaving an unclosed tail in cut. The Join functions end every item with "|".
 */
#include "scheduler/params.h"

#include "frame/strings.h"

namespace vtl {

std::vector<std::wstring> SplitParams(std::wstring_view text) {
  std::vector<std::wstring> items;
  if (text.empty()) return items;
  size_t start = 0;
  for (;;) {
    const size_t bar = text.find(L'|', start);
    if (bar == std::wstring_view::npos) {
      // A text ending in "|" adds no empty last item: "a||b|" gives "a", "", "b".
      if (start < text.size()) items.emplace_back(text.substr(start));
      return items;
    }
    items.emplace_back(text.substr(start, bar - start));
    start = bar + 1;
  }
}

bool ParamFlag(const std::vector<std::wstring>& items, size_t i) {
  return i >= items.size() || items[i] == L"1";
}

std::vector<std::wstring> ParamPaths(std::wstring_view text) {
  std::vector<std::wstring> paths;
  for (auto& item : SplitParams(text))
    if (!Trim(item).empty()) paths.push_back(std::move(item));
  return paths;
}

PathList ParamPathList(std::wstring_view text) {
  PathList list;
  const size_t bar = text.find_last_of(L'|');
  // This runs through the last "|": for "C:\a|C:\b" it is "C:\a|", so "C:\b" goes to cut.
  const std::wstring_view whole = bar == std::wstring_view::npos ? std::wstring_view() : text.substr(0, bar + 1);
  list.paths = ParamPaths(whole);
  std::wstring rest = Trim(text.substr(whole.size()));
  list.cut = std::move(rest);
  return list;
}

std::wstring JoinFlags(const std::vector<bool>& flags) {
  std::wstring text;
  for (bool f : flags) text += f ? L"1|" : L"0|";
  return text;
}

std::wstring JoinPaths(const std::vector<std::wstring>& paths) {
  std::wstring text;
  for (const auto& p : paths) text += p + L"|";
  return text;
}

}  // namespace vtl
