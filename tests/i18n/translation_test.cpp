/*
 * Tests looking up a text, filling its placeholders, reading settings and composing the title, all
 * against a small catalog set held in memory. The fixture assigns it straight to the global
 * catalogs, so no fill adds missing keys, and restores the old ones at the end. Tests may
 * therefore change the global catalogs freely.
 */
#include <gtest/gtest.h>

#include <string>

#include "i18n/catalogs.h"

namespace lumivane {
namespace {

using nlohmann::ordered_json;

class TranslationTest : public ::testing::Test {
  protected:
    TranslationTest() : saved_(LANGUAGE_CATALOGS) {
        // DE and EN cover plain, doubled, repeated and formatted placeholders as well as a blank
        // text; the three empty catalogs stand for absent keys.
        LANGUAGE_CATALOGS = ordered_json::parse(R"json({
            "DE": {"denoise_running": "Kachel {done} von {total}", "percent_value": "{value} %",
                   "view_hint": "{{value}} bleibt {so}", "startup_message": "Start von {app_title} {version}",
                   "help": "", "progress_zero": "0 %"},
            "EN": {"denoise_running": "{done}/{total} ({done})", "percent_value": "{value:>4}"},
            "ES": {}, "FR": {}, "IT": {}})json");
    }
    ~TranslationTest() override { LANGUAGE_CATALOGS = saved_; }

    ordered_json saved_;
};

TEST_F(TranslationTest, LooksUpTheCurrentLanguageOnly) {
    EXPECT_EQ(translate_text("DE", "progress_zero"), "0 %");
    EXPECT_EQ(translate_text("EN", "progress_zero"), "progress_zero");  // no fall-back to another language
    EXPECT_EQ(translate_text("DE", "help"), "");                        // stored blank text, exactly
    EXPECT_EQ(translate_text("DE", ""), "");
    // An unknown language code behaves like a missing key and does not throw.
    EXPECT_EQ(translate_text("XX", "help"), "help");
}

TEST_F(TranslationTest, FillsPlaceholdersByName) {
    EXPECT_EQ(translate_text("DE", "denoise_running", {{"done", "3"}, {"total", "12"}}), "Kachel 3 von 12");
    // Fields are matched by name, so their order is irrelevant and one field can fill several
    // places.
    EXPECT_EQ(translate_text("EN", "denoise_running", {{"total", "12"}, {"done", "3"}}), "3/12 (3)");
    // The format asks for right alignment in a width of 4, so "7" gets three blanks in front.
    EXPECT_EQ(translate_text("EN", "percent_value", {{"value", "7"}}), "   7");
    // A field that the text does not use is ignored.
    EXPECT_EQ(translate_text("DE", "percent_value", {{"value", "100"}, {"unused", "x"}}), "100 %");
    // A key the catalog lacks comes back as itself, with nothing to fill.
    EXPECT_EQ(translate_text("FR", "percent_value", {{"value", "5"}}), "percent_value");
}

TEST_F(TranslationTest, DoubledBracesAreLiteralAndTextsWithoutFieldsStayAsTheyAre) {
    EXPECT_EQ(translate_text("DE", "view_hint", {{"so", "so"}}), "{value} bleibt so");
    // With no fields given the text is not processed at all: doubled braces stay doubled and the
    // open placeholder stays visible.
    EXPECT_EQ(translate_text("DE", "view_hint"), "{{value}} bleibt {so}");
}

TEST_F(TranslationTest, APlaceholderTheProgramDoesNotSupplyFails) {
    // The text also asks for a version, which is not supplied; that is an error, not a gap left in
    // the text.
    EXPECT_THROW(translate_text("DE", "startup_message", {{"app_title", "Lumivane"}}), TextFillError);
    // Beyond unknown names, an empty name, a number as name, a nested placeholder and a lone
    // closing brace are all rejected.
    EXPECT_THROW(fill_placeholders("{}", {{"value", "1"}}), TextFillError);
    EXPECT_THROW(fill_placeholders("{0} %", {{"value", "1"}}), TextFillError);
    EXPECT_THROW(fill_placeholders("{value:{}}", {{"value", "1"}}), TextFillError);
    EXPECT_THROW(fill_placeholders("50 } %", {{"value", "1"}}), TextFillError);
}

TEST_F(TranslationTest, SettingsAreTrimmedAndFallBackOnlyWhenAbsent) {
    // Adds the key to the empty IT catalog; the fixture's destructor undoes it.
    LANGUAGE_CATALOGS["IT"]["filename_suffix_result"] = "  senza_rumore \n";
    EXPECT_EQ(language_setting("IT", "filename_suffix_result", "_denoised"), "senza_rumore");
    // The fallback is trimmed just like a stored value.
    EXPECT_EQ(language_setting("FR", "filename_suffix_result", " _denoised "), "_denoised");
    EXPECT_EQ(language_setting("DE", "help", "fallback"), "");
}

TEST_F(TranslationTest, AppTitleJoinsNameAndTitle) {
    const struct {
        const char* name;   // nullptr: key absent
        const char* title;  // nullptr: key absent
        const char* expected;
    } cases[] = {
        {"Lumivane", "KI-Rauschentfernung", "Lumivane KI-Rauschentfernung"},
        {" Lumivane ", "", "Lumivane"},
        {"", " Denoiser", "Denoiser"},
        {nullptr, "Denoiser", "Denoiser"},
        {"  ", "\t", "PROGRAMM"},
        {nullptr, nullptr, "PROGRAMM"},
    };
    for (const auto& test : cases) {
        // Each case starts from a new, empty catalog, so no key of the case before is left over.
        // The reference points into the global object, so the lines below fill what
        // compose_app_title reads.
        ordered_json& catalog = LANGUAGE_CATALOGS["ES"] = ordered_json::object();
        if (test.name) {
            catalog["app_name"] = test.name;
        }
        if (test.title) {
            catalog["app_title"] = test.title;
        }
        // Both parts are trimmed and joined with one blank only if neither is empty; absent and
        // blank parts give the same result.
        EXPECT_EQ(compose_app_title("ES"), test.expected) << catalog.dump();
    }
}

}  // namespace
}  // namespace lumivane
