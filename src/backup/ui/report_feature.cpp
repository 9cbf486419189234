/*
 * Registers a viewer with the host. When called, it builds the report for the host's run from the
 * app folder's report files, stamped with the local time, then shows it modally, stopping if
 * either step fails.
 */
#include "backup/ui/report_feature.h"

#include "backup/report.h"
#include "backup/ui/view_report.h"
#include "frame/appfolder.h"
#include "frame/format.h"

namespace vtl {

void ReportFeature::Build(FeatureHost& host) {
  host_ = &host;
  host.SetReportViewer([this] { ShowReport(); });
}

void ReportFeature::ShowReport() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  const ReportFiles files = ReportFilesOf(AppFolder());
  auto sizeText = [](long long n) { return FormatSize64(n); };
  if (!BuildReport(files, ReportValues(host_->Run(), ReportDateTimeText(now), sizeText))) return;
  TfrmViewReport view;
  if (!view.Create(host_->Owner(), host_->Run(), files, sizeText)) return;
  view.CentreOn(host_->Owner());
  view.FlatShowModal();
}

}  // namespace vtl
