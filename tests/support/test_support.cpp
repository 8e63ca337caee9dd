/*
 * Gives the tests their scratch folders, whole-file reading and writing, a forced std::bad_alloc
 * and the folders that macros name. Setup and file errors reach the test as exceptions, while the
 * clean-up in the destructor discards its errors. The two questions about the user's system go
 * through native_windows(), so their answers depend on the platform the tests run on.
 */
#include "support/test_support.h"

#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/native_windows.h"

namespace lumivane::testing {

namespace fs = std::filesystem;

TemporaryDirectory::TemporaryDirectory() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // create_directory returns false when the name already exists, so the loop draws another
        // number; other errors throw at once.
        auto candidate = fs::temp_directory_path() / ("lumivane-test-" + std::to_string(random()));
        if (fs::create_directory(candidate)) {
            // The canonical path has symbolic links resolved, so tests can compare it with paths
            // that a program reports after resolving them.
            path_ = fs::canonical(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TemporaryDirectory::~TemporaryDirectory() {
    // The error_code overloads keep failures from throwing, since an exception leaving a
    // destructor would end the test program.
    std::error_code ignored;
    // Folders made read-only by a test must become writable again to be removed.
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
}

void write_file(const fs::path& path, const std::string& bytes) {
    // A bare file name has an empty parent, for which there is no folder to create.
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void fail_an_impossible_allocation() {
    // Being volatile, the size is unknown at compile time, so the allocation really has to be
    // tried.
    volatile std::size_t impossible_size = std::numeric_limits<std::size_t>::max() / 4;
    const std::unique_ptr<char[]> block(new (std::nothrow) char[impossible_size]);
    if (block) {
        throw std::logic_error("an impossible allocation succeeded");
    }
    throw std::bad_alloc();
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool system_names_ui_language() {
    return native_windows().user_default_ui_language().has_value();
}

fs::path expected_pictures_folder(const fs::path& home) {
    // A known folder that is named but does not exist counts as missing, and the result is then
    // home / "Pictures".
    if (const auto known = native_windows().pictures_known_folder(); known && fs::is_directory(*known)) {
        return *known;
    }
    return home / "Pictures";
}

fs::path bin_directory() {
    return LUMIVANE_BIN_DIR;
}
fs::path test_data_directory() {
    return LUMIVANE_TEST_DATA_DIR;
}
fs::path test_models_directory() {
    return LUMIVANE_TEST_MODELS_DIR;
}
fs::path source_directory() {
    return LUMIVANE_SOURCE_DIR;
}

}  // namespace lumivane::testing
