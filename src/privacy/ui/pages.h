#pragma once
#include "frame/ui/layer.h"
// The privacy feature's Modes and pages of the main window, and the registry cleaner's
// page inside the shared options page.
#include "frame/navigation.h"

namespace vtl {

inline constexpr ModeId mdRegistryCleaner = 7;
inline constexpr ModeId mdInternetPrivacy = 8;

namespace privacy_page {
inline constexpr Page InternetPrivacy{L"InternetPrivacy"};
inline constexpr Page RegistryCleaner{L"RegistryCleaner"};
inline constexpr OptionsPage RegistryOptions{L"RegistryCleaner"};
}  // namespace privacy_page

}  // namespace vtl
