#pragma once
#include "frame/ui/layer.h"
// The report of a run, offered when the main window closes: it builds the page from the
// template and shows it in the report window.
#include "frame/ui/feature.h"

namespace vtl {

class ReportFeature final : public Feature {
public:
  void Build(FeatureHost& host) override;
  // Builds "Temp\Report.htm" and shows the report window; nothing when the page cannot be
  // built (no template).
  void ShowReport();

private:
  FeatureHost* host_ = nullptr;
};

}  // namespace vtl
