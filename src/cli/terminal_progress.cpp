/*
 * Formats the tool's progress text from tile counts and elapsed seconds, estimating the remaining
 * time from the average pace so far.
 */
#include "cli/terminal_progress.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace lumivane {

std::string clock_text(double seconds) {
    // Rounding comes before the split into units, so 59.6 seconds reads 1:00 and not 0:60.
    // Negative times count as zero.
    const auto whole = static_cast<long long>(std::llround(std::max(0.0, seconds)));
    const long long hours = whole / 3600;
    const long long minutes = (whole / 60) % 60;
    const long long rest = whole % 60;
    if (hours > 0) {
        return fmt::format("{}:{:02}:{:02}", hours, minutes, rest);
    }
    return fmt::format("{}:{:02}", minutes, rest);
}

std::string progress_line(std::string_view name, std::int64_t done, std::int64_t total,
                          double elapsed_seconds) {
    const double fraction = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0;
    std::string line =
        fmt::format("{}: tile {} of {}, {} %, elapsed {}", name, done, total,
                    static_cast<int>(std::floor(fraction * 100.0)), clock_text(elapsed_seconds));
    // With 3 of 12 tiles after 12 seconds this is 12 / 0.25 - 12 = 36 seconds. Requiring a
    // finished tile keeps the fraction above zero.
    if (done > 0 && done < total) {
        line += ", remaining " + clock_text(elapsed_seconds / fraction - elapsed_seconds);
    }
    return line;
}

}  // namespace lumivane
