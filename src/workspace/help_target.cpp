#include "workspace/help_target.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "base/lumivane_error.h"

namespace lumivane {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::filesystem::path path_of(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_of(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

std::string help_target_for(std::string_view language, const HelpTable& table) {
    const auto target_of = [&](std::string_view code) -> std::string_view {
        const auto row =
            std::find_if(table.begin(), table.end(), [&](const auto& entry) { return entry.first == code; });
        return row != table.end() ? row->second : std::string_view{};
    };
    auto target = target_of(language);
    if (target.empty()) {
        target = target_of("EN");
    }
    return std::string(trimmed(target));
}

bool is_web_address(std::string_view target) {
    std::string lower(target.substr(0, 8));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.starts_with("https://") || lower.starts_with("http://");
}

std::filesystem::path resolve_help_file(std::string_view target,
                                        const std::filesystem::path& base_directory) {
    auto path = path_of(target);
    if (path.is_relative()) {
        path = base_directory / path;
    }
    path = std::filesystem::weakly_canonical(std::filesystem::absolute(path));
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        throw LumivaneError(std::string(HELP_FILE_NOT_FOUND_TEXT) + "\n" + utf8_of(path));
    }
    return path;
}

}  // namespace lumivane
