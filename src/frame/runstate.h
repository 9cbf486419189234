#pragma once
// The main window's run state: files and bytes cleaned in this run and in all runs, per
// statistics category (1 junk and other scanned files, 2 large, 3 old, 4 duplicates,
// 5 folder cleaner, 6 internet cache), the activity flag and the activity log.
#include <array>
#include <string>
#include <vector>

namespace vtl {

class Settings;

struct RunState {
  static constexpr int kCategories = 6;
  // Index 1..6; slot 0 is unused so the category is the index.
  std::array<long long, kCategories + 1> runFiles{}, runBytes{}, totalFiles{}, totalBytes{};
  bool activity = false;
  std::vector<std::wstring> activityLog;

  void AddCleaned(int category, long long files, long long bytes);
  void AddActivityLine(const std::wstring& text);
  void LoadTotals(const Settings& settings);
  // False when any total could not be written (the totals of this run are then lost).
  bool SaveTotals(const Settings& settings) const;
};

}  // namespace vtl
