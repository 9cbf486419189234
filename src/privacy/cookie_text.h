#pragma once
// The text of a cookie file as the browser wrote it (system code page), in lines. Kept
// apart from the cleaners so that the reader of these outside bytes is fuzzed natively.
#include <string>
#include <string_view>
#include <vector>

namespace vtl {

// CR LF, LF or CR ends a line; a break at the very end does not start another one.
std::vector<std::wstring> CookieTextLines(std::string_view bytes);

}  // namespace vtl
