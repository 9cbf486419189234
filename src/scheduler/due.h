#pragma once
// When a scheduled function falls due. The check runs every few seconds; each function
// is judged by its own kind alone.
#include <cstdint>

#include "scheduler/schedfunc.h"

namespace vtl {

// freeBytesC: the free bytes of drive C: for the caller, or -1 when they cannot be read
// (kind 7 then counts as due). Kinds 0 and 6 are never due here.
bool IsDue(const TSchedFunc& f, DateTime now, long long freeBytesC);

// The free bytes of "C:\" for the caller, -1 when they cannot be read.
long long FreeBytesOfC();

}  // namespace vtl

#include <array>
#include <functional>

namespace vtl {

// The 5-second check: each enabled function, in index order, that is due by its own rule
// gets last run := now and then runs through `run` before the next one is judged.
void CheckFunctions(std::array<TSchedFunc, kSchedFuncCount>& funcs, DateTime now,
                    long long freeBytesC, const std::function<void(int)>& run);

}  // namespace vtl
