/*
 * Checks the built-in error texts in two parts: the table itself, and the choice of a language
 * from it. The table tests walk VREL_ERROR_TEXTS and compare its order, placeholders and bytes
 * with expectations written out here, using all_texts to bring the five fields into one fixed
 * order. The choice tests call _vrel_error_texts with the owner's language and a callback for the
 * initial language, and recognise the result by its large_title, which differs in all five
 * languages.
 */
#include "errors/error_texts.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumivane {
namespace {

// U+00D7 as its two UTF-8 bytes, so the constant does not depend on how the source is encoded.
constexpr std::string_view MULTIPLICATION_SIGN = "\xc3\x97";
constexpr std::string_view NO_BREAK_SPACE = "\xc2\xa0";
// U+202F, which takes three bytes in UTF-8, while the ordinary no-break space U+00A0 above takes
// two.
constexpr std::string_view NARROW_NO_BREAK_SPACE = "\xe2\x80\xaf";

// The order here is shared with ExpectedTexts::texts and with the names array in the byte-for-byte
// test. A new field has to go to the same place in all three, or texts are compared with the wrong
// expectation.
std::vector<std::string_view> all_texts(const VrelErrorTexts& texts) {
    return {texts.memory, texts.generic, texts.details, texts.large_title, texts.large_text};
}

TEST(ErrorTexts, CoverTheFiveLanguagesInOrder) {
    const std::vector<std::string_view> expected = {"DE", "EN", "ES", "FR", "IT"};
    std::vector<std::string_view> codes;
    for (const auto& [code, texts] : VREL_ERROR_TEXTS) {
        codes.push_back(code);
    }
    // Order matters as well as content: the byte-for-byte test pairs the two tables by index.
    EXPECT_EQ(codes, expected);
}

TEST(ErrorTexts, HoldTheirPlaceholdersAndTheMultiplicationSign) {
    for (const auto& [code, texts] : VREL_ERROR_TEXTS) {
        SCOPED_TRACE(std::string(code));
        // The placeholder has to be the very end, after a colon and a line feed, so that the path
        // stands alone on the last line.
        EXPECT_TRUE(texts.details.ends_with(":\n{path}"));
        // Gives "({w} × {h} " with a trailing blank, so the width comes before the height and a
        // unit word in the text's language can follow.
        const std::string dimensions = "({w} " + std::string(MULTIPLICATION_SIGN) + " {h} ";
        EXPECT_NE(texts.large_text.find("{mp} "), std::string_view::npos);
        EXPECT_NE(texts.large_text.find(dimensions), std::string_view::npos);
        // The first sentence must be closed by a full stop and set off from the advice by an empty
        // line.
        EXPECT_NE(texts.memory.find(".\n\n"), std::string_view::npos);
        EXPECT_NE(texts.generic.find(".\n\n"), std::string_view::npos);
        for (std::string_view text : all_texts(texts)) {
            // The search is for the whole sequence. Its last byte alone, A0, also ends ordinary
            // letters such as "à" (C3 A0) and would give false hits.
            EXPECT_EQ(text.find(NO_BREAK_SPACE), std::string_view::npos) << text;
            EXPECT_EQ(text.find(NARROW_NO_BREAK_SPACE), std::string_view::npos) << text;
            // Line breaks in the table are bare line feeds, with no carriage return before them.
            EXPECT_EQ(text.find('\r'), std::string_view::npos) << text;
        }
    }
}

// French typesetting often puts a no-break space before these signs. Here the blank must be
// U+0020, so an editor that swaps it in breaks the comparison although the text looks the same.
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

// The built-in error texts of every language, byte for byte: every byte outside ASCII is written as its UTF-8
// escape, so the comparison does not depend on how this file or the program's source is encoded.
struct ExpectedTexts {
    std::string_view code;
    // In the table below a literal is split after an escape when the next letter is also a hex
    // digit. A hex escape takes in every hex digit that follows, so \x9f directly before "es"
    // would be read as \x9fe; "gro\xc3\x9f" "es Bild" keeps the two apart. Keep these splits when
    // editing a text.
    std::array<std::string_view, 5> texts;  // memory, generic, details, large_title, large_text
};

// clang-format off
const ExpectedTexts EXPECTED_TEXTS[] = {
    {"DE",
     {
         "Dieses Bild ist f\xc3\xbcr den verf\xc3\xbcgbaren Arbeitsspeicher zu gro\xc3\x9f.\n\nBitte w\xc3\xa4hlen Sie ein kleineres Bild oder schlie\xc3\x9f" "en Sie andere Programme und versuchen Sie es erneut.",
         "Die KI konnte dieses Bild nicht verarbeiten.\n\nM\xc3\xb6glicherweise ist es zu gro\xc3\x9f f\xc3\xbcr den Arbeitsspeicher. Bitte versuchen Sie es mit einem kleineren oder anderen Bild.",
         "Details f\xc3\xbcr den Support:\n{path}",
         "Sehr gro\xc3\x9f" "es Bild",
         "Dieses Bild hat {mp} Megapixel ({w} \xc3\x97 {h} Pixel).\n\nDie Verarbeitung kann sehr lange dauern oder wegen zu wenig Arbeitsspeicher fehlschlagen.\n\nTrotzdem fortfahren?",
     }},
    {"EN",
     {
         "This image is too large for the available memory.\n\nPlease choose a smaller image, or close other programs and try again.",
         "The AI could not process this image.\n\nIt may be too large for the available memory. Please try a smaller or different image.",
         "Details for support:\n{path}",
         "Very large image",
         "This image has {mp} megapixels ({w} \xc3\x97 {h} pixels).\n\nProcessing may take a very long time or fail because of insufficient memory.\n\nContinue anyway?",
     }},
    {"ES",
     {
         "Esta imagen es demasiado grande para la memoria disponible.\n\nElija una imagen m\xc3\xa1s peque\xc3\xb1" "a o cierre otros programas e int\xc3\xa9ntelo de nuevo.",
         "La IA no pudo procesar esta imagen.\n\nQuiz\xc3\xa1 sea demasiado grande para la memoria disponible. Pruebe con una imagen m\xc3\xa1s peque\xc3\xb1" "a o diferente.",
         "Detalles para el soporte:\n{path}",
         "Imagen muy grande",
         "Esta imagen tiene {mp} megap\xc3\xadxeles ({w} \xc3\x97 {h} p\xc3\xadxeles).\n\nEl procesamiento puede tardar mucho o fallar por falta de memoria.\n\n\xc2\xbf" "Continuar de todos modos?",
     }},
    {"FR",
     {
         "Cette image est trop grande pour la m\xc3\xa9moire disponible.\n\nChoisissez une image plus petite ou fermez d'autres programmes, puis r\xc3\xa9" "essayez.",
         "L'IA n'a pas pu traiter cette image.\n\nElle est peut-\xc3\xaatre trop grande pour la m\xc3\xa9moire disponible. Essayez avec une image plus petite ou diff\xc3\xa9rente.",
         "D\xc3\xa9tails pour l'assistance :\n{path}",
         "Image tr\xc3\xa8s grande",
         "Cette image fait {mp} m\xc3\xa9gapixels ({w} \xc3\x97 {h} pixels).\n\nLe traitement peut \xc3\xaatre tr\xc3\xa8s long ou \xc3\xa9" "chouer par manque de m\xc3\xa9moire.\n\nContinuer quand m\xc3\xaame ?",
     }},
    {"IT",
     {
         "Questa immagine \xc3\xa8 troppo grande per la memoria disponibile.\n\nScegli un'immagine pi\xc3\xb9 piccola oppure chiudi altri programmi e riprova.",
         "L'IA non \xc3\xa8 riuscita a elaborare questa immagine.\n\nForse \xc3\xa8 troppo grande per la memoria disponibile. Prova con un'immagine pi\xc3\xb9 piccola o diversa.",
         "Dettagli per l'assistenza:\n{path}",
         "Immagine molto grande",
         "Questa immagine ha {mp} megapixel ({w} \xc3\x97 {h} pixel).\n\nL'elaborazione pu\xc3\xb2 richiedere molto tempo o fallire per mancanza di memoria.\n\nContinuare comunque?",
     }},
};
// clang-format on

TEST(ErrorTexts, AllFiveLanguagesAreExactByteForByte) {
    // Must stop the test on a mismatch, because the loop reads EXPECTED_TEXTS with an index
    // bounded only by the size of the other table.
    ASSERT_EQ(VREL_ERROR_TEXTS.size(), std::size(EXPECTED_TEXTS));
    for (std::size_t index = 0; index < VREL_ERROR_TEXTS.size(); ++index) {
        const auto& [code, texts] = VREL_ERROR_TEXTS[index];
        const ExpectedTexts& expected = EXPECTED_TEXTS[index];
        // Ends the test when the languages are out of step, since comparing the texts of two
        // different languages would only bury the real cause under five more failures.
        ASSERT_EQ(code, expected.code);
        const std::vector<std::string_view> actual = all_texts(texts);
        // Used only to name the field in a failure message, in the order of all_texts.
        const char* names[] = {"memory", "generic", "details", "large_title", "large_text"};
        for (std::size_t field = 0; field < actual.size(); ++field) {
            EXPECT_EQ(actual[field], expected.texts[field]) << code << " " << names[field];
            // Equal texts already have equal sizes, so this adds the two lengths to the report,
            // which helps when the difference is a character that cannot be seen.
            EXPECT_EQ(actual[field].size(), expected.texts[field].size()) << code << " " << names[field];
        }
        // Compares addresses: the lookup has to return a reference to the table's own entry, not a
        // copy. This works because the structured binding above is a reference into the table too.
        EXPECT_EQ(&_vrel_error_texts_for_language(code), &texts);
    }
}

struct LanguageCase {
    const char* name;
    std::string owner_language;
    std::string initial_language;
    // When true, the callback throws and initial_language is never returned. The row that uses it
    // still names "DE", so a German title would show that the failure had been ignored.
    bool initial_language_fails;
    std::string_view expected_large_title;
};

// An unknown owner language leads straight to English: the "XX" row has "IT" as its initial
// language and must not end in Italian. The initial language counts only when the owner's is
// empty, and both are matched regardless of case, as "fr" and "es" show.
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

// The case name becomes part of the test name, so each one has to be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, ErrorTextLanguage, ::testing::ValuesIn(LANGUAGE_CASES),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The instantiated suite above is called Cases/ErrorTextLanguage, so a plain TEST may reuse the
// bare name without its fixture. The table compares results only and could not tell if the
// callback had been called needlessly; the flag can.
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
