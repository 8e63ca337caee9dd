/*
 * Looks up the target's permissions and throws if the user is denied writing; a path that is
 * missing, cannot be queried or is no regular file gives nothing instead.
 */
#include "imaging/replaceable_file.h"

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include "base/utf8_text.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace lumivane {

namespace fs = std::filesystem;

namespace {

std::string system_error_text(int error_number) {
    return std::system_category().message(error_number);
}

}  // namespace

std::optional<fs::perms> permissions_of_replaceable_file(const fs::path& target) {
    std::error_code error;
    // status follows symbolic links, so a link is judged by the file it leads to.
    const fs::file_status status = fs::status(target, error);
    if (error || !fs::is_regular_file(status)) {
        return std::nullopt;
    }
#ifdef _WIN32
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) {
        throw std::runtime_error("cannot write " + quoted_path(target) + ": " + system_error_text(EACCES));
    }
#else
    // Only EACCES counts as a refusal; after other failures of access the permissions are still
    // returned.
    if (::access(target.c_str(), W_OK) != 0 && errno == EACCES) {
        throw std::runtime_error("cannot write " + quoted_path(target) + ": " + system_error_text(EACCES));
    }
#endif
    return status.permissions();
}

}  // namespace lumivane
