#pragma once
// Names outside every ANSI code page at once (Danish, German and Japanese letters together), for the
// tests that follow paths through the Windows API's wide calls.

#include <string_view>

namespace lumivane::testing {

inline constexpr std::string_view NON_ANSI_FOLDER = "Fotos/Ærø ß 写真";

}  // namespace lumivane::testing
