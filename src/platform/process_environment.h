#pragma once
// The process's environment variables as UTF-8. On Windows the variables are read in UTF-16, so that
// a value outside the ANSI code page (a profile folder "C:\Users\Ærø") arrives intact; the narrow
// getenv would replace such characters by question marks.

#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// The variable's value, or nothing when it is unset or empty.
std::optional<std::string> environment_variable(std::string_view name);

}  // namespace lumivane
