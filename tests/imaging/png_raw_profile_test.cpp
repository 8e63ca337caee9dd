// The raw-profile text chunks of PNG: the bytes come out only when the text is whole.

#include "imaging/png_raw_profile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lumivane {
namespace {

// A refused text gives nullopt, which the comparison keeps apart from the empty vector that a
// length of 0 yields. The accepted texts share a layout: a newline, a name line, a decimal length
// counted in bytes, then two hex digits for each byte, in upper or lower case and possibly broken
// by newlines. So a length of 4 asks for 8 digits, and 457869Ff gives 0x45, 0x78, 0x69, 0xFF.
TEST(PngRawProfile, ReadsTheBytesOnlyWhenTheTextIsWhole) {
    using Bytes = std::vector<std::uint8_t>;
    const struct {
        const char* why;
        std::string text;
        std::optional<Bytes> bytes;
    } cases[] = {
        {"as ImageMagick writes it", "\nexif\n       4\n457869Ff\n", Bytes{'E', 'x', 'i', 0xFF}},
        {"digits broken into lines", "\nexif\n 3\n45\n7869\n", Bytes{'E', 'x', 'i'}},
        {"an empty profile", "\nexif\n0\n", Bytes{}},
        {"fewer digits than the length", "\nexif\n 4\n457869\n", std::nullopt},
        {"more digits than the length", "\nexif\n 2\n457869\n", std::nullopt},
        {"an odd number of digits", "\nexif\n 2\n45786\n", std::nullopt},
        {"a length far beyond the text", "\nexif\n 4000000000\n45\n", std::nullopt},
        {"something else than a digit", "\nexif\n 2\n45zz\n", std::nullopt},
        {"no length", "\nexif\n\n4578\n", std::nullopt},
        {"no name line", "4578", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(raw_profile_bytes(c.text), c.bytes) << c.why;
    }
}

}  // namespace
}  // namespace lumivane
