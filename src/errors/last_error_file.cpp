/*
 * Writes the latest technical error to a text file named after the program.
 * _vrel_last_error_target gathers folder, name and clock, _vrel_last_error_body lays out the text,
 * and _vrel_write_last_error checks the target, creates the folder and replaces the file. Because
 * the target is passed in, the three-argument form depends on no fixed folder or clock.
 */
#include "errors/last_error_file.h"

#include <array>
#include <chrono>
#include <system_error>

#include "base/atomic_file.h"
#include "base/text_file.h"
#include "base/utf8_text.h"
#include "shell/paths.h"

namespace lumivane {
namespace {

constexpr std::string_view LINE_FEED = "\n";
constexpr std::size_t TIME_TEXT_CAPACITY = 64;

std::tm current_local_time() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
#ifdef _WIN32
    // Both variants fill the caller's own struct instead of the static one std::localtime shares,
    // but they take their arguments in opposite order.
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local;
}

std::string format_time(const std::tm& local_time) {
    std::array<char, TIME_TEXT_CAPACITY> buffer{};
    // strftime returns 0 when the text does not fit the buffer, which makes the time line empty
    // instead of cut off.
    const std::size_t length =
        std::strftime(buffer.data(), buffer.size(), VREL_LAST_ERROR_TIME_FORMAT, &local_time);
    return std::string(buffer.data(), length);
}

}  // namespace

std::string _vrel_app_name() {
    try {
        const auto path = executable_file();
        if (path) {
            std::string name = path_to_utf8(path->stem());
            if (!name.empty()) {
                return name;
            }
        }
    } catch (...) {
        // Asking the system for the executable and converting its name to UTF-8 may throw (a name
        // that is no valid UTF-16 on Windows, a lack of memory); the fixed name below applies.
    }
    return std::string(VREL_APP_FALLBACK_NAME);
}

LastErrorTarget _vrel_last_error_target() {
    return LastErrorTarget{LOGS_DIRECTORY, _vrel_app_name(), current_local_time};
}

std::string last_code_points(std::string_view text, std::size_t max_characters) {
    std::size_t start = text.size();
    // A character starts at every byte that is no UTF-8 continuation byte (10xxxxxx).
    for (std::size_t counted = 0; start > 0 && counted < max_characters; ++counted) {
        --start;
        // Steps back over continuation bytes to the first byte of the character, so the cut never
        // splits one. With "a€" (bytes 61 E2 82 AC) and a limit of 1, start goes from 4 to 3, 2
        // and 1, and "€" is returned whole.
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0U) == 0x80U) {
            --start;
        }
    }
    return std::string(text.substr(start));
}

std::string _vrel_last_error_body(const std::tm& local_time, std::string_view app_name,
                                  std::string_view context, std::string_view technical_text) {
    std::string text;
    text.append(format_time(local_time)).append(LINE_FEED);
    text.append(app_name).append(LINE_FEED);
    text.append(context).append(LINE_FEED);
    text.append(LINE_FEED);
    // The end of the text is kept, not its beginning. The limit counts characters before the line
    // breaks are converted, so the file can hold more.
    text.append(last_code_points(technical_text, VREL_LAST_ERROR_MAX_CHARACTERS)).append(LINE_FEED);
    // Converted once after assembly, so breaks inside the technical text are treated like those
    // added here.
    return with_line_breaks(text, LineBreaks::CrLf);
}

std::optional<std::filesystem::path> _vrel_write_last_error(std::string_view context,
                                                            std::string_view technical_text,
                                                            const LastErrorTarget& target) {
    try {
        if (target.folder.empty() || target.app_name.empty() || !target.local_time) {
            return std::nullopt;
        }
        std::error_code error;
        // An existing folder is no error for create_directories; the error code overload reports a
        // failure without throwing.
        std::filesystem::create_directories(target.folder, error);
        if (error || !std::filesystem::is_directory(target.folder, error)) {
            return std::nullopt;
        }
        const auto path = std::filesystem::absolute(
            target.folder / path_from_utf8(target.app_name + std::string(VREL_LAST_ERROR_SUFFIX)), error);
        if (error) {
            return std::nullopt;
        }
        const std::string body =
            _vrel_last_error_body(target.local_time(), target.app_name, context, technical_text);
        replace_file_atomically(path, body);
        return path;
    } catch (...) {
        // Best-effort: a last-error file that cannot be written is not reported.
        return std::nullopt;
    }
}

std::optional<std::filesystem::path> _vrel_write_last_error(std::string_view context,
                                                            std::string_view technical_text) {
    try {
        // The target is built before the inner call enters its own try block, so this function
        // needs one as well.
        return _vrel_write_last_error(context, technical_text, _vrel_last_error_target());
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace lumivane
