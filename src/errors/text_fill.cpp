/*
 * Expands error texts in a single left-to-right pass, copying ordinary bytes and substituting a
 * field's value where an opening brace starts its placeholder.
 */
#include "errors/text_fill.h"

namespace lumivane {

std::string fill_error_text(std::string_view text, const TextFields& fields) {
    std::string filled;
    filled.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        bool replaced = false;
        if (text[position] == '{') {
            for (const auto& [name, value] : fields) {
                const std::string placeholder = "{" + name + "}";
                // The closing brace is part of the comparison, so a field "path" leaves "{path2}"
                // alone.
                if (text.substr(position).starts_with(placeholder)) {
                    filled.append(value);
                    position += placeholder.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            filled.push_back(text[position]);
            ++position;
        }
    }
    return filled;
}

}  // namespace lumivane
