#pragma once
// Values for the {name} placeholders of a display text, filled by name.

#include <string>
#include <utility>
#include <vector>

namespace lumivane {

using TextFields = std::vector<std::pair<std::string, std::string>>;

}  // namespace lumivane
