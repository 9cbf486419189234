#pragma once
#include "frame/ui/layer.h"
// The filter dialog of the results page.
#include <optional>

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
  // The criteria the user chose, nothing when cancelled (through the prompts seam).
  std::optional<FilterCriteria> AskFilter();

protected:
  void OnFirstShow() override;

private:
  ui::DecimalSpin smaller_, larger_;
  HWND keepLabel_ = nullptr, nameGroup_ = nullptr, byName_ = nullptr, name_ = nullptr, notOlder_ = nullptr,
       newer_ = nullptr, smallerOn_ = nullptr, largerOn_ = nullptr, smallerUnit_ = nullptr, largerUnit_ = nullptr,
       safe_ = nullptr, warning_ = nullptr, critical_ = nullptr, ok_ = nullptr, cancel_ = nullptr;
  HWND calendars_[2] = {};
};

}  // namespace vtl
