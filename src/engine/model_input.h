#pragma once
// What a model tells of its inputs, without the inference runtime's header: the tiling reads it, and
// headers that the window includes name it.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace lumivane {

// One entry of a model input's shape: unknown, a fixed size, or a symbolic name.
using ShapeEntry = std::variant<std::monostate, std::int64_t, std::string>;

struct InputDescription {
    std::string name;
    std::vector<ShapeEntry> shape;
};

}  // namespace lumivane
