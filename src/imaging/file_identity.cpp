#include "imaging/file_identity.h"

#include <algorithm>
#include <cwctype>

namespace lumivane {

namespace fs = std::filesystem;

namespace {

// Absolute against the current folder, "." and ".." and repeated separators resolved, no trailing
// separator; on Windows also lower case with backslashes, as the file system compares names there.
fs::path comparable_form(const fs::path& path) {
    fs::path normal = fs::absolute(path).lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path()) {
        normal = normal.parent_path();
    }
#ifdef _WIN32
    std::wstring text = normal.make_preferred().native();
    std::ranges::transform(text, text.begin(),
                           [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return fs::path(text);
#else
    return normal;
#endif
}

}  // namespace

bool refers_to_same_file(const fs::path& a, const fs::path& b) {
    if (a.empty() || b.empty()) {
        return false;
    }
    try {
        // A file that cannot even be looked at counts as absent, leaving the comparison of names.
        std::error_code error;
        const bool a_exists = fs::exists(a, error) && !error;
        const bool b_exists = fs::exists(b, error) && !error;
        if (a_exists && b_exists) {
            const bool same = fs::equivalent(a, b, error);
            return !error && same;
        }
        return comparable_form(a).native() == comparable_form(b).native();
    } catch (const std::exception&) {
        return false;  // the test answers "not the same" whenever it cannot decide
    }
}

}  // namespace lumivane
