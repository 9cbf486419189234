#pragma once
#include "frame/ui/layer.h"
// A decimal spin field: an edit with up/down arrows that step by 1.0 within a range and
// show two decimals.
#include <windows.h>

#include <string>

#include "frame/ui/controls.h"

namespace vtl::ui {

struct DecimalSpin {
  HWND edit = nullptr;
  HWND arrows = nullptr;
  double min = 0, max = 100, step = 1.0;

  double Value() const;   // the typed value, kept within the range; min when not a number
  void SetValue(double v) const;
};

// Creates the edit (named `name`) and its arrows (named `name` + "Arrows").
DecimalSpin MakeDecimalSpin(ControlSet& controls, const std::wstring& name, HWND parent, int x,
                            int y, int w, double min, double max, double value,
                            double step = 1.0);

std::wstring FormatDecimal(double v);  // two decimals, the system's separator

// Up/down arrows for a whole-number edit: they take the edit as their buddy, sit at its
// right edge and keep its text a number within [min, max]. Registered as the edit's name +
// "Arrows".
HWND AddWholeNumberArrows(ControlSet& controls, const std::wstring& editName, HWND edit, int min,
                          int max);

}  // namespace vtl::ui
