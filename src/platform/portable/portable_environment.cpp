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

}  // namespace lumivane
