#include "i18n/translation.h"

#include <fmt/args.h>
#include <fmt/format.h>

#include "base/text_trim.h"
#include "i18n/catalogs.h"

namespace lumivane {

using nlohmann::ordered_json;

namespace {

constexpr std::string_view UNTITLED_APPLICATION = "PROGRAMM";

// The stored text of the key in the language's catalog, or nothing when it is absent.
const ordered_json* find_entry(std::string_view language, std::string_view key) {
    const auto catalog = LANGUAGE_CATALOGS.find(std::string(language));
    if (catalog == LANGUAGE_CATALOGS.end() || !catalog->is_object()) {
        return nullptr;
    }
    const auto entry = catalog->find(std::string(key));
    return entry == catalog->end() ? nullptr : &*entry;
}

// Every placeholder must be a name: the program supplies no positional values, and the formatter
// would otherwise hand "{}" or "{0}" the first named value.
void require_named_placeholders(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{') {
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '{') {
            ++i;
            continue;
        }
        const std::size_t name_end = text.find_first_of(":!{}", i + 1);
        const std::string_view name = text.substr(i + 1, name_end - (i + 1));
        if (name.empty() || (name.front() >= '0' && name.front() <= '9')) {
            throw TextFillError("cannot fill the display text \"" + std::string(text) +
                                "\": a placeholder without a name");
        }
        int depth = 1;  // skip the field with any nested fields of its format options
        std::size_t k = i + 1;
        for (; k < text.size() && depth > 0; ++k) {
            depth += text[k] == '{' ? 1 : text[k] == '}' ? -1 : 0;
        }
        i = k - 1;
    }
}

std::string entry_text(const ordered_json& entry) {
    return entry.is_string() ? entry.get<std::string>() : entry.dump();
}

}  // namespace

std::string fill_placeholders(std::string_view text, const TextFields& fields) {
    require_named_placeholders(text);
    fmt::dynamic_format_arg_store<fmt::format_context> arguments;
    for (const auto& [name, value] : fields) {
// GCC 12 sees a null pointer on the growth path of the vector that fmt inlines here, a path a
// growing vector never takes (its new storage is never empty).
#ifdef __GNUC__
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#endif
        arguments.push_back(fmt::arg(name.c_str(), value));
#ifdef __GNUC__
#pragma GCC diagnostic pop
#endif
    }
    try {
        return fmt::vformat(fmt::string_view(text.data(), text.size()), arguments);
    } catch (const fmt::format_error& error) {
        throw TextFillError("cannot fill the display text \"" + std::string(text) + "\": " + error.what());
    }
}

std::string translate_text(std::string_view language, std::string_view key, const TextFields& fields) {
    if (key.empty()) {
        return std::string();
    }
    const ordered_json* entry = find_entry(language, key);
    std::string text = entry != nullptr ? entry_text(*entry) : std::string(key);
    return fields.empty() ? text : fill_placeholders(text, fields);
}

std::string language_setting(std::string_view language, std::string_view key, std::string_view fallback) {
    const ordered_json* entry = find_entry(language, key);
    return trim_whitespace(entry != nullptr ? entry_text(*entry) : std::string(fallback));
}

std::string compose_app_title(std::string_view language) {
    const std::string name = language_setting(language, VREL_APP_NAME_KEY);
    const std::string title = language_setting(language, VREL_APP_TITLE_KEY);
    const std::string joined = trim_whitespace(name + " " + title);
    return joined.empty() ? std::string(UNTITLED_APPLICATION) : joined;
}

std::string canonical_text(std::string_view text) {
    for (const auto& [language, catalog] : LANGUAGE_CATALOGS.items()) {
        if (!catalog.is_object()) {
            continue;
        }
        for (const auto& [key, value] : catalog.items()) {
            if (value.is_string() && value.get_ref<const std::string&>() == text) {
                return key;
            }
        }
    }
    return std::string(text);
}

}  // namespace lumivane
