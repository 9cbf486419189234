#pragma once
#include "frame/ui/layer.h"
// The system configuration's pages of the main window.
#include "frame/navigation.h"

namespace vtl::sysconfig_page {

inline constexpr Page StartUpManager{L"StartUpManager"};
inline constexpr Page AddRemovePrograms{L"AddRemovePrograms"};
inline constexpr Page ShutdownManager{L"ShutdownManager"};
inline constexpr Page SystemTweak{L"SystemTweak"};

}  // namespace vtl::sysconfig_page
