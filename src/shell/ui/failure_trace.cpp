/*
 * Turns an exception into a short text trace and offers two ways to deliver it: a log file that
 * holds only the latest trace, and the standard error stream.
 */
#include "shell/ui/failure_trace.h"

#include <cstdio>
#include <fstream>

#include "errors/exception_text.h"
#include "shell/paths.h"

namespace lumivane {

std::string format_failure_trace(const std::exception_ptr& failure,
                                 const std::vector<std::string>& contexts) {
    std::string trace = "Traceback (most recent call last):\n";
    // Contexts keep the order given; {"start-up"} yields the line "  in start-up" between the
    // heading and the exception's description.
    for (const auto& context : contexts) {
        trace += "  in " + context + "\n";
    }
    trace += describe_exception(failure) + "\n";
    return trace;
}

std::optional<std::filesystem::path> _write_startup_log(const std::string& trace) {
    try {
        const auto base = RUNTIME_BASE_DIRECTORY.empty() ? _runtime_base_directory() : RUNTIME_BASE_DIRECTORY;
        const auto path = base / STARTUP_LOG_FILE;
        std::string content;
#ifdef _WIN32
        // The stream below is binary and translates no line ends, so the carriage returns are
        // added here: "a\nb" becomes "a\r\nb".
        for (char c : trace) {
            if (c == '\n') {
                content += '\r';
            }
            content += c;
        }
#else
        content = trace;
#endif
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
        // Closing flushes the buffer, so a full disk may show only now; the stream is therefore
        // tested after it.
        out.close();
        if (!out) {
            return std::nullopt;
        }
        return path;
    } catch (...) {
        return std::nullopt;
    }
}

void write_to_standard_error(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace lumivane
