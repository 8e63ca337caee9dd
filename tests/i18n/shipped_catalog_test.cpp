/*
 * Checks the catalog file in the resources folder against the rules the program and its wording
 * depend on. The fixture loads that file into the global catalogs for each test and puts the old
 * ones back afterwards. No fill takes place on this path, so a missing key shows up as missing.
 * Some tests compare structure, such as key sets, placeholders and the way back from text to key;
 * others hold the wording to fixed terms, so a changed translation may need a changed table here.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "i18n/catalogs.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

using nlohmann::ordered_json;

// The placeholders each key's display text may use; every other key's text holds no braces.
const std::map<std::string, std::set<std::string>> PLACEHOLDERS = {
    {"denoise_running", {"done", "total"}},
    {"display_error_message", {"error"}},
    {"file_dialog_open_failed_message", {"error"}},
    {"help_open_failed_message", {"error"}},
    {"help_target_open_failed_message", {"target"}},
    {"image_open_failed_message", {"error"}},
    {"language_save_failed_message", {"error"}},
    {"metadata_open_warning_message", {"warnings"}},
    {"metadata_save_warning_message", {"warnings"}},
    {"model_missing_message", {"path"}},
    {"percent_value", {"value"}},
    {"processing_failed_message", {"error"}},
    {"progress_percent", {"value"}},
    {"save_failed_message", {"error"}},
    {"startup_message", {"app_title"}},
};

// The display texts of these keys are turned back into keys, so each must lead to its own key in
// every language.
const char* const SELECTOR_KEYS[] = {"preview_original", "preview_result", "preview_split", "view_fit",
                                     "view_100"};

// The names between single braces; doubled braces are literal.
std::set<std::string> placeholder_names(const std::string& text) {
    std::set<std::string> names;
    // For "{{a}} {b}" the doubled braces at 0 and 3 are skipped as pairs, the single brace at 6
    // closes at 8, and the result is just "b".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "{{") == 0 || text.compare(i, 2, "}}") == 0) {
            ++i;
        } else if (text[i] == '{') {
            const std::size_t end = text.find('}', i);
            // An unclosed brace takes the rest of the text as its name. That cannot match a listed
            // placeholder, so the comparison fails visibly.
            names.insert(text.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
            i = end == std::string::npos ? text.size() : end;
        }
    }
    return names;
}

class ShippedCatalog : public ::testing::Test {
  protected:
    // The old catalogs are copied in the initialiser list, before the body replaces them.
    ShippedCatalog() : saved_(LANGUAGE_CATALOGS) {
        LANGUAGE_CATALOGS =
            load_language_catalogs_from(testing::source_directory() / "resources" / "languages.json");
    }
    ~ShippedCatalog() override { LANGUAGE_CATALOGS = saved_; }

    ordered_json saved_;
};

TEST_F(ShippedCatalog, HoldsEveryRequiredAndOptionalKeyInEveryLanguage) {
    EXPECT_EQ(language_completeness_report(LANGUAGE_CATALOGS), "");
    for (std::string_view code : SUPPORTED_LANGUAGES) {
        const ordered_json& catalog = LANGUAGE_CATALOGS.at(std::string(code));
        std::set<std::string> keys;
        for (const auto& [key, text] : catalog.items()) {
            keys.insert(key);
            EXPECT_TRUE(text.is_string()) << code << " " << key;
        }
        std::set<std::string> expected(REQUIRED_LANGUAGE_KEYS.begin(), REQUIRED_LANGUAGE_KEYS.end());
        expected.insert(OPTIONAL_LANGUAGE_KEYS.begin(), OPTIONAL_LANGUAGE_KEYS.end());
        // Equality works both ways: a missing key fails, and so does an extra one that is in
        // neither list.
        EXPECT_EQ(keys, expected) << code;
    }
}

TEST_F(ShippedCatalog, PlaceholdersAreExactlyThoseTheProgramSupplies) {
    for (std::string_view code : SUPPORTED_LANGUAGES) {
        for (const auto& [key, value] : LANGUAGE_CATALOGS.at(std::string(code)).items()) {
            const std::string text = value.get<std::string>();
            const auto allowed = PLACEHOLDERS.find(key);
            if (allowed == PLACEHOLDERS.end()) {
                // Keys outside the table may hold no brace at all, not even a doubled one.
                EXPECT_EQ(text.find_first_of("{}"), std::string::npos) << code << " " << key << ": " << text;
                continue;
            }
            // Sets are compared, so a placeholder used twice counts once, while a missing, extra
            // or misspelt one fails.
            EXPECT_EQ(placeholder_names(text), allowed->second) << code << " " << key << ": " << text;
            TextFields fields;
            for (const std::string& name : allowed->second) {
                // Each field gets its own name in angle brackets, such as "<done>", so the filled
                // text shows which placeholder was replaced.
                fields.emplace_back(name, "<" + name + ">");
            }
            const std::string filled = translate_text(code, key, fields);
            for (const std::string& name : allowed->second) {
                EXPECT_NE(filled.find("<" + name + ">"), std::string::npos) << code << " " << key;
            }
        }
    }
}

TEST_F(ShippedCatalog, SelectorTextsMapBackToTheirOwnKeys) {
    for (std::string_view code : SUPPORTED_LANGUAGES) {
        for (const char* key : SELECTOR_KEYS) {
            // canonical_text takes no language and returns the first key with that text. A wording
            // shared with an earlier key, even one in another language, would therefore break the
            // way back.
            EXPECT_EQ(canonical_text(translate_text(code, key)), key) << code;
        }
    }
}

// The split view's segment stands beside the other two in a sidebar 330 wide: one short word.
TEST_F(ShippedCatalog, TheSplitViewIsOneShortWordInEveryLanguage) {
    const std::map<std::string, std::string> words = {
        {"DE", "Geteilt"}, {"EN", "Split"}, {"ES", "Dividido"}, {"FR", "Partagé"}, {"IT", "Diviso"},
    };
    for (const auto& [code, word] : words) {
        EXPECT_EQ(translate_text(code, "preview_split"), word) << code;
    }
}

TEST_F(ShippedCatalog, NoDisplayTextIsAMessageKey) {
    // Keys of all languages are gathered first and the texts compared afterwards, so a text is
    // also caught when it equals a key found only in a later catalog. Such a text could not be
    // told from an untranslated key, because a failed lookup returns the key.
    std::set<std::string> keys;
    for (const auto& [code, catalog] : LANGUAGE_CATALOGS.items()) {
        for (const auto& [key, text] : catalog.items()) {
            keys.insert(key);
        }
    }
    for (const auto& [code, catalog] : LANGUAGE_CATALOGS.items()) {
        for (const auto& [key, text] : catalog.items()) {
            EXPECT_FALSE(keys.contains(text.get<std::string>())) << code << " " << key << ": " << text;
        }
    }
}

std::string lower_ascii(std::string text) {
    for (char& c : text) {
        // Only A to Z are changed. The bytes of accented letters in UTF-8 lie outside this range
        // and stay as they are, so "É" and "é" remain different.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

bool mentions(const std::string& text, const std::string& term) {
    // Matches anywhere, also inside a longer word: "entrausch" is found in "Entrauschen".
    return lower_ascii(text).find(lower_ascii(term)) != std::string::npos;
}

// One term per idea: the words of each language that name an idea the catalog already names with
// another word (the chosen word in the comment).
const std::map<std::string, std::vector<std::string>> RETIRED_TERMS = {
    {"DE", {"entrausch", "KI-Laufzeit "}},                  // Rauschentfernung, KI-Laufzeitumgebung
    {"EN", {"AI Denoise\""}},                               // AI Denoiser
    {"ES", {"elimina", "elimine", "entorno", "ruido IA"}},  // reducción, reducir, motor, con IA
    {"FR", {"environnement", "Débruitage IA"}},             // moteur, par IA
    {"IT", {"rimozione", "rimuovi", "rimosso", "riquadro", "rumore IA"}},  // riduzione, tassello, con IA
};

TEST_F(ShippedCatalog, EachLanguageNamesEachIdeaWithOneTerm) {
    for (const auto& [code, terms] : RETIRED_TERMS) {
        for (const auto& [key, value] : LANGUAGE_CATALOGS.at(code).items()) {
            // The added quotation mark lets a term that ends in one match at the end of a text.
            // "AI Denoise" as a whole text is caught, while "AI Denoiser" is not, because an r
            // follows.
            const std::string text = value.get<std::string>() + "\"";  // so a whole text can be matched
            for (const std::string& term : terms) {
                // The blank at the end of the German runtime term matters in the same way: it
                // matches the short word on its own but not the longer compound that is in use.
                EXPECT_FALSE(mentions(text, term)) << code << " " << key << ": " << text;
            }
        }
    }
}

TEST_F(ShippedCatalog, TheIntegratedModeLabelIsTheApplicationTitle) {
    for (std::string_view code : SUPPORTED_LANGUAGES) {
        EXPECT_EQ(translate_text(code, "ai_app_label"), translate_text(code, "app_title")) << code;
    }
}

TEST_F(ShippedCatalog, TheRuntimeHasOneNameInTheTitleAndTheMessage) {
    const std::map<std::string, std::string> runtime_names = {
        {"DE", "KI-Laufzeitumgebung"}, {"EN", "AI runtime"}, {"ES", "motor de IA"},
        {"FR", "moteur d'IA"},         {"IT", "motore IA"},
    };
    for (const auto& [code, name] : runtime_names) {
        // The comparison ignores ASCII case, so a title may begin with a capital where the message
        // does not.
        EXPECT_TRUE(mentions(translate_text(code, "ai_runtime_missing"), name)) << code;
        EXPECT_TRUE(mentions(translate_text(code, "ai_runtime_missing_message"), name)) << code;
    }
}

TEST_F(ShippedCatalog, TheFileDialogErrorTitleSaysFile) {
    const std::map<std::string, std::string> file_words = {
        {"DE", "Datei"}, {"EN", "file"}, {"ES", "archivo"}, {"FR", "fichier"}, {"IT", "file"},
    };
    for (const auto& [code, word] : file_words) {
        EXPECT_TRUE(mentions(translate_text(code, "file_dialog_open_failed_title"), word)) << code;
        EXPECT_TRUE(mentions(translate_text(code, "file_dialog_open_failed_message"), word)) << code;
    }
}

TEST_F(ShippedCatalog, GermanSpanishAndFrenchKeepThePercentSignToItsNumber) {
    // U+00A0 is the no-break space, which keeps number and sign on the same line.
    const std::string no_break_percent = "\u00a0%";
    for (const std::string code : {"DE", "ES", "FR"}) {
        // These four keys must contain the no-break form; the loop below then forbids an ordinary
        // blank before the sign in every text of the language. The two searches cannot be
        // confused, since the no-break space does not end in the byte of an ordinary blank.
        for (const char* key : {"percent_value", "progress_percent", "progress_zero", "view_100"}) {
            EXPECT_NE(translate_text(code, key).find(no_break_percent), std::string::npos)
                << code << " " << key;
        }
        for (const auto& [key, value] : LANGUAGE_CATALOGS.at(code).items()) {
            EXPECT_EQ(value.get<std::string>().find(" %"), std::string::npos) << code << " " << key;
        }
    }
}

}  // namespace
}  // namespace lumivane
