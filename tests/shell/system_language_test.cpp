/*
 * Checks how the interface language is chosen, from the two pure conversions of a Windows language
 * identifier and a locale name up to detection and the start-up choice. An explicit option comes
 * first, then the system's interface language, then the locale, and English last. Tests that
 * depend on the locale set it through the environment and skip where the system names a language
 * itself.
 */
#include "shell/system_language.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

#include "shell/startup_language.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

using testing::ScopedEnvironment;

// The low ten bits of the identifier are the primary language, the rest is the region: 0x0407 and
// 0x0807 both reduce to 0x07, German, and 0x0C0A reduces to 0x0A, Spanish.
TEST(SystemLanguage, WindowsLanguageByPrimaryIdentifier) {
    const struct {
        std::uint16_t id;
        std::optional<std::string> code;
    } cases[] = {
        {0x0407, "DE"},         {0x0807, "DE"},  // German, Swiss German
        {0x0409, "EN"},         {0x0809, "EN"}, {0x0C0A, "ES"},
        {0x040C, "FR"},         {0x0410, "IT"}, {0x0416, std::nullopt},  // Portuguese
        {0x0000, std::nullopt},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(language_code_for_windows_language(test.id), test.code) << test.id;
    }
}

// The prefix is cut out and put in upper case without asking whether the program offers that
// language, so "pt_BR" gives "PT" and "C" stays "C".
TEST(SystemLanguage, LocalePrefix) {
    const struct {
        const char* locale;
        const char* prefix;
    } cases[] = {
        {"de_DE.UTF-8", "DE"}, {"fr-CA", "FR"}, {"it", "IT"}, {"es_ES-x", "ES"}, {"C", "C"}, {"", ""},
        {"pt_BR", "PT"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(language_prefix_of_locale(test.locale), test.prefix) << test.locale;
    }
}

// The tests run in the "C" locale, so the environment's locale name decides.
class LocaleEnvironment {
  public:
    // LC_ALL outranks the other two variables. They are removed as well, so that with no name
    // given the machine's own LANG cannot show through.
    explicit LocaleEnvironment(const std::optional<std::string>& name)
        : all_("LC_ALL", name), ctype_("LC_CTYPE", std::nullopt), lang_("LANG", std::nullopt) {}

  private:
    ScopedEnvironment all_;
    ScopedEnvironment ctype_;
    ScopedEnvironment lang_;
};

TEST(SystemLanguage, DetectionFollowsTheLocaleElseEnglish) {
    if (testing::system_names_ui_language()) {
        GTEST_SKIP() << "the system's interface language decides before the locale";
    }
    // Precondition of the table: a locale adopted by the process would decide before the
    // environment.
    ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    const struct {
        std::optional<std::string> locale;
        const char* code;
    } cases[] = {
        {"it_IT.UTF-8", "IT"}, {"fr", "FR"}, {"pt_BR.UTF-8", "EN"}, {"de", "DE"}, {std::nullopt, "EN"},
    };
    for (const auto& test : cases) {
        LocaleEnvironment locale(test.locale);
        EXPECT_EQ(detect_system_language(), test.code) << test.locale.value_or("(none)");
    }
}

TEST(SystemLanguage, AnAdoptedLocaleDecidesButItsCFormsDoNot) {
    LocaleEnvironment french("fr_FR.UTF-8");
    for (const char* locale : {"C.UTF-8", "C"}) {
        // setlocale returns null and changes nothing if the system lacks the locale; that form is
        // then left out.
        if (std::setlocale(LC_CTYPE, locale) != nullptr) {
            EXPECT_EQ(current_locale_name(), "fr_FR.UTF-8") << locale;
        }
    }
    // The locale belongs to the process, and the detection test requires "C".
    std::setlocale(LC_CTYPE, "C");
}

TEST(StartupLanguage, EveryLanguageLoads) {
    // Without the count, an empty table would pass the loop unchecked.
    ASSERT_EQ(_STARTUP_AI_TEXTS.size(), 5u);
    for (const auto& [code, text] : _STARTUP_AI_TEXTS) {
        EXPECT_EQ(text, "Loading...") << code;
    }
}

TEST(StartupLanguage, OptionFirstThenLocaleThenEnglish) {
    if (testing::system_names_ui_language()) {
        GTEST_SKIP() << "the system's interface language decides before the locale";
    }
    LocaleEnvironment spanish("es_ES.UTF-8");
    EXPECT_EQ(_startup_language(""), "ES");
    EXPECT_EQ(_startup_language("IT"), "IT");
    // Lies on top of the Spanish environment and is destroyed first. "SV" is not an offered
    // language, so English is used.
    LocaleEnvironment unknown("sv_SE.UTF-8");
    EXPECT_EQ(_startup_language(""), "EN");
}

}  // namespace
}  // namespace lumivane
