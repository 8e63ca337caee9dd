/*
 * Checks which dialog titles count as failures. A title counts if it is one of the failure keys,
 * or if it equals the display text that some catalog gives for such a key. The table runs against
 * two small catalogs, and the last two tests cover absent and malformed ones.
 */
#include "errors/failure_titles.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

// Two catalogs are enough to show that every loaded language counts, not just the current one.
const nlohmann::ordered_json CATALOGS = nlohmann::ordered_json::parse(R"({
    "DE": {"processing_failed_title": "Verarbeitung fehlgeschlagen",
           "program_error_title": "Programmfehler",
           "save_failed_title": "Speichern fehlgeschlagen"},
    "ES": {"colorization_failed_title": "Error al colorear",
           "object_remove_failed_title": "  ",
           "save_failed_title": "Error al guardar"}
})");

struct TitleCase {
    const char* title;
    bool failure;
};

// Comparison is exact, with no trimming or case folding: one trailing blank or a small first
// letter is enough to miss. "hintergrundentfernung_fehlgeschlagen" is in neither catalog, so it
// counts as a key by itself. The save title is in both catalogs and still is no failure, neither
// as key nor as text.
const TitleCase TITLE_CASES[] = {
    {"program_error_title", true},
    {"processing_failed_title", true},
    {"colorization_failed_title", true},
    {"object_remove_failed_title", true},
    {"hintergrundentfernung_fehlgeschlagen", true},
    {"Verarbeitung fehlgeschlagen", true},
    {"Programmfehler", true},
    {"Error al colorear", true},
    {"  ", true},  // a blank display text of a failure key still counts, exactly as it is
    {"verarbeitung fehlgeschlagen", false},
    {"Verarbeitung fehlgeschlagen ", false},
    {"Speichern fehlgeschlagen", false},
    {"save_failed_title", false},
    {"Processing_failed_title", false},
    {"", false},
};

class FailureTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(FailureTitle, IsAKeyOrItsExactDisplayTextInAnyCatalog) {
    EXPECT_EQ(_vrel_title_is_failure(GetParam().title, CATALOGS), GetParam().failure) << GetParam().title;
}

INSTANTIATE_TEST_SUITE_P(Titles, FailureTitle, ::testing::ValuesIn(TITLE_CASES));

TEST(FailureTitle, KeysCountEvenWithoutCatalogs) {
    EXPECT_TRUE(_vrel_title_is_failure("program_error_title", nlohmann::ordered_json()));
    EXPECT_FALSE(_vrel_title_is_failure("Programmfehler", nlohmann::ordered_json()));
}

// A catalog that is a list or null is passed over without an exception, and the number 5 is not
// turned into the text "5" for comparison.
TEST(FailureTitle, OddlyShapedCatalogsAreNoFailure) {
    const auto odd =
        nlohmann::ordered_json::parse(R"({"DE": [1, 2], "EN": {"program_error_title": 5}, "FR": null})");
    EXPECT_FALSE(_vrel_title_is_failure("5", odd));
    EXPECT_FALSE(_vrel_title_is_failure("Program error", nlohmann::ordered_json::parse("[]")));
}

}  // namespace
}  // namespace lumivane
