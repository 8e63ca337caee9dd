/*
 * Turns a caught exception and the names of its contexts into a text trace, and offers two outlets
 * for such text: the startup log and standard error. The outlets take a finished string, so a
 * caller formats once and can pass the result to both.
 */
#include "app/failure_trace.h"

#include <cstdio>

#include "base/exception_text.h"
#include "base/text_file.h"
#include "shell/paths.h"

namespace lumivane {

std::string format_failure_trace(const std::exception_ptr& failure,
                                 const std::vector<std::string>& contexts) {
    std::string trace = "Traceback (most recent call last):\n";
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
        write_text_file(path, trace, LineBreaks::System);
        return path;
    } catch (...) {
        // Swallows every exception, since a failed log write must not replace the failure being
        // reported.
        return std::nullopt;
    }
}

void write_to_standard_error(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace lumivane
