#pragma once
#include <string>

namespace vtl {

// The folder of the running executable, always with a trailing backslash. Every file
// and folder name of the programs is built by concatenation onto it.
const std::wstring& AppFolder();

}  // namespace vtl
