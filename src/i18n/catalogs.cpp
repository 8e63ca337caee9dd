/*
 * Turns the catalog file into one JSON object per supported language and keeps the result in a
 * process-wide object that the translation functions read. At start-up the order is load, check,
 * fill: filling first would hide the gaps from the check. A later reload only replaces the object,
 * so a key absent from the file is then absent from the catalog too, and translate_text falls back
 * to the key itself.
 */
#include "i18n/catalogs.h"

#include <cstdio>

#include "base/text_trim.h"
#include "base/utf8_text.h"
#include "shell/paths.h"
#include "shell/settings_file.h"

namespace lumivane {

using nlohmann::ordered_json;

ordered_json LANGUAGE_CATALOGS = ordered_json::object();

namespace {

constexpr std::string_view LANGUAGES_MEMBER = "languages";
constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr std::string_view INCOMPLETE_HEADING = "Language files are incomplete:";

ordered_json empty_catalogs() {
    ordered_json catalogs = ordered_json::object();
    for (std::string_view code : SUPPORTED_LANGUAGES) {
        // Insertion order is kept by ordered_json, so this loop fixes the language order that
        // canonical_text walks when several languages share a text.
        catalogs[std::string(code)] = ordered_json::object();
    }
    return catalogs;
}

// Strings stay as they are; any other value becomes its JSON text (a whole number its digits).
std::string value_as_text(const ordered_json& value) {
    // Calling dump() on a string would add quotes and escapes, hence the separate case; 5 becomes
    // "5" and true becomes "true".
    return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

ordered_json load_language_catalogs_from(const std::filesystem::path& file) {
    ordered_json catalogs = empty_catalogs();
    try {
        const auto bytes = read_regular_file(file);
        // The JSON reader would skip a byte-order mark; the file format does not allow one.
        if (!bytes || !is_valid_utf8(*bytes) || bytes->starts_with(UTF8_BYTE_ORDER_MARK)) {
            return catalogs;
        }
        const ordered_json document = ordered_json::parse(*bytes);
        if (!document.is_object()) {
            return catalogs;
        }
        const auto languages = document.find(std::string(LANGUAGES_MEMBER));
        if (languages == document.end()) {
            return catalogs;
        }
        if (!languages->is_object()) {
            return empty_catalogs();
        }
        for (std::string_view code : SUPPORTED_LANGUAGES) {
            const auto language = languages->find(std::string(code));
            // A language that is absent or not an object keeps its empty catalog, while the others
            // still load.
            if (language == languages->end() || !language->is_object()) {
                continue;
            }
            ordered_json& catalog = catalogs[std::string(code)];
            for (const auto& [key, value] : language->items()) {
                catalog[key] = value_as_text(value);
            }
        }
    } catch (const std::exception&) {
        // Some languages may already be copied when an exception arrives, so fresh empty catalogs
        // are returned instead of a partial set.
        return empty_catalogs();
    }
    return catalogs;
}

ordered_json _load_language_catalogs() {
    try {
        return load_language_catalogs_from(_languages_path());
    } catch (const std::exception&) {
        return empty_catalogs();
    }
}

std::string language_completeness_report(const ordered_json& catalogs) {
    std::string lines;
    for (std::string_view code : SUPPORTED_LANGUAGES) {
        const auto catalog = catalogs.find(std::string(code));
        std::string missing;
        for (std::string_view key : REQUIRED_LANGUAGE_KEYS) {
            bool present = false;
            if (catalog != catalogs.end() && catalog->is_object()) {
                const auto entry = catalog->find(std::string(key));
                // A blank text counts as missing here, although fill_missing_language_keys tests
                // only for presence: a "help" entry of two blanks is reported but stays blank.
                present = entry != catalog->end() && !trim_whitespace(value_as_text(*entry)).empty();
            }
            if (!present) {
                missing += (missing.empty() ? "" : ", ") + std::string(key);
            }
        }
        if (!missing.empty()) {
            // Each line brings its own leading line feed, so the heading can be joined directly,
            // as in "Language files are incomplete:" followed by "DE: help, progress".
            lines += "\n" + std::string(code) + ": " + missing;
        }
    }
    return lines.empty() ? std::string() : std::string(INCOMPLETE_HEADING) + lines;
}

void _validate_language_catalogs() {
    const std::string report = language_completeness_report(LANGUAGE_CATALOGS);
    if (!report.empty()) {
        throw IncompleteLanguageCatalogs(report);
    }
}

void fill_missing_language_keys(ordered_json& catalogs) {
    for (std::string_view code : SUPPORTED_LANGUAGES) {
        ordered_json& catalog = catalogs[std::string(code)];
        // For an absent code, operator[] has just inserted null; this turns it, or any other
        // non-object, into an object that can take keys.
        if (!catalog.is_object()) {
            catalog = ordered_json::object();
        }
        for (std::string_view key : REQUIRED_LANGUAGE_KEYS) {
            if (!catalog.contains(std::string(key))) {
                catalog[std::string(key)] = std::string(key);
            }
        }
    }
}

void load_language_catalogs_at_startup() {
    LANGUAGE_CATALOGS = _load_language_catalogs();
    try {
        _validate_language_catalogs();
    } catch (const IncompleteLanguageCatalogs& incomplete) {
        // Without a standard error stream the write simply goes nowhere.
        const std::string warning = std::string(LANGUAGE_WARNING_PREFIX) + incomplete.what() + "\n";
        std::fputs(warning.c_str(), stderr);
        std::fflush(stderr);
    }
    fill_missing_language_keys(LANGUAGE_CATALOGS);
}

void reload_language_catalogs() {
    // The assignment discards the old tree, so no reference or iterator into a catalog may be held
    // across this call.
    LANGUAGE_CATALOGS = _load_language_catalogs();
}

}  // namespace lumivane
