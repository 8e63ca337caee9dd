#pragma once
// Filling the {name} fields of the built-in error texts.

#include <string>
#include <string_view>

#include "i18n/text_fields.h"

namespace lumivane {

// Replaces every "{name}" of the given fields by its value; other braces stay as they are, and values
// are not searched again (a path holding braces stays intact).
std::string fill_error_text(std::string_view text, const TextFields& fields);

}  // namespace lumivane
