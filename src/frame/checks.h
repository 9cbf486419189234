#pragma once
// Strict checks of programming faults that a release build survives quietly: a lookup of a
// control name that no control has, for example, would otherwise give a null handle that
// every helper ignores. Debug builds and the test programs stop at such a fault.
namespace vtl {

bool StrictChecks();
void SetStrictChecks(bool on);
// Reports the fault and, under strict checks, ends the program.
void CheckFailed(const wchar_t* what, const wchar_t* detail);

}  // namespace vtl
