#pragma once
// The estimated progress of a denoise job: a value that creeps toward a target which the finished
// tiles raise. Plain arithmetic, so the UI thread's ticks and the tests share one definition.

#include <cstdint>
#include <optional>

namespace lumivane {

// Delay from the denoise button to the start of the worker thread.
inline constexpr int DENOISE_LAUNCH_DELAY_MS = 120;
// The first tick after a start, then the period of the tick.
inline constexpr int PROGRESS_FIRST_TICK_MS = 40;
inline constexpr int PROGRESS_TICK_MS = 80;

// The target while the first tile runs.
inline constexpr double PROGRESS_START_TARGET = 4.0;
// The target never reaches 100: only a finished job shows that.
inline constexpr double PROGRESS_TARGET_MAX = 99.0;
inline constexpr double PROGRESS_VALUE_MAX = 100.0;
inline constexpr double PROGRESS_COMPLETE = 100.0;
// Gaps up to this size leave the value where it is.
inline constexpr double PROGRESS_SETTLED_GAP = 0.01;
// The step of one tick is this fraction of the gap, kept within the smallest and largest step.
inline constexpr double PROGRESS_STEP_FRACTION = 0.035;
inline constexpr double PROGRESS_MIN_STEP = 0.08;
inline constexpr double PROGRESS_MAX_STEP = 0.42;

// The target after a request: the request clamped to 0..99, never below the current target.
double raised_progress_target(double current_target, double requested);

// The value to show for a request: clamped to 0..100 and, while a job runs, never below the value
// already shown.
double shown_progress_value(double current_value, double requested, bool job_running);

// The value after one tick: a step of min(0.42, max(0.08, gap * 0.035)) toward the target, never
// past it; nothing when the gap is 0.01 or less.
std::optional<double> advanced_progress_value(double value, double target);

// The whole percent shown for a value, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
std::int64_t progress_percent(double value);

}  // namespace lumivane
