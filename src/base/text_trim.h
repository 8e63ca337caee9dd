#pragma once
// White space and trimming. Two rules, each for its kind of text: the Unicode one for what a person
// types (catalog texts, settings files), the ASCII one for names that a program writes.

#include <string>
#include <string_view>

namespace lumivane {

// White space as Unicode counts it: the ASCII controls tab to carriage return, the separators
// U+001C to U+001F, blank, next line (U+0085), no-break space, the U+2000 family, line and paragraph
// separators, the narrow no-break and mathematical spaces and the ideographic space. A byte-order
// mark is not white space.
bool is_white_space(char32_t c);

// The text without white space (is_white_space) at either end. Malformed UTF-8 bytes count as text,
// never as white space.
std::string trim_whitespace(std::string_view text);

// The text without the six ASCII white-space characters (blank, tab, line feed, vertical tab, form
// feed, carriage return) at either end, whatever the locale; every other byte counts as text.
std::string trim_ascii_whitespace(std::string_view text);

}  // namespace lumivane
