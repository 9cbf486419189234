/*
 * Fills the main window with its features, one AddFeature call each, and then registers the
 * change-journal kinds for recycled files and the shutdown job. It has to run before the window is
 * created: the benchmark helper and the main program both call it before Create.
 */
#include "app/features.h"

#include <memory>

#include "backup/ui/backup_feature.h"
#include "backup/ui/report_feature.h"
#include "backup/ui/split_feature.h"
#include "cleanup/recovery.h"
#include "cleanup/ui/cleanup_feature.h"
#include "frame/main/mainform.h"
#include "privacy/ui/privacy_feature.h"
#include "sysconfig/shutdown_job.h"
#include "sysconfig/ui/sysconfig_feature.h"

namespace vtl {

void AddFeatures(TfrmMain& main) {
  main.AddFeature(std::make_unique<CleanupFeature>());
  main.AddFeature(std::make_unique<PrivacyFeature>());
  main.AddFeature(std::make_unique<SysConfigFeature>());
  main.AddFeature(std::make_unique<BackupFeature>());
  main.AddFeature(std::make_unique<SplitFeature>());
  main.AddFeature(std::make_unique<ReportFeature>());
  // The change journal's kinds that features keep, so that their records settle and undo.
  RegisterRecycleJournal();
  RegisterShutdownJobJournal();
}

}  // namespace vtl
