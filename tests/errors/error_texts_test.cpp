#include "errors/error_texts.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace lumivane {
namespace {

constexpr std::string_view MULTIPLICATION_SIGN = "\xc3\x97";
constexpr std::string_view NO_BREAK_SPACE = "\xc2\xa0";
constexpr std::string_view NARROW_NO_BREAK_SPACE = "\xe2\x80\xaf";

std::vector<std::string_view> all_texts(const VrelErrorTexts& texts) {
    return {texts.memory, texts.generic, texts.details, texts.large_title, texts.large_text};
}

TEST(ErrorTexts, CoverTheFiveLanguagesInOrder) {
    const std::vector<std::string_view> expected = {"DE", "EN", "ES", "FR", "IT"};
    std::vector<std::string_view> codes;
    for (const auto& [code, texts] : VREL_ERROR_TEXTS) {
        codes.push_back(code);
    }
    EXPECT_EQ(codes, expected);
}

TEST(ErrorTexts, HoldTheirPlaceholdersAndTheMultiplicationSign) {
    for (const auto& [code, texts] : VREL_ERROR_TEXTS) {
        SCOPED_TRACE(std::string(code));
        EXPECT_TRUE(texts.details.ends_with(":\n{path}"));
        const std::string dimensions = "({w} " + std::string(MULTIPLICATION_SIGN) + " {h} ";
        EXPECT_NE(texts.large_text.find("{mp} "), std::string_view::npos);
        EXPECT_NE(texts.large_text.find(dimensions), std::string_view::npos);
        EXPECT_NE(texts.memory.find(".\n\n"), std::string_view::npos);
        EXPECT_NE(texts.generic.find(".\n\n"), std::string_view::npos);
        for (std::string_view text : all_texts(texts)) {
            EXPECT_EQ(text.find(NO_BREAK_SPACE), std::string_view::npos) << text;
            EXPECT_EQ(text.find(NARROW_NO_BREAK_SPACE), std::string_view::npos) << text;
            EXPECT_EQ(text.find('\r'), std::string_view::npos) << text;
        }
    }
}

TEST(ErrorTexts, FrenchUsesAnOrdinaryBlankBeforeColonAndQuestionMark) {
    const VrelErrorTexts& french = _vrel_error_texts_for_language("FR");
    EXPECT_EQ(french.details, "Détails pour l'assistance :\n{path}");
    EXPECT_TRUE(french.large_text.ends_with("\n\nContinuer quand même ?"));
}

TEST(ErrorTexts, EnglishTextsAreExact) {
    const VrelErrorTexts& english = _vrel_error_texts_for_language("EN");
    EXPECT_EQ(english.memory,
              "This image is too large for the available memory.\n\nPlease choose a smaller image, or close "
              "other programs and try again.");
    EXPECT_EQ(english.generic,
              "The AI could not process this image.\n\nIt may be too large for the available memory. Please "
              "try a smaller or different image.");
    EXPECT_EQ(english.details, "Details for support:\n{path}");
    EXPECT_EQ(english.large_title, "Very large image");
    EXPECT_EQ(english.large_text,
              "This image has {mp} megapixels ({w} × {h} pixels).\n\nProcessing may take a very long "
              "time or fail because of insufficient memory.\n\nContinue anyway?");
}

struct LanguageCase {
    const char* name;
    std::string owner_language;
    std::string initial_language;
    bool initial_language_fails;
    std::string_view expected_large_title;
};

const LanguageCase LANGUAGE_CASES[] = {
    {"OwnerLanguageWins", "DE", "IT", false, "Sehr großes Bild"},
    {"OwnerLanguageIsUpperCased", "fr", "IT", false, "Image très grande"},
    {"UnknownOwnerLanguageGivesEnglish", "XX", "IT", false, "Very large image"},
    {"NoOwnerLanguageAsksTheInitialLanguage", "", "IT", false, "Immagine molto grande"},
    {"InitialLanguageIsUpperCased", "", "es", false, "Imagen muy grande"},
    {"UnknownInitialLanguageGivesEnglish", "", "PT", false, "Very large image"},
    {"FailingInitialLanguageGivesEnglish", "", "DE", true, "Very large image"},
};

class ErrorTextLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(ErrorTextLanguage, FollowsTheOwnerThenTheInitialLanguage) {
    const LanguageCase& c = GetParam();
    const InitialLanguageSource initial = [&]() -> std::string {
        if (c.initial_language_fails) {
            throw std::runtime_error("settings folder unreadable");
        }
        return c.initial_language;
    };
    EXPECT_EQ(_vrel_error_texts(c.owner_language, initial).large_title, c.expected_large_title);
}

INSTANTIATE_TEST_SUITE_P(Cases, ErrorTextLanguage, ::testing::ValuesIn(LANGUAGE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorTextLanguage, OwnerLanguageIsUsedWithoutAskingTheInitialLanguage) {
    bool asked = false;
    const InitialLanguageSource initial = [&] {
        asked = true;
        return std::string("IT");
    };
    EXPECT_EQ(_vrel_error_texts("ES", initial).large_title, "Imagen muy grande");
    EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace lumivane
