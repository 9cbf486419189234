#pragma once
// A run with figures in every category and activity lines with markup and an ampersand
// in their names: what the report pictures and the rendering check show.
#include "frame/runstate.h"

namespace vtl::test {

inline RunState SampleRun() {
  RunState run;
  for (int c = 1; c <= RunState::kCategories; ++c) {
    run.totalFiles[c] = 120 * c;
    run.totalBytes[c] = 734003200LL * c;
    run.AddCleaned(c, 7 * c, 3145728LL * c + 1234);
  }
  run.AddActivityLine(L"Deleted file C:\\Temp\\<img src=x onerror=alert(1)>.tmp");
  run.AddActivityLine(L"Emptied folder C:\\Users\\Tom & Jerry\\Cache");
  return run;
}

}  // namespace vtl::test
