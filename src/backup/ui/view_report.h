#pragma once
#include "frame/ui/layer.h"
// The report window: the figures of the run and of all runs, the activity lines, and
// the buttons that open the written page in the browser or save it with its pictures.
// The page itself is shown by a browser where the system has one; this window shows the
// same figures natively, which every system can.
#include <windows.h>

#include <string>

#include "backup/report.h"
#include "frame/runstate.h"
#include "frame/ui/flatform.h"

namespace vtl {

class TfrmViewReport : public ui::TFlatForm {
public:
  // `sizeText` turns a byte count into the size text the page uses.
  bool Create(HWND owner, const RunState& run, const ReportFiles& files,
              std::function<std::wstring(long long)> sizeText);
  void btnSaveClick();
  void btnCloseClick() { SetModalResult(ui::mrCancel); }
  void btnViewInBrowserClick();

  HWND FiguresList() const { return figures_; }
  HWND ActivityText() const { return activity_; }

private:
  void FillFigures(const RunState& run);

  ReportFiles files_;
  std::function<std::wstring(long long)> sizeText_;
  HWND figures_ = nullptr, activity_ = nullptr;
};

}  // namespace vtl
