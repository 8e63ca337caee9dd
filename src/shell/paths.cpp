/*
 * Works out where the program's per-user data, its resources beside the executable and the last
 * used photo folder are. The two compute functions fill the globals, the application data paths
 * first. runtime_base and settings_directory use a global when it is set and otherwise compute the
 * folder, so the functions built on them also work earlier. Loading and saving the photo folder
 * swallow standard exceptions, with loading falling back to the Pictures folder, the home folder
 * and finally the current directory; home_directory and _flag_image_path throw when they have no
 * answer.
 */
#include "shell/paths.h"

#include <optional>
#include <string>
#include <system_error>

#include "base/atomic_file.h"
#include "base/lumivane_error.h"
#include "base/text_trim.h"
#include "base/utf8_text.h"
#include "platform/best_effort.h"
#include "platform/native_windows.h"
#include "platform/process_environment.h"
#include "shell/settings_file.h"

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace lumivane {

namespace fs = std::filesystem;

fs::path APPDATA_DIRECTORY;
fs::path MAKER_DATA_DIRECTORY;
fs::path VREL_AI_DIR;
fs::path VREL_AI_PATH;
fs::path LOGS_DIRECTORY;
fs::path VREL_REG_PATH;
fs::path RUNTIME_BASE_DIRECTORY;

namespace {

constexpr std::string_view PICTURES_FOLDER = "Pictures";

// A missing or unreadable path gives false instead of an exception.
bool is_directory_quietly(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error) && !error;
}

// The global when start-up has computed it, otherwise computed on the spot.
fs::path runtime_base() {
    return RUNTIME_BASE_DIRECTORY.empty() ? _runtime_base_directory() : RUNTIME_BASE_DIRECTORY;
}

fs::path settings_directory() {
    return VREL_REG_PATH.empty() ? _appdata_directory() / SETTINGS_FOLDER : VREL_REG_PATH;
}

fs::path current_directory_or_dot() {
    std::error_code error;
    fs::path current = fs::current_path(error);
    return error ? fs::path(".") : current;
}

}  // namespace

fs::path home_directory() {
#ifdef _WIN32
    if (auto profile = environment_variable("USERPROFILE")) {
        return path_from_utf8(*profile);
    }
    auto drive = environment_variable("HOMEDRIVE");
    auto home_path = environment_variable("HOMEPATH");
    // HOMEPATH names no drive, so both parts are needed: "C:" and "\Users\me" give "C:\Users\me".
    if (drive && home_path) {
        return path_from_utf8(*drive + *home_path);
    }
#else
    if (auto home = environment_variable("HOME")) {
        return fs::path(*home);
    }
    // getpwuid returns null for a user without an entry. Its result lies in storage that later
    // calls may overwrite, so the folder is copied into a path at once.
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return fs::path(entry->pw_dir);
    }
#endif
    throw LumivaneError("Could not determine home directory.");
}

fs::path expand_user(const fs::path& path) {
    const std::string text = path_to_utf8(path);
    if (text.empty() || text.front() != '~') {
        return path;
    }
    if (text.size() == 1) {
        return home_directory();
    }
    const char next = text[1];
    // A backslash separates only on Windows; elsewhere it is an ordinary character in a file name.
    // "~name" is therefore returned unchanged, as is "~\x" off Windows.
    const bool separator = next == '/' || (next == '\\' && fs::path::preferred_separator == L'\\');
    if (!separator) {
        return path;
    }
    // The separator stays in the appended text: "~/pics" with the home "/home/me" gives
    // "/home/me/pics". Joining with the path operator would treat "/pics" as absolute and drop the
    // home folder.
    return path_from_utf8(path_to_utf8(home_directory()) + text.substr(1));
}

fs::path _appdata_directory() {
    if (auto appdata = environment_variable("APPDATA")) {
        return path_from_utf8(*appdata);
    }
    return home_directory() / "AppData" / "Roaming";
}

// Each path builds on one assigned above it; in another order it would start from an empty path
// and become relative.
void compute_appdata_paths() {
    APPDATA_DIRECTORY = _appdata_directory();
    MAKER_DATA_DIRECTORY = APPDATA_DIRECTORY / MAKER_DATA_FOLDER;
    VREL_AI_DIR = MAKER_DATA_DIRECTORY / AI_LIBRARY_FOLDER;
    VREL_AI_PATH = VREL_AI_DIR / VREL_AI_FILE;
    LOGS_DIRECTORY = MAKER_DATA_DIRECTORY / LOGS_FOLDER;
}

