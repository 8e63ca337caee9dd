/*
 * Checks how the application language is chosen: a readable preference file with a supported code
 * wins, and anything else falls through to detection. The table fixture redirects the settings
 * path and fixes the locale variables, then restores them, so results do not depend on the
 * machine's own settings.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "i18n/catalogs.h"
#include "shell/paths.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;

struct PreferenceCase {
    const char* name;
    std::optional<std::string> content;  // nothing: no preference file
    const char* expected;
};

// The locale says Spanish, so "ES" marks every case in which detection decided.
class PreferenceTable : public ::testing::TestWithParam<PreferenceCase> {
  protected:
    // Only the path is set, the folder is not created; the table relies on that to show that
    // reading leaves no folder behind.
    PreferenceTable() : saved_settings_(VREL_REG_PATH) { VREL_REG_PATH = folder_ / "tovasett"; }
    ~PreferenceTable() override { VREL_REG_PATH = saved_settings_; }

    testing::TemporaryDirectory folder_;
    fs::path saved_settings_;
    ScopedEnvironment all_{"LC_ALL", "es_ES.UTF-8"};
    ScopedEnvironment ctype_{"LC_CTYPE", std::nullopt};
    ScopedEnvironment lang_{"LANG", std::nullopt};

    // Where the system names its interface language, that decides instead of the locale.
    static std::string detected() {
        return testing::system_names_ui_language() ? _detect_windows_language() : "ES";
    }
};

TEST_P(PreferenceTable, PreferenceFileElseDetection) {
    const PreferenceCase& test = GetParam();
    if (test.content) {
        testing::write_file(_language_file_path(), *test.content);
    }
    // ES in the table stands for "detected" and is replaced here, because a system that names its
    // interface language may detect another code.
    EXPECT_EQ(_load_application_language(),
              std::string_view(test.expected) == "ES" ? detected() : test.expected);
    if (!test.content) {
        EXPECT_FALSE(fs::exists(VREL_REG_PATH));  // reading never creates the settings folder
    }
}

// Surrounding blanks and letter case are forgiven, but the rest must be exactly one supported
// code. The byte order mark stands in its own literal because D and E are hex digits and would
// otherwise extend the last escape.
const PreferenceCase PREFERENCE_CASES[] = {
    {"NoFile", std::nullopt, "ES"},
    {"Exact", "IT", "IT"},
    {"LowerCaseWithLineBreak", "fr\n", "FR"},
    {"Blanks", "  DE \r\n", "DE"},
    {"UnsupportedCode", "PT", "ES"},
    {"ByteOrderMark",
     "\xEF\xBB\xBF"
     "DE",
     "ES"},
    {"NotUtf8", "D\xC3", "ES"},
    {"Empty", "", "ES"},
    {"TwoCodes", "DE EN", "ES"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PreferenceTable, ::testing::ValuesIn(PREFERENCE_CASES),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(PreferenceTable, AFolderInPlaceOfTheFileIsIgnored) {
    // The path exists but cannot be read as a file, which must count as no preference.
    fs::create_directories(_language_file_path());
    EXPECT_EQ(_load_application_language(), detected());
}

TEST(DetectLanguage, LocaleOutsideTheFiveGivesEnglish) {
    ScopedEnvironment all("LC_ALL", "pt_BR.UTF-8");
    EXPECT_EQ(_detect_windows_language(), "EN");
}

}  // namespace
}  // namespace lumivane
