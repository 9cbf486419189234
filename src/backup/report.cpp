/*
 * Builds the run report by reading the template page, filling its markers with escaped values and
 * writing the page beside copies of the pictures. A second step copies that page and the pictures
 * into a chosen folder. ReportFilesOf gives every path both steps use, so BuildReport must run
 * before SaveReport has a page to copy.
 */
#include "backup/report.h"

#include <shlobj.h>

#include "frame/strings.h"
#include "frame/win/handles.h"

namespace vtl {

namespace {

bool ReadWhole(const std::wstring& path, std::string& out) {
  win::FileHandle h(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  LARGE_INTEGER size{};
  // Files over 64 MiB are refused. An empty file yields true without a read, since ReadFile is
  // skipped.
  if (!h || !::GetFileSizeEx(h.get(), &size) || size.QuadPart > (64 << 20)) return false;
  out.resize(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  return out.empty() || (::ReadFile(h.get(), out.data(), static_cast<DWORD>(out.size()), &got, nullptr) &&
                         got == out.size());
}

bool WriteWhole(const std::wstring& path, const std::string& bytes) {
  // CREATE_ALWAYS replaces any earlier report, so the page never keeps bytes of a longer old one.
  win::FileHandle h(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD done = 0;
  return h && (bytes.empty() || (::WriteFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
                                 done == bytes.size()));
}

bool MakeFolder(const std::wstring& path) {
  const int r = ::SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
  // SHCreateDirectoryExW also makes missing parent folders; a folder that is already there counts
  // as success.
  return r == ERROR_SUCCESS || r == ERROR_ALREADY_EXISTS || r == ERROR_FILE_EXISTS;
}

void CopyPictures(const std::wstring& from, const std::wstring& to) {
  for (const wchar_t* name : kReportPictures)
    ::CopyFileW((from + name).c_str(), (to + name).c_str(), FALSE);  // a missing one is skipped
}

}  // namespace

std::vector<std::wstring> ReportValues(const RunState& run, const std::wstring& now,
                                       const std::function<std::wstring(long long)>& sizeText) {
  std::vector<std::wstring> values{HtmlEscape(now)};
  // Categories are indices 1 to 5; index 0 is never read. Each group adds 5×2 values plus 2 sums,
  // so date 1 + 12 + 12 + log 1 = 26 values, the template's count.
  auto group = [&](const auto& files, const auto& bytes) {
    long long sumFiles = 0, sumBytes = 0;
    for (int c = 1; c <= 5; ++c) {
      values.push_back(std::to_wstring(files[c]));
      values.push_back(HtmlEscape(sizeText(bytes[c])));
      sumFiles += files[c];
      sumBytes += bytes[c];
    }
    values.push_back(std::to_wstring(sumFiles));
    values.push_back(HtmlEscape(sizeText(sumBytes)));
  };
  group(run.runFiles, run.runBytes);
  group(run.totalFiles, run.totalBytes);
  std::wstring log;
  for (const std::wstring& line : run.activityLog) log += HtmlEscape(line) + L"<br>\r\n";
  values.push_back(std::move(log));
  return values;
}

std::wstring ReportDateTimeText(const SYSTEMTIME& t) {
  // A format that fails leaves its buffer empty, giving just the space between the parts.
  wchar_t date[128] = {}, time[128] = {};
  ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, date, 128, nullptr);
  ::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &t, nullptr, time, 128);
  return std::wstring(date) + L" " + time;
}

std::wstring SavedReportFolder(const std::wstring& folder, const std::wstring& now) {
  std::wstring stamp = now;
  for (wchar_t& c : stamp)
    if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'))) c = L'_';
  std::wstring out = folder;
  if (out.empty() || out.back() != L'\\') out += L'\\';
  return out + L"VTL_Report-" + stamp;
}

// appFolder is joined directly, so it must already end with a backslash.
ReportFiles ReportFilesOf(const std::wstring& appFolder) {
  return {appFolder + L"Data\\Template\\Report.htm", appFolder + L"Data\\Template\\Images\\",
          appFolder + L"Temp\\Report.htm", appFolder + L"Temp\\Images\\"};
}

bool BuildReport(const ReportFiles& files, const std::vector<std::wstring>& values) {
  std::string bytes;
  if (!ReadWhole(files.templatePage, bytes)) return false;
  const std::string page = FillTemplateBytes(std::move(bytes), values);
  // Neither the folder result nor any picture copy is checked; only reading the template and
  // writing the page decide the result.
  MakeFolder(files.reportImages);
  CopyPictures(files.templateImages, files.reportImages);
  return WriteWhole(files.report, page);
}

bool SaveReport(const ReportFiles& files, const std::wstring& savedFolder) {
  const std::wstring images = savedFolder + L"\\Images\\";
  // Making "Images" also makes savedFolder itself, which is expected without a trailing backslash.
  if (!MakeFolder(images)) return false;
  CopyPictures(files.templateImages, images);
  return ::CopyFileW(files.report.c_str(), (savedFolder + L"\\report.htm").c_str(), FALSE) != 0;
}

}  // namespace vtl