void compute_settings_and_runtime_paths() {
    // A folder that is already set is kept, so the settings folder lands beside the data paths
    // computed from it.
    if (APPDATA_DIRECTORY.empty()) {
        compute_appdata_paths();
    }
    VREL_REG_PATH = APPDATA_DIRECTORY / SETTINGS_FOLDER;
    RUNTIME_BASE_DIRECTORY = _runtime_base_directory();
}

std::optional<fs::path> executable_file() {
    if (auto path = best_effort([] { return native_windows().executable_path(); })) {
        return path;
    }
    // Off Windows the process's own link names the executable.
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    // Systems without /proc end here as well.
    if (error || path.empty()) {
        return std::nullopt;
    }
    return path;
}

fs::path _runtime_base_directory() {
    if (const auto executable = executable_file()) {
        std::error_code error;
        // Resolves symbolic links, so a program started through a link finds its resources beside
        // the real file, not beside the link.
        fs::path resolved = fs::canonical(*executable, error);
        if (!error) {
            return resolved.parent_path();
        }
    }
    // No way to find the executable: the resources are looked for in the current directory.
    return current_directory_or_dot();
}

fs::path _languages_path() {
    return runtime_base() / VREL_LANGUAGES_FILE;
}

fs::path _flag_image_path(std::string_view language_code) {
    for (const auto& [code, file] : VREL_FLAG_FILES) {
        if (code == language_code) {
            return runtime_base() / file;
        }
    }
    // Codes are compared exactly, so "de" ends here too.
    throw LumivaneError("no flag image for language " + std::string(language_code));
}

fs::path _icon_path() {
    const fs::path first = runtime_base() / VREL_ICON_FILE;
    // This build neither unpacks its resources nor keeps its code in a folder of its own, so after
    // the executable's folder only the current directory remains.
    const fs::path candidates[] = {first, current_directory_or_dot() / VREL_ICON_FILE};
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        if (fs::is_regular_file(candidate, error) && !error) {
            return candidate;
        }
    }
    // With no icon found, the path beside the executable is still returned; a caller cannot take
    // the result as proof that the file exists.
    return first;
}

fs::path _folderpx1_path() {
    return settings_directory() / VREL_FOLDER_FILE;
}

fs::path _language_preference_path() {
    return settings_directory() / LANGUAGE_PREFERENCE_FILE;
}

fs::path shipped_model_path() {
    return runtime_base() / path_from_utf8(SHIPPED_MODEL_FILE);
}

fs::path startup_log_path() {
    // Does not read RUNTIME_BASE_DIRECTORY, so a value set there does not move the log.
    return _runtime_base_directory() / STARTUP_LOG_FILE;
}

fs::path _load_last_image_directory() {
    try {
        if (auto bytes = read_settings_file(_folderpx1_path()); bytes && is_valid_utf8(*bytes)) {
            const std::string text = trim_whitespace(*bytes);
            // An empty path denotes the current directory.
            fs::path folder = text.empty() ? current_directory_or_dot() : expand_user(path_from_utf8(text));
            // A remembered folder that has since been removed is passed over in favour of the
            // Pictures folder.
            if (is_directory_quietly(folder)) {
                return folder;
            }
        }
    } catch (const std::exception&) {
        // Falls through to the Pictures folder.
    }
    return _windows_pictures_directory();
}

void _save_last_image_directory(const fs::path& photo_path) {
    try {
        fs::path folder = expand_user(photo_path).parent_path();
        // A bare file name such as "a.png" has an empty parent, which would fail the directory
        // test below and leave nothing saved.
        if (folder.empty()) {
            folder = ".";
        }
        if (!is_directory_quietly(folder)) {
            return;
        }
        const fs::path file = _folderpx1_path();
        // The settings folder may not exist yet; an existing one is no error.
        fs::create_directories(file.parent_path());
        replace_file_atomically(file, path_to_utf8(folder));
    } catch (const std::exception&) {
        // Remembering the folder is a convenience; the user is not told when it fails.
    }
}

fs::path _windows_pictures_directory() {
    // Only Windows answers; elsewhere the home-based folder follows directly.
    if (auto known = best_effort([] { return native_windows().pictures_known_folder(); });
        known && is_directory_quietly(*known)) {
        return *known;
    }
    try {
        const fs::path home = home_directory();
        const fs::path pictures = home / PICTURES_FOLDER;
        // The home folder itself is returned without a check that it exists.
        return is_directory_quietly(pictures) ? pictures : home;
    } catch (const std::exception&) {
        return current_directory_or_dot();
    }
}

}  // namespace lumivane
