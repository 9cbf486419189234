// Writes a filled report page for the rendering check: the installation folder given as
// the argument (with Data\Template in it) receives Temp\Report.htm and its pictures.
// The run has figures in every category and an activity line with markup in a file name.
#include <windows.h>

#include <cstdio>

#include "backup/report.h"
#include "frame/format.h"
#include "support/sample_run.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  std::wstring app = argv[1];
  if (app.back() != L'\\') app += L'\\';
  const vtl::RunState run = vtl::test::SampleRun();
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  const auto values = vtl::ReportValues(run, vtl::ReportDateTimeText(now), [](long long n) { return vtl::FormatSize64(n); });
  ::CreateDirectoryW((app + L"Temp").c_str(), nullptr);
  if (!vtl::BuildReport(vtl::ReportFilesOf(app), values)) {
    std::fputs("the report could not be built\n", stderr);
    return 1;
  }
  return 0;
}
