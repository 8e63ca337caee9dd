/*
 * Reads whole files into memory and reports every failure, including a thrown standard exception,
 * as an empty optional, so callers need no error handling of their own.
 */
#include "shell/settings_file.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace lumivane {

namespace fs = std::filesystem;

std::optional<std::string> read_regular_file(const fs::path& path, std::optional<std::size_t> max_bytes) {
    try {
        std::error_code error;
        if (!fs::is_regular_file(path, error) || error) {
            return std::nullopt;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        if (max_bytes) {
            // One byte past the limit tells a file of exactly the limit from a larger one.
            std::string content(*max_bytes + 1, '\0');
            in.read(content.data(), static_cast<std::streamsize>(content.size()));
            // A file shorter than the buffer sets the end and fail flags, which is normal, so only
            // bad() and the count decide. With a limit of 4, reading 5 bytes means too large.
            if (in.bad() || static_cast<std::size_t>(in.gcount()) > *max_bytes) {
                return std::nullopt;
            }
            content.resize(static_cast<std::size_t>(in.gcount()));
            return content;
        }
        std::ostringstream content;
        content << in.rdbuf();
        // Tests the input stream because an empty file sets the fail flag on content, yet is a
        // valid empty result.
        if (in.bad()) {
            return std::nullopt;
        }
        return std::move(content).str();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> read_settings_file(const fs::path& path) {
    return read_regular_file(path, SETTINGS_FILE_MAX_BYTES);
}

}  // namespace lumivane
