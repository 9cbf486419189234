#pragma once
// The report of a run: the template "Data\Template\Report.htm" filled with the run's and
// all runs' figures and the activity log, written to "Temp\Report.htm" beside copies of
// its pictures, and saved with them into a folder of the user's choice.
//
// Every value is HTML-escaped before it goes into the page: activity lines carry file and
// folder names from the disk, and a local page runs with local rights.
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/runstate.h"

namespace vtl {

inline constexpr int kReportValueCount = 26;
inline constexpr const wchar_t* kReportPictures[] = {L"duplicate.jpg", L"list.jpg", L"old.jpg",
                                                      L"search.jpg",    L"tools.jpg", L"junk.jpg"};

std::wstring HtmlEscape(std::wstring_view text);

// The 26 values in the template's order, escaped: the date and time, per category 1 to 5
// the run's files and size, their sums, the same for all runs, then the activity lines
// each followed by "<br>" and CR LF.
std::vector<std::wstring> ReportValues(const RunState& run, const std::wstring& now,
                                       const std::function<std::wstring(long long)>& sizeText);

// Replaces the "%s" markers in order; a value is never searched for markers itself.
// Values left over are dropped, markers left over stay.
std::wstring FillTemplate(std::wstring_view page, const std::vector<std::wstring>& values);
// The same on the template file's bytes (UTF-8, with or without a byte-order mark); the
// page comes back as UTF-8.
std::string FillTemplateBytes(std::string bytes, const std::vector<std::wstring>& values);

// The user's short date and long time.
std::wstring ReportDateTimeText(const SYSTEMTIME& t);
// "<folder>\VTL_Report-<now with everything but digits and ASCII letters as _>".
std::wstring SavedReportFolder(const std::wstring& folder, const std::wstring& now);

struct ReportFiles {
  std::wstring templatePage;    // app folder + "Data\Template\Report.htm"
  std::wstring templateImages;  // app folder + "Data\Template\Images\"
  std::wstring report;          // app folder + "Temp\Report.htm"
  std::wstring reportImages;    // app folder + "Temp\Images\"
};
ReportFiles ReportFilesOf(const std::wstring& appFolder);

// Fills the template and writes the report with its pictures (a missing picture is
// skipped). False when the template cannot be read or the report cannot be written.
bool BuildReport(const ReportFiles& files, const std::vector<std::wstring>& values);
// Copies the report as "report.htm" and the pictures into "Images" of the saved report
// folder, which is made (a second save in the same second replaces the files). False
// when the folder or the page could not be written.
bool SaveReport(const ReportFiles& files, const std::wstring& savedFolder);

}  // namespace vtl
