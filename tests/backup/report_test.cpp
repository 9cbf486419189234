// The run report: values in the template's order, escaped; the page and its pictures
// written and saved.
#include <gtest/gtest.h>
#include <windows.h>

#include "backup/report.h"
#include "frame/strings.h"
#include "support/fixtures.h"

namespace vtl {
namespace {

using test::Exists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Wraps the number in angle brackets, so the tests can see the formatter's output being escaped.
std::wstring Size(long long n) { return L"<" + std::to_wstring(n) + L" b>"; }

TEST(Report, TwentySixValuesInOrderAndEscaped) {
  RunState run;
  // Categories are indexed 1 to 6, with different figures in each, so every value's place can be
  // traced.
  for (int c = 1; c <= 6; ++c) {
    run.runFiles[c] = c;
    run.runBytes[c] = 100 * c;
    run.totalFiles[c] = 10 * c;
    run.totalBytes[c] = 1000 * c;
  }
  run.AddActivityLine(L"Deleted C:\\t\\<img src=x onerror=alert(1)>.tmp");
  run.AddActivityLine(L"Tom & \"Jerry's\" folder");
  const auto v = ReportValues(run, L"1/2/2026 <now>", Size);
  ASSERT_EQ(v.size(), 26u);
  EXPECT_EQ(v[0], L"1/2/2026 &lt;now&gt;");
  // Value 0 is the date. Category c's run files and bytes sit at 2c-1 and 2c, so category 1 is at
  // 1 and 2 and category 5 at 9 and 10. Its totals sit twelve places further on, at 13 to 22.
  for (int c = 1; c <= 5; ++c) {
    EXPECT_EQ(v[2 * c - 1], std::to_wstring(c));
    EXPECT_EQ(v[2 * c], L"&lt;" + std::to_wstring(100 * c) + L" b&gt;");
    EXPECT_EQ(v[2 * c + 11], std::to_wstring(10 * c));
    EXPECT_EQ(v[2 * c + 12], L"&lt;" + std::to_wstring(1000 * c) + L" b&gt;");
  }
  // Sums leave out category 6 (the internet cache).
  EXPECT_EQ(v[11], L"15");
  // The run sums are 1+2+3+4+5 = 15 files and 100 times that, 1500 bytes. The total sums are ten
  // times those: 150 and 15000.
  EXPECT_EQ(v[12], L"&lt;1500 b&gt;");
  EXPECT_EQ(v[23], L"150");
  EXPECT_EQ(v[24], L"&lt;15000 b&gt;");
  // Activity lines are escaped, each is closed with <br> and CRLF, and all of them are joined into
  // the last value.
  EXPECT_EQ(v[25],
            L"Deleted C:\\t\\&lt;img src=x onerror=alert(1)&gt;.tmp<br>\r\n"
            L"Tom &amp; &quot;Jerry&#39;s&quot; folder<br>\r\n");
}

TEST(Report, FillTemplateTakesMarkersInOrder) {
  EXPECT_EQ(FillTemplate(L"a%sb%sc", {L"1", L"2"}), L"a1b2c");
  EXPECT_EQ(FillTemplate(L"a%sb%sc%s", {L"1"}), L"a1b%sc%s");  // markers left over stay
  EXPECT_EQ(FillTemplate(L"a%sb", {L"1", L"2"}), L"a1b");       // values left over go
  // A value that itself reads %s is inserted once and not scanned again.
  EXPECT_EQ(FillTemplate(L"%s|%s", {L"%s", L"x"}), L"%s|x");     // a value is not a marker
}

TEST(Report, SavedFolderNameKeepsOnlyDigitsAndLetters) {
  // Each dot, colon, slash and space becomes an underscore, and the name starts with VTL_Report-.
  // A backslash joins the name to the base only when the base does not already end in one.
  EXPECT_EQ(SavedReportFolder(L"D:\\r", L"31.12.2004 22:15:07"), L"D:\\r\\VTL_Report-31_12_2004_22_15_07");
  EXPECT_EQ(SavedReportFolder(L"D:\\", L"1/2/2026 9:05:00 PM"), L"D:\\VTL_Report-1_2_2026_9_05_00_PM");
}

TEST(Report, ShippedTemplateHasTwentySixMarkersAndItsPictures) {
  const std::wstring root = [] {
    // The configured source path gets Z: in front, and its forward slashes are turned into
    // backslashes.
    std::wstring r = L"Z:" + Utf8ToWide(VTL_SOURCE_DIR) + L"\\installation\\";
    for (auto& c : r)
      if (c == L'/') c = L'\\';
    return r;
  }();
  const ReportFiles files = ReportFilesOf(root);
  const std::string page = ReadFile(files.templatePage);
  size_t markers = 0;
  // Counts markers without overlap; 26 matches the number of values that ReportValues gives.
  for (size_t at = page.find("%s"); at != std::string::npos; at = page.find("%s", at + 2)) ++markers;
  EXPECT_EQ(markers, 26u);
  // Each name in kReportPictures is appended to the template's images folder.
  for (const wchar_t* p : kReportPictures) EXPECT_TRUE(Exists(files.templateImages + p)) << WideToUtf8(p);
}

TEST(Report, BuildAndSaveTwiceInOneSecond) {
  TempDir app;
  const ReportFiles files = ReportFilesOf(app.path() + L"\\");
  // A template with a UTF-8 byte-order mark and two markers.
  WriteFile(files.templatePage, "\xEF\xBB\xBF<p>%s|%s</p>");
  WriteFile(files.templateImages + L"junk.jpg", "JPG");  // the other pictures are missing
  test::MakeDirs(app / L"Temp");
  ASSERT_TRUE(BuildReport(files, {L"\u00e9t\u00e9", L"2"}));
  // The report is written as UTF-8, and the byte-order mark does not reach it.
  EXPECT_EQ(ReadFile(files.report), "<p>\xC3\xA9t\xC3\xA9|2</p>");
  // BuildReport succeeds with only one picture present and copies what there is.
  EXPECT_EQ(ReadFile(files.reportImages + L"junk.jpg"), "JPG");

  TempDir target;
  const std::wstring saved = SavedReportFolder(target.path(), L"1.1.2026 10:00:00");
  ASSERT_TRUE(SaveReport(files, saved));
  WriteFile(files.report, "second");
  ASSERT_TRUE(SaveReport(files, saved));  // same second, same folder: replaced
  EXPECT_EQ(ReadFile(saved + L"\\report.htm"), "second");
  EXPECT_EQ(ReadFile(saved + L"\\Images\\junk.jpg"), "JPG");

  // No template: nothing is written.
  ::DeleteFileW(files.templatePage.c_str());
  ::DeleteFileW(files.report.c_str());
  // Without a template, BuildReport fails and leaves no report behind.
  EXPECT_FALSE(BuildReport(files, {}));
  EXPECT_FALSE(Exists(files.report));
  // A folder that cannot be made (a file is in the way) is reported.
  WriteFile(target / L"blocked", "x");
  EXPECT_FALSE(SaveReport(files, target / L"blocked"));
}

}  // namespace
}  // namespace vtl
