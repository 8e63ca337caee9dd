/*
 * Checks when opening a large image asks the user first, and how the question reads. More than
 * 50,000,000 pixels lead to a question with a title and a text, while fewer or exactly that many
 * give an empty result. The table covers the limit and the rounding in English; the tests after it
 * cover the choice of language, including a callback that throws.
 */
#include "errors/large_image.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace lumivane {
namespace {

const InitialLanguageSource ENGLISH = [] { return std::string("EN"); };

struct LargeImageCase {
    std::int64_t width;
    std::int64_t height;
    bool asks;
    const char* megapixels;  // {mp} as shown, when asked
};

// Megapixels are rounded to the nearest whole number, with exact halves going to the even
// neighbour. 100000 × 100000 is 10,000,000,000 pixels, which does not fit in 32 bits, so the
// product needs 64. The last row multiplies to a positive 100,000,000 and must still not ask, so
// the sign of the sides counts and not just their product.
const LargeImageCase LARGE_IMAGE_CASES[] = {
    {49999999, 1, false, ""},        {10000, 5000, false, ""},   // exactly 50,000,000 opens without asking
    {50000001, 1, true, "50"},       {10100, 5000, true, "50"},  // 50.5 -> even neighbour 50
    {10300, 5000, true, "52"},                                   // 51.5 -> even neighbour 52
    {10500, 5000, true, "52"},                                   // 52.5 -> 52
    {8000, 7000, true, "56"},                                    // 56 exactly
    {50500001, 1, true, "51"},                                   // just above a half rounds up
    {53499999, 1, true, "53"},                                   // just below a half rounds down
    {100000, 100000, true, "10000"}, {0, 60000000, false, ""},  {-10000, -10000, false, ""},
};

class LargeImage : public ::testing::TestWithParam<LargeImageCase> {};

TEST_P(LargeImage, AsksAboveFiftyMillionPixelsWithRoundedMegapixels) {
    const LargeImageCase& c = GetParam();
    const auto question = _vrel_large_image_question(c.width, c.height, "EN", ENGLISH);
    ASSERT_EQ(question.has_value(), c.asks);
    if (question) {
        EXPECT_EQ(question->title, "Very large image");
        // Numbers appear as plain digits without grouping, so the largest case reads "10000
        // megapixels (100000 × 100000 pixels)".
        const std::string expected_start = "This image has " + std::string(c.megapixels) + " megapixels (" +
                                           std::to_string(c.width) + " × " + std::to_string(c.height) +
                                           " pixels).\n\n";
        EXPECT_TRUE(question->text.starts_with(expected_start)) << question->text;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeImage, ::testing::ValuesIn(LARGE_IMAGE_CASES));

// The callback offers English, so a German question shows that the owner's language takes
// precedence. 10300 × 5000 is 51.5 megapixels, shown as 52.
TEST(LargeImage, QuestionIsInTheOwnersLanguage) {
    const auto question = _vrel_large_image_question(10300, 5000, "DE", ENGLISH);
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->title, "Sehr großes Bild");
    EXPECT_EQ(question->text,
              "Dieses Bild hat 52 Megapixel (10300 × 5000 Pixel).\n\nDie Verarbeitung kann sehr lange dauern "
              "oder wegen zu wenig Arbeitsspeicher fehlschlagen.\n\nTrotzdem fortfahren?");
}

TEST(LargeImage, WithoutOwnerTheInitialLanguageApplies) {
    const auto question = _vrel_large_image_question(8000, 7000, "", [] { return std::string("IT"); });
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->title, "Immagine molto grande");
    EXPECT_TRUE(question->text.starts_with("Questa immagine ha 56 megapixel (8000 × 7000 pixel)."));
}

// A callback that throws must not suppress the question or let the exception through; it only
// costs the translation.
TEST(LargeImage, FailingLanguageLookupStillAsksInEnglish) {
    const auto question =
        _vrel_large_image_question(8000, 7000, "", []() -> std::string { throw std::runtime_error("no"); });
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->title, "Very large image");
}

}  // namespace
}  // namespace lumivane
