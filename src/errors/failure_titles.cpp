/*
 * Tests a dialog title against the failure keys first and then against their display texts in each
 * catalog. Both comparisons are exact, so case and surrounding spaces count.
 */
#include "errors/failure_titles.h"

#include <algorithm>
#include <string>

namespace lumivane {
namespace {

bool is_failure_key(std::string_view text) {
    return std::find(VREL_ALWAYS_FRIENDLY_TITLES.begin(), VREL_ALWAYS_FRIENDLY_TITLES.end(), text) !=
           VREL_ALWAYS_FRIENDLY_TITLES.end();
}

bool is_failure_display_text(std::string_view title, const nlohmann::ordered_json& catalogs) {
    if (!catalogs.is_object()) {
        return false;
    }
    for (const auto& [language, catalog] : catalogs.items()) {
        if (!catalog.is_object()) {
            continue;
        }
        for (std::string_view key : VREL_ALWAYS_FRIENDLY_TITLES) {
            const auto entry = catalog.find(std::string(key));
            // The type check has to come before get_ref, which throws for a value that is no
            // string; that would end the whole search with false instead of moving on to the next
            // key.
            if (entry != catalog.end() && entry->is_string() &&
                entry->get_ref<const std::string&>() == title) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool _vrel_title_is_failure(std::string_view title, const nlohmann::ordered_json& catalogs) {
    if (title.empty()) {
        return false;
    }
    try {
        // The keys need no catalog, so an untranslated key is recognised even when `catalogs` is
        // empty.
        return is_failure_key(title) || is_failure_display_text(title, catalogs);
    } catch (...) {
        // Best-effort: a title that cannot be judged is no failure title.
        return false;
    }
}

}  // namespace lumivane
