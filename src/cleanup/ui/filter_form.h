#pragma once
#include "frame/ui/layer.h"
// The filter dialog of the results page.
#include "cleanup/filter.h"
#include "frame/ui/flatform.h"
#include "frame/ui/spin.h"

namespace vtl {

class TfrmFilter : public ui::TFlatForm {
public:
  bool Create(HWND owner);
  // Shows it modally (caption set again each time); true when closed with OK.
  bool Execute();
  FilterCriteria Criteria() const;

protected:
  void OnFirstShow() override;

private:
  ui::DecimalSpin smaller_, larger_;
};

}  // namespace vtl
