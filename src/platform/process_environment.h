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

// Sets the variable for this process and the programs it starts, replacing any earlier value. Not
// safe while another thread reads the environment: call it before starting threads that might.
void set_environment_variable(std::string_view name, std::string_view value);

}  // namespace lumivane
