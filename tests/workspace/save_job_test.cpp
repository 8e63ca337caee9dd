// The save job without a window: a queue stands in for the UI thread and a scripted writer for the
// encoder.

#include "workspace/save_job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "workspace/post_queue.h"

namespace lumivane {
namespace {

using testing::PostQueue;

// Twelve equal bytes, 2 x 2 pixels of three channels, so two photos made from different values
// differ in every sample.
Photo flat_photo(std::uint8_t value) {
    return Photo(2, 2, std::vector<std::uint8_t>(2 * 2 * 3, value));
}

// Keeps what the writer was handed, so the test can compare it once the job's thread is done with
// it.
struct Written {
    Photo photo;
    std::filesystem::path target;
};

TEST(SaveJob, WritesOnItsThreadAndHandsOnTheOutcomeOnTheUiThread) {
    // Declared before the job, and so destroyed after it: the job posts its outcome through this
    // queue.
    PostQueue queue;
    std::vector<Written> written;
    SaveJob job(queue.post_function(), [&](const Photo& photo, const std::filesystem::path& target) {
        written.push_back({photo, target});
        return SaveJob::LeftOut{"its camera notes were left out"};
    });
    std::vector<std::exception_ptr> outcomes;
    SaveJob::LeftOut left_out;
    // Starts as true, so a false at the end can only come from the callback, which must already
    // find the job free for another save.
    bool saving_at_finish = true;
    job.start(flat_photo(7), "result.png", [&](std::exception_ptr failure, const SaveJob::LeftOut& warnings) {
        outcomes.push_back(failure);
        left_out = warnings;
        saving_at_finish = job.saving();
    });
    // Holds even if the writer has already returned: saving ends when the queue runs the outcome,
    // not when the file is written.
    EXPECT_TRUE(job.saving());

    // Waits until the outcome has been posted but does not run it, which is what the empty list
    // below shows.
    ASSERT_TRUE(queue.wait_for(1));
    EXPECT_TRUE(outcomes.empty()) << "the outcome waits for the UI thread";
    queue.run_all();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].photo, flat_photo(7));
    EXPECT_EQ(written[0].target, "result.png");
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0]);
    EXPECT_EQ(left_out, SaveJob::LeftOut{"its camera notes were left out"});
    EXPECT_FALSE(saving_at_finish);
    EXPECT_FALSE(job.saving());
}

TEST(SaveJob, AFailingWriteIsTheOutcomeAndTheNextSaveRuns) {
    PostQueue queue;
    int writes = 0;
    SaveJob job(queue.post_function(), [&](const Photo&, const std::filesystem::path&) {
        // Only the first call throws. The counter needs no lock, because the second save starts
        // after the outcome of the first has been run.
        if (++writes == 1) {
            throw std::runtime_error("disk full");
        }
        return SaveJob::LeftOut{};
    });
    std::vector<std::exception_ptr> outcomes;
    const auto record = [&](std::exception_ptr failure, const SaveJob::LeftOut&) {
        outcomes.push_back(failure);
    };
    job.start(flat_photo(1), "a.png", record);
    ASSERT_TRUE(queue.wait_for(1));
    queue.run_all();
    ASSERT_EQ(outcomes.size(), 1u);
    // The exception pointer carries the writer's exception over to this thread with its type, so
    // rethrowing it shows which one it was.
    EXPECT_THROW(std::rethrow_exception(outcomes[0]), std::runtime_error);

    job.start(flat_photo(1), "b.png", record);
    ASSERT_TRUE(queue.wait_for(1));
    queue.run_all();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_FALSE(outcomes[1]);
    EXPECT_EQ(writes, 2);
}

TEST(SaveJob, ASecondStartDuringASaveIsIgnored) {
    PostQueue queue;
    // Holds the first write open, so the second start surely falls into a running save.
    std::atomic<bool> release{false};
    std::vector<std::filesystem::path> targets;
    std::mutex targets_mutex;
    SaveJob job(queue.post_function(), [&](const Photo&, const std::filesystem::path& target) {
        while (!release.load()) {
            std::this_thread::yield();
        }
        const std::lock_guard lock(targets_mutex);
        targets.push_back(target);
        return SaveJob::LeftOut{};
    });
    int outcomes = 0;
    job.start(flat_photo(1), "first.png", [&](std::exception_ptr, const SaveJob::LeftOut&) { ++outcomes; });
    // Both callbacks raise the same counter, so a final count of 1 also shows that the ignored
    // start never reports an outcome.
    job.start(flat_photo(1), "second.png", [&](std::exception_ptr, const SaveJob::LeftOut&) { ++outcomes; });
    release = true;
    ASSERT_TRUE(queue.wait_for(1));
    queue.run_all();
    EXPECT_EQ(targets, (std::vector<std::filesystem::path>{"first.png"}));
    EXPECT_EQ(outcomes, 1);
}

TEST(SaveJob, DestroyingTheJobWaitsUntilTheFileIsWritten) {
    PostQueue queue;
    std::atomic<bool> release{false};
    std::atomic<bool> complete{false};
    // Held by pointer so the test can choose the moment of destruction. The flags are declared
    // earlier and outlive the writer that reads them.
    auto job =
        std::make_unique<SaveJob>(queue.post_function(), [&](const Photo&, const std::filesystem::path&) {
            while (!release.load()) {
                std::this_thread::yield();
            }
            complete = true;
            return SaveJob::LeftOut{};
        });
    job->start(flat_photo(1), "result.png", [](std::exception_ptr, const SaveJob::LeftOut&) {});
    // The release has to come from another thread: reset() blocks this one until the writer
    // returns, and the writer waits for the flag. Whether the flag is set before or during the
    // reset makes no difference.
    std::thread releaser([&] { release = true; });
    job.reset();
    EXPECT_TRUE(complete.load());
    releaser.join();
    // The outcome went to a UI thread that no longer runs it: the queue drops it here.
}

}  // namespace
}  // namespace lumivane
