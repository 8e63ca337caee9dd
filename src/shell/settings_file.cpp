#include "shell/settings_file.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace lumivane {

namespace fs = std::filesystem;

std::optional<std::string> read_regular_file(const fs::path& path) {
    try {
        std::error_code error;
        if (!fs::is_regular_file(path, error) || error) {
            return std::nullopt;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        std::ostringstream content;
        content << in.rdbuf();
        if (in.bad()) {
            return std::nullopt;
        }
        return std::move(content).str();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace lumivane
