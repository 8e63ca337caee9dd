#include "base/utf8_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumivane {
namespace {

TEST(Utf8Text, DecodesEachCodePointAndKeepsMalformedBytesAlone) {
    struct Case {
        std::string text;
        std::u32string code_points;
    };
    const std::vector<Case> cases = {
        {"", U""},
        {"a-b", U"a-b"},
        {"\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},          // two bytes
        {"\xE2\x80\xAF|\xE3\x80\x80", U"\u202F|\u3000"},  // three bytes
        {"\xF0\x9F\x93\xB7", U"\U0001F4F7"},              // four bytes
        {"\x80x", std::u32string{0x80, U'x'}},            // a stray continuation byte
        {"\xC3", std::u32string{0xC3}},                   // a sequence cut off at the end
        {"\xC3.onnx", std::u32string{0xC3} + U".onnx"},   // a lead byte not continued
        {"\xE2\x80x", std::u32string{0xE2, 0x80, U'x'}},  // cut off inside, then text
        {"\xFF\xFE", std::u32string{0xFF, 0xFE}},         // bytes that begin nothing
        {"\xC0\xAF", std::u32string{0x2F}},               // an overlong form decodes as written
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8_code_points(c.text), c.code_points) << ::testing::PrintToString(c.text);
    }
}

TEST(Utf8Text, TellsMalformedBytesFromCharacters) {
    EXPECT_FALSE(decode_utf8_at("\xC2\xA0", 0).malformed());  // no-break space
    EXPECT_EQ(decode_utf8_at("\xC2\xA0", 0).length, 2u);
    EXPECT_TRUE(decode_utf8_at("\xA0", 0).malformed());
    EXPECT_FALSE(decode_utf8_at("\x7F", 0).malformed());
}

TEST(Utf8Text, AcceptsOnlyWellFormedText) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"plain ASCII", true},
        {"Gro\xC3\x9F \xE5\x86\x99\xE7\x9C\x9F \xF0\x9F\x93\xB7", true},  // two, three and four bytes
        {"\xF4\x8F\xBF\xBF", true},                                       // U+10FFFF, the last code point
        {"\xEF\xBB\xBF", true},                                           // a byte-order mark is text
        {"\x80", false},                                                  // a stray continuation byte
        {"\xC3", false},                                                  // cut off
        {"\xC3(", false},                                                 // not continued
        {"\xC0\x80", false},                                              // overlong
        {"\xE0\x80\xAF", false},                                          // overlong
        {"\xF0\x8F\xBF\xBF", false},                                      // overlong
        {"\xED\xA0\x80", false},                                          // a surrogate
        {"\xF4\x90\x80\x80", false},                                      // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},
        {"\xFE", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
    }
}

TEST(Utf8Text, ConvertsPathsAndQuotesThem) {
    const std::string text = "Fotos/\xC3\x86r\xC3\xB8 \xE5\x86\x99\xE7\x9C\x9F.png";
    EXPECT_EQ(path_to_utf8(path_from_utf8(text)), text);
    EXPECT_EQ(quoted_path(path_from_utf8(text)), "\"" + text + "\"");
    EXPECT_EQ(quoted_path({}), "\"\"");
    EXPECT_EQ(to_upper_ascii("de-\xC3\xA9z"), "DE-\xC3\xA9Z");
}

}  // namespace
}  // namespace lumivane
