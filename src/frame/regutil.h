#pragma once
// Registry helpers.
#include <windows.h>

#include <string>

#include "frame/door_registry.h"

namespace vtl {

// Deletes every value of the key, the default value included; sub-keys are left alone.
// Everything goes through the removal door: saved to one recorded backup first, each value
// with its own outcome. A key that does not exist is not created and nothing happens.
door::RegResult DeleteAllValues(HKEY root, const std::wstring& keyPath, const door::RegOptions& options);

}  // namespace vtl
