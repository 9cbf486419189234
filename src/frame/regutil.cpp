/*
 * Strips the leading backslashes from the key path and hands the whole removal to the door.
 */
#include "frame/regutil.h"

namespace vtl {

door::RegResult DeleteAllValues(HKEY root, const std::wstring& keyPath, const door::RegOptions& options) {
  return door::RemoveAllValues(root, RegSubPath(keyPath), options);
}

}  // namespace vtl
