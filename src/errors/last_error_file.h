#pragma once
// The last-error file: the technical text behind the latest friendly message, kept for support.
// Each write replaces the whole file, so it holds only the latest error and never grows.

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// The program name used when the executable's name cannot be determined.
inline constexpr std::string_view VREL_APP_FALLBACK_NAME = "VREL_APP";
// Appended to the program name to form the file name.
inline constexpr std::string_view VREL_LAST_ERROR_SUFFIX = "_last_error.txt";
// How many characters (Unicode code points) of the technical text the file keeps, from its end.
inline constexpr std::size_t VREL_LAST_ERROR_MAX_CHARACTERS = 6000;
// Format of the file's first line, in local time.
inline constexpr const char* VREL_LAST_ERROR_TIME_FORMAT = "%Y-%m-%d %H:%M:%S";

// The running executable's file name without its extension; "VREL_APP" when it cannot be determined.
std::string _vrel_app_name();

// Where and with what the file is written. The program uses `_vrel_last_error_target()`; tests
// inject their own folder, name and clock.
struct LastErrorTarget {
    std::filesystem::path folder;         // created, parents included, before each write
    std::string app_name;                 // the file is <app_name>_last_error.txt
    std::function<std::tm()> local_time;  // the moment of the write, in local time
};

// The program's own target: LOGS_DIRECTORY, `_vrel_app_name()` and the local clock.
LastErrorTarget _vrel_last_error_target();

// The last `max_characters` code points of UTF-8 text (all of it when shorter); never splits a
// multi-byte sequence.
std::string last_code_points(std::string_view text, std::size_t max_characters);

// The file's bytes: time, program name, context, an empty line, the tail of the technical text and
// a closing line feed, every line feed written as CR LF.
std::string _vrel_last_error_body(const std::tm& local_time, std::string_view app_name,
                                  std::string_view context, std::string_view technical_text);

// Writes the file (UTF-8 without byte-order mark, replacing any earlier one) and returns its full
// path, or nothing when it could not be written; a failed write is not reported.
// Runs on the UI thread, before the error dialog is shown.
std::optional<std::filesystem::path> _vrel_write_last_error(std::string_view context,
                                                            std::string_view technical_text,
                                                            const LastErrorTarget& target);
std::optional<std::filesystem::path> _vrel_write_last_error(std::string_view context,
                                                            std::string_view technical_text);

}  // namespace lumivane
