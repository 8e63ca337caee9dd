/*
 * Turns an interface language into a help target, tells web addresses from files, and makes a file
 * target an absolute path that is known to exist.
 */
#include "workspace/help_target.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "base/lumivane_error.h"
#include "base/text_trim.h"
#include "base/utf8_text.h"

namespace lumivane {

std::string help_target_for(std::string_view language, const HelpTable& table) {
    const auto target_of = [&](std::string_view code) -> std::string_view {
        const auto row =
            std::find_if(table.begin(), table.end(), [&](const auto& entry) { return entry.first == code; });
        // A missing row and an empty target both give an empty view, so either one falls back to
        // EN.
        return row != table.end() ? row->second : std::string_view{};
    };
    auto target = target_of(language);
    if (target.empty()) {
        target = target_of("EN");
    }
    return trim_ascii_whitespace(target);
}

bool is_web_address(std::string_view target) {
    std::string lower(target.substr(0, 8));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.starts_with("https://") || lower.starts_with("http://");
}

std::filesystem::path resolve_help_file(std::string_view target,
                                        const std::filesystem::path& base_directory) {
    auto path = path_from_utf8(target);
    if (path.is_relative()) {
        path = base_directory / path;
    }
    // weakly_canonical accepts a path whose last parts do not exist, so a missing file still
    // reaches the check below.
    path = std::filesystem::weakly_canonical(std::filesystem::absolute(path));
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        throw LumivaneError(std::string(HELP_FILE_NOT_FOUND_TEXT) + "\n" + path_to_utf8(path));
    }
    return path;
}

}  // namespace lumivane
