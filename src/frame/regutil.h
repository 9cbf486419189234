#pragma once
// Registry helpers.
#include <windows.h>

#include <string>

namespace vtl {

// Deletes every value of the key, the default value included; sub-keys are left alone.
// A key that does not exist is not created and nothing happens; values that cannot be
// deleted are skipped.
void DeleteAllValues(HKEY root, const std::wstring& keyPath);

}  // namespace vtl
