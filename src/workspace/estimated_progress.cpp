/*
 * Keeps a shown value and its target together and leaves the arithmetic to the progress_estimate
 * functions: restart opens a job, advance moves it tick by tick, settle closes it.
 */
#include "workspace/estimated_progress.h"

#include "engine/progress_estimate.h"

namespace lumivane {

void EstimatedProgress::restart() {
    value_ = 0.0;
    target_ = PROGRESS_START_TARGET;
}

void EstimatedProgress::settle(bool completed) {
    value_ = completed ? PROGRESS_COMPLETE : 0.0;
    // Value and target meet, so no distance is left to creep.
    target_ = value_;
}

void EstimatedProgress::raise_target(double requested) {
    target_ = raised_progress_target(target_, requested);
}

void EstimatedProgress::show(double requested, bool job_running) {
    value_ = shown_progress_value(value_, requested, job_running);
}

bool EstimatedProgress::advance() {
    const auto next = advanced_progress_value(value_, target_);
    if (!next) {
        return false;
    }
    show(*next, true);
    return true;
}

}  // namespace lumivane
