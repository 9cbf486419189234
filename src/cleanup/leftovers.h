#pragma once
// Files an action had to leave where they were, and the one message that tells the user
// which and why after the action's loop: a few names with their reasons, then how many
// more, so a loop over thousands of locked files still ends in one short message.
#include <windows.h>

#include <string>
#include <vector>

#include "frame/door.h"

namespace vtl {

struct Leftover {
  std::wstring path;
  std::wstring reason;  // as the user reads it
};

// The reason for a system error code, from the language file: read-only or access denied,
// held open by another program, gone, name taken, folder not empty, and the removal
// door's refusals (not a full path, a drive root, a protected folder, a link); any other
// code is named by the system's own text for it.
std::wstring ErrorReason(DWORD error);
// Why the removal door did not act, from the language file (its refusals' codes are among
// those ErrorReason knows).
std::wstring DoorReason(const door::Outcome& outcome);

// The header, then "path: reason" for the first `shown` leftovers, then the "and N more"
// line when there are more. Empty when there are none.
std::wstring LeftoversText(const std::wstring& header, const std::vector<Leftover>& leftovers,
                           size_t shown = 8);

}  // namespace vtl
