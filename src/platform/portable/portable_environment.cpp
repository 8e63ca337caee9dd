// Built on every system except Windows, where windows/windows_environment.cpp reads the variables.

#include <cstdlib>
#include <string>

#include "platform/process_environment.h"

namespace lumivane {

std::optional<std::string> environment_variable(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

void set_environment_variable(std::string_view name, std::string_view value) {
    ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}

}  // namespace lumivane
