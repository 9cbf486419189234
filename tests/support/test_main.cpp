// Entry point of every test program: COM is initialised for the shell objects the
// routines under test use, as the programs do at start.
#include <gtest/gtest.h>

#include "frame/checks.h"
#include "frame/win/handles.h"

int wmain(int argc, wchar_t** argv) {
  vtl::win::ComInit com;
  vtl::SetStrictChecks(true);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
