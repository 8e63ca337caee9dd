#pragma once
// The failure titles: dialogs with one of these titles always show a friendly message.

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

namespace lumivane {

// Message keys of the failure titles; each counts as itself or as its display text in any catalog.
inline constexpr std::array<std::string_view, 5> VREL_ALWAYS_FRIENDLY_TITLES = {
    "program_error_title",
    "processing_failed_title",
    "colorization_failed_title",
    "object_remove_failed_title",
    "hintergrundentfernung_fehlgeschlagen",
};

// True when the title is a failure title: one of the keys, or exactly the display text of one of the
// keys in any of the loaded catalogs (all languages, not only the current one). `catalogs` maps each
// language code to its catalog (key -> display text). An empty title, or any failure, gives false.
bool _vrel_title_is_failure(std::string_view title, const nlohmann::ordered_json& catalogs);

}  // namespace lumivane
