/*
 * Exercises loading the language catalogs from a file, first as a plain function returning JSON,
 * then through start-up and reload, which replace a global catalog object. An unusable file gives
 * five empty catalogs instead of an error. Start-up also warns on standard error about missing or
 * blank required keys and fills the missing ones with their own names, while a reload does
 * neither. The start-up fixture swaps the runtime folder and saves the global catalogs, so each
 * test begins with no catalog file and leaves no trace.
 */
#include "i18n/catalogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/paths.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

struct CatalogFileCase {
    const char* fixture;   // file in tests/data, or "" for no file at all
    const char* expected;  // the five catalogs as compact JSON
};

// The result for a file that cannot be used: all five languages are still present, so a later
// lookup by code finds an object instead of throwing.
constexpr const char* FIVE_EMPTY = R"({"DE":{},"EN":{},"ES":{},"FR":{},"IT":{}})";

// Found by googletest when it prints a parameter. Without it the raw bytes of the struct would be
// shown, which are pointers and differ between runs.
void PrintTo(const CatalogFileCase& test, std::ostream* out) {
    *out << test.fixture;
}

class CatalogFileTable : public ::testing::TestWithParam<CatalogFileCase> {};

TEST_P(CatalogFileTable, LoadsTheReadableLanguages) {
    const CatalogFileCase& test = GetParam();
    // An empty fixture name is replaced by a file name that is not in the data folder, which
    // covers the missing file.
    const fs::path file = *test.fixture ? testing::test_data_directory() / test.fixture
                                        : testing::test_data_directory() / "i18n_does_not_exist.json";
    // Comparing the dumped text also checks the order of languages and keys, since ordered JSON is
    // written in insertion order.
    EXPECT_EQ(load_language_catalogs_from(file).dump(), test.expected);
}

const CatalogFileCase CATALOG_FILE_CASES[] = {
    {"", FIVE_EMPTY},
    {"i18n_byte_order_mark.json", FIVE_EMPTY},
    {"i18n_not_utf8.json", FIVE_EMPTY},
    {"i18n_not_json.json", FIVE_EMPTY},
    {"i18n_languages_missing.json", FIVE_EMPTY},
    {"i18n_languages_array.json", FIVE_EMPTY},
    {"i18n_top_level_array.json", FIVE_EMPTY},
    {"i18n_lower_case_member.json", R"({"DE":{},"EN":{"help":"Help"},"ES":{},"FR":{},"IT":{}})"},
    {"i18n_string_member.json",
     R"({"DE":{},"EN":{"help":"Help"},"ES":{"help":"Ayuda"},"FR":{"help":"Aide"},"IT":{"help":"Guida"}})"},
    // Languages in code order whatever the file's order; keys in file order, a repeated key keeping
    // its first place with its later value; every value as text.
    {"i18n_values_and_order.json",
     R"({"DE":{"zeta":"Z2","progress":"42","alpha":"A","blank":"   ","ratio":"1.5","flag":"true","none":"null"},)"
     R"("EN":{},"ES":{},"FR":{},"IT":{"help":"Guida"}})"},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, CatalogFileTable, ::testing::ValuesIn(CATALOG_FILE_CASES),
                         [](const auto& param_info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // prefix of 5 characters and the extension are cut. In the example
                             // below the dot is at index 13, which leaves 13 - 5 = 8 characters.
                             // An empty fixture would give an empty name and needs its own.
                             const std::string fixture = param_info.param.fixture;
                             // "i18n_not_json.json" -> "not_json"
                             return fixture.empty() ? std::string("no_file")
                                                    : fixture.substr(5, fixture.rfind('.') - 5);
                         });

// Start-up and switching read the catalog file beside the executable: a private folder stands in.
class CatalogStartupTest : public ::testing::Test {
  protected:
    // Both globals are copied in the initialiser list, before the body redirects the runtime
    // folder.
    CatalogStartupTest() : saved_runtime_(RUNTIME_BASE_DIRECTORY), saved_catalogs_(LANGUAGE_CATALOGS) {
        RUNTIME_BASE_DIRECTORY = folder_.path();
    }
    ~CatalogStartupTest() override {
        RUNTIME_BASE_DIRECTORY = saved_runtime_;
        LANGUAGE_CATALOGS = saved_catalogs_;
    }

    void use_fixture(const char* fixture) {
        // Overwriting is allowed so that a test can put a second catalog in place between start-up
        // and a reload.
        fs::copy_file(testing::test_data_directory() / fixture, folder_ / "languages.json",
                      fs::copy_options::overwrite_existing);
    }
    std::string start_up_and_capture_warning() {
        ::testing::internal::CaptureStderr();
        // This call also loads and fills the global catalogs, so tests run this helper for that
        // effect even when they ignore the returned warning.
        load_language_catalogs_at_startup();
        return ::testing::internal::GetCapturedStderr();
    }

    testing::TemporaryDirectory folder_;
    fs::path saved_runtime_;
    ordered_json saved_catalogs_;
};

std::string all_required_keys() {
    std::string keys;
    for (std::string_view key : REQUIRED_LANGUAGE_KEYS) {
        // The separator goes in front of every key but the first, matching the list format of the
        // warning.
        keys += (keys.empty() ? "" : ", ") + std::string(key);
    }
    return keys;
}

