#pragma once
// A local moment as the scheduler stores it, for the tables of the scheduler's tests.
#include "scheduler/schedfunc.h"

namespace vtl::test {

inline DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y), st.wMonth = static_cast<WORD>(mo), st.wDay = static_cast<WORD>(d);
  st.wHour = static_cast<WORD>(h), st.wMinute = static_cast<WORD>(mi), st.wSecond = static_cast<WORD>(s);
  return FromSystemTime(st);
}

}  // namespace vtl::test
