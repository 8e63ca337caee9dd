#include "engine/progress_estimate.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/tiled_denoiser.h"

namespace lumivane {
namespace {

TEST(ProgressPercent, RoundsHalvesToTheEvenNeighbour) {
    struct Case {
        double value;
        std::int64_t percent;
    };
    const Case cases[] = {{0.0, 0}, {0.49, 0}, {0.5, 0},   {1.5, 2},    {2.5, 2},
                          {3.5, 4}, {3.51, 4}, {96.4, 96}, {99.5, 100}, {100.0, 100}};
    for (const auto& c : cases) {
        EXPECT_EQ(progress_percent(c.value), c.percent) << c.value;
    }
}

TEST(ProgressTick, StepsTowardTheTarget) {
    struct Case {
        double value;
        double target;
        std::optional<double> next;
    };
    const Case cases[] = {
        {0.0, 4.0, 0.14},              // a fresh start: 4 * 0.035
        {0.0, 1.0, 0.08},              // the smallest step
        {4.0, 96.0, 4.42},             // the largest step
        {84.0, 96.0, 84.42},           // a gap of 12 still takes the largest step
        {90.0, 96.0, 90.21},           // then the step shrinks with the gap
        {95.95, 96.0, 96.0},           // never past the target
        {95.995, 96.0, std::nullopt},  // a gap below 0.01 is settled
        {50.0, 28.0, std::nullopt},    // a value above the target stays
    };
    for (const auto& c : cases) {
        const auto next = advanced_progress_value(c.value, c.target);
        ASSERT_EQ(next.has_value(), c.next.has_value()) << c.value << " -> " << c.target;
        if (next) {
            EXPECT_NEAR(*next, *c.next, 1e-9) << c.value << " -> " << c.target;
        }
    }
}

// Replays a job the way the UI thread sees it: tile targets arrive between ticks.
struct JobReplay {
    double value = 0.0;
    double target = PROGRESS_START_TARGET;

    void tick() {
        if (auto next = advanced_progress_value(value, target)) {
            value = shown_progress_value(value, *next, true);
        }
    }
    void tile_done(std::int64_t done, std::int64_t total) {
        target = raised_progress_target(target, denoise_progress_target(done, total));
    }
};

TEST(ProgressTargets, OneTileWaitsAtFourThenJumpsToNinetySix) {
    JobReplay job;
    for (int i = 0; i < 200; ++i) {
        job.tick();
        EXPECT_LE(job.value, PROGRESS_START_TARGET);
    }
    EXPECT_NEAR(job.value, PROGRESS_START_TARGET, PROGRESS_SETTLED_GAP);
    job.tile_done(1, 1);
    EXPECT_EQ(job.target, 96.0);
    // Full steps of 0.42 until the gap is down to 12.
    const double before = job.value;
    job.tick();
    EXPECT_NEAR(job.value - before, PROGRESS_MAX_STEP, 1e-9);
    while (job.target - job.value > 12.0) {
        const double previous = job.value;
        job.tick();
        EXPECT_NEAR(job.value - previous, PROGRESS_MAX_STEP, 1e-9);
    }
    const double slowing = job.value;
    job.tick();
    EXPECT_LT(job.value - slowing, PROGRESS_MAX_STEP);
}

TEST(ProgressTargets, FourTilesRaiseTheTargetInQuarters) {
    JobReplay job;
    std::vector<double> targets;
    for (std::int64_t done = 1; done <= 4; ++done) {
        job.tile_done(done, 4);
        targets.push_back(job.target);
        for (int i = 0; i < 30; ++i) {
            const double previous = job.value;
            job.tick();
            EXPECT_GE(job.value, previous);
            EXPECT_LE(job.value, job.target);
        }
    }
    EXPECT_EQ(targets, (std::vector<double>{28, 51, 73, 96}));
}

TEST(ProgressTargets, AreClampedAndNeverLowered) {
    EXPECT_EQ(raised_progress_target(0.0, 4.0), 4.0);
    EXPECT_EQ(raised_progress_target(51.0, 28.0), 51.0);
    EXPECT_EQ(raised_progress_target(51.0, 120.0), PROGRESS_TARGET_MAX);
    EXPECT_EQ(raised_progress_target(0.0, -3.0), 0.0);
}

TEST(ProgressValue, NeverGoesDownDuringAJob) {
    EXPECT_EQ(shown_progress_value(40.0, 10.0, true), 40.0);
    EXPECT_EQ(shown_progress_value(40.0, 10.0, false), 10.0);  // a finished job may fall back to 0
    EXPECT_EQ(shown_progress_value(40.0, 140.0, true), PROGRESS_VALUE_MAX);
    EXPECT_EQ(shown_progress_value(0.0, -1.0, false), 0.0);
}

}  // namespace
}  // namespace lumivane
