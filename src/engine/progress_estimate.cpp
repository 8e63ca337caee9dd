/*
 * Computes the progress display's numbers without keeping state: the caller holds value and target
 * and passes them in. Requests raise the target, and each tick moves the value part of the way
 * there.
 */
#include "engine/progress_estimate.h"

#include <algorithm>
#include <cmath>

namespace lumivane {

double raised_progress_target(double current_target, double requested) {
    return std::max(current_target, std::clamp(requested, 0.0, PROGRESS_TARGET_MAX));
}

double shown_progress_value(double current_value, double requested, bool job_running) {
    const double value = std::clamp(requested, 0.0, PROGRESS_VALUE_MAX);
    // Only outside a job can the value fall, for instance back to 0.
    return job_running ? std::max(value, current_value) : value;
}

std::optional<double> advanced_progress_value(double value, double target) {
    const double gap = target - value;
    if (!(gap > PROGRESS_SETTLED_GAP)) {
        return std::nullopt;
    }
    // A gap of 50 gives 1.75, cut to 0.42; 4 gives 0.14; 1 gives 0.035, raised to 0.08.
    const double step =
        std::min(PROGRESS_MAX_STEP, std::max(PROGRESS_MIN_STEP, gap * PROGRESS_STEP_FRACTION));
    return std::min(target, value + step);
}

std::int64_t progress_percent(double value) {
    // Explicit, so the result does not depend on the floating-point rounding mode.
    const double lower = std::floor(value);
    const double fraction = value - lower;
    auto whole = static_cast<std::int64_t>(lower);
    if (fraction > 0.5 || (fraction == 0.5 && whole % 2 != 0)) {
        ++whole;
    }
    return whole;
}

}  // namespace lumivane
