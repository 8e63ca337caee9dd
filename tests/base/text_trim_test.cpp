/*
 * Compares two trimming rules on the same inputs, one for Unicode white space and one for ASCII,
 * and then tests the Unicode set code point by code point. Both rules work on UTF-8 bytes, so the
 * cases include multi-byte spaces and malformed sequences.
 */
#include "base/text_trim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumivane {
namespace {

// One input with the result expected from each rule; they differ where an end holds white space
// that the ASCII rule does not count.
struct TrimCase {
    std::string text;
    std::string unicode;  // trim_whitespace
    std::string ascii;    // trim_ascii_whitespace
};

TEST(TextTrim, EachRuleRemovesItsOwnWhiteSpaceAtBothEnds) {
    const std::string nbsp = "\xC2\xA0";
    const std::string ideographic = "\xE3\x80\x80";
    const std::string bom = "\xEF\xBB\xBF";
    const std::string narrow_space = "\xE2\x80\xAF";    // U+202F
    const std::string line_separator = "\xE2\x80\xA8";  // U+2028
    const std::vector<TrimCase> cases = {
        {"", "", ""},
        {" \t\r\n\v\f", "", ""},
        {"  de.html\r\n", "de.html", "de.html"},
        {"a b\tc", "a b\tc", "a b\tc"},  // inside stays
        {nbsp + "denoised" + ideographic, "denoised", nbsp + "denoised" + ideographic},
        {narrow_space + "EN" + line_separator, "EN", narrow_space + "EN" + line_separator},
        {"\x1Cx\x1F", "x", "\x1Cx\x1F"},          // separators count only as Unicode counts them
        {bom + "DE", bom + "DE", bom + "DE"},     // a byte-order mark is no white space
        {"\xA0x\x85", "\xA0x\x85", "\xA0x\x85"},  // malformed bytes are text, whatever their value
        {" \xC3", "\xC3", "\xC3"},
    };
    for (const TrimCase& c : cases) {
        // PrintToString escapes control characters and odd bytes, which would be invisible in a
        // failure message.
        EXPECT_EQ(trim_whitespace(c.text), c.unicode) << ::testing::PrintToString(c.text);
        EXPECT_EQ(trim_ascii_whitespace(c.text), c.ascii) << ::testing::PrintToString(c.text);
    }
}

TEST(TextTrim, KnowsUnicodeWhiteSpace) {
    for (const char32_t c : {U'\t', U'\r', U' ', char32_t{0x1C}, char32_t{0x85}, char32_t{0xA0},
                             char32_t{0x1680}, char32_t{0x2000}, char32_t{0x200A}, char32_t{0x2028},
                             char32_t{0x2029}, char32_t{0x202F}, char32_t{0x205F}, char32_t{0x3000}}) {
        // Printed as a number, since C++20 deletes the output of a char32_t to a narrow stream.
        EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
    }
    // Neighbours and lookalikes: U+0008 lies just below the tab, U+200B just above the last space
    // of its block, and U+FEFF is the byte-order mark.
    for (const char32_t c :
         {U'x', U'_', char32_t{0x08}, char32_t{0x200B}, char32_t{0xFEFF}, char32_t{0x2060}}) {
        EXPECT_FALSE(is_white_space(c)) << static_cast<unsigned>(c);
    }
}

}  // namespace
}  // namespace lumivane