TEST_F(CatalogStartupTest, WithoutACatalogFileEveryKeyIsWarnedAboutAndBecomesItsOwnText) {
    const std::string keys = all_required_keys();
    // With no file, each language lacks every required key, so the same list follows each of the
    // five codes.
    EXPECT_EQ(start_up_and_capture_warning(), "Sprachwarnung: Language files are incomplete:\nDE: " + keys +
                                                  "\nEN: " + keys + "\nES: " + keys + "\nFR: " + keys +
                                                  "\nIT: " + keys + "\n");
    for (std::string_view code : SUPPORTED_LANGUAGES) {
        const ordered_json& catalog = LANGUAGE_CATALOGS.at(std::string(code));
        // Stops the test on a size mismatch, so the index below cannot run past the end of the
        // required keys.
        ASSERT_EQ(catalog.size(), REQUIRED_LANGUAGE_KEYS.size());
        std::size_t index = 0;
        for (const auto& [key, text] : catalog.items()) {
            EXPECT_EQ(key, REQUIRED_LANGUAGE_KEYS[index++]);
            EXPECT_EQ(text, key);
        }
    }
    EXPECT_EQ(translate_text("FR", "denoise_button"), "denoise_button");
    // The filled keys are their own texts, so the title is made of the two key names.
    EXPECT_EQ(compose_app_title("DE"), "app_name app_title");
}

TEST_F(CatalogStartupTest, BlankTextsAreReportedButNotFilledAndFileKeysComeFirst) {
    use_fixture("i18n_partial.json");
    const std::string warning = start_up_and_capture_warning();
    EXPECT_TRUE(warning.starts_with("Sprachwarnung: Language files are incomplete:\nDE: back_to_menu, "))
        << warning;
    EXPECT_NE(warning.find("\nDE: back_to_menu, ai_runtime_missing, ai_runtime_missing_message, app_title, "),
              std::string::npos)
        << "app_name is present, the blank app_title is listed";
    EXPECT_NE(warning.find("filename_suffix_result, help, help_not_configured_message"), std::string::npos);

    const ordered_json& german = LANGUAGE_CATALOGS.at("DE");
    EXPECT_EQ(german.begin().key(), "first");  // the file's keys first, the added ones after
    EXPECT_EQ(german.at("help"), "   ");       // present but blank: kept blank
    EXPECT_EQ(translate_text("DE", "help"), "   ");
    // The key is present, so the fallback is not used; trimming its blanks leaves an empty text.
    EXPECT_EQ(language_setting("DE", "help", "fallback"), "");
    EXPECT_EQ(compose_app_title("DE"), "Lumivane");
    EXPECT_EQ(compose_app_title("EN"), "Denoiser");

    // The same text under two keys of one catalog maps to the first in the file; under keys of two
    // catalogs to the earlier catalog's key (EN before the filled ES); a key added by the fill comes
    // after every file key of its catalog.
    EXPECT_EQ(canonical_text("Hilfe"), "first");
    EXPECT_EQ(canonical_text("help"), "preview_original");
    EXPECT_EQ(canonical_text("denoise_button"), "zzz");
    EXPECT_EQ(canonical_text("no such text"), "no such text");
}

TEST_F(CatalogStartupTest, BothTitleKeysBlankGiveTheFallbackTitle) {
    fs::create_directories(folder_.path());
    // Both keys are present, so start-up does not fill them with their names. After trimming, name
    // and title are both empty and only the fixed fallback remains.
    testing::write_file(folder_ / "languages.json",
                        R"({"languages": {"IT": {"app_name": " ", "app_title": "", "view_fit": "Adatta"}}})");
    start_up_and_capture_warning();
    EXPECT_EQ(compose_app_title("IT"), "PROGRAMM");
}

TEST_F(CatalogStartupTest, AReloadNeitherWarnsNorFills) {
    // Start-up without a file fills ES with key names. This gives the reload something to replace:
    // leftover entries would still produce the old title below.
    start_up_and_capture_warning();
    EXPECT_EQ(compose_app_title("ES"), "app_name app_title");

    use_fixture("i18n_string_member.json");
    ::testing::internal::CaptureStderr();
    reload_language_catalogs();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The new file gives ES only its help text, and nothing is filled in, so both title parts are
    // absent.
    EXPECT_EQ(compose_app_title("ES"), "PROGRAMM");
    EXPECT_EQ(translate_text("ES", "help"), "Ayuda");
    // A lookup returns the key itself when it is absent, so the result looks the same as after a
    // fill.
    EXPECT_EQ(translate_text("ES", "denoise_button"), "denoise_button");
    EXPECT_EQ(language_setting("ES", "filename_suffix_result", "_denoised"), "_denoised");
}

TEST_F(CatalogStartupTest, ACompleteCatalogPassesTheCheckSilently) {
    fs::copy_file(testing::source_directory() / "resources" / "languages.json", folder_ / "languages.json");
    EXPECT_EQ(start_up_and_capture_warning(), "");
    // Runs on the catalogs that start-up has just loaded, so it must not precede that call.
    EXPECT_NO_THROW(_validate_language_catalogs());
}

}  // namespace
}  // namespace lumivane
