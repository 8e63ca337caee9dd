#include "shell/settings_file.h"

#include <cerrno>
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

void write_file_replacing(const fs::path& path, std::string_view bytes) {
    fs::path temporary = path;
    temporary += ".tmp";
    {
        errno = 0;
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            const int cause = errno != 0 ? errno : EIO;
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw fs::filesystem_error("cannot write file", path,
                                       std::error_code(cause, std::generic_category()));
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw fs::filesystem_error("cannot replace file", path, error);
    }
}

}  // namespace lumivane
