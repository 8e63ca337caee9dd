// The denoise job without a window: a queue stands in for the UI thread and a scripted denoiser
// for the model.

#include "workspace/denoise_job.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/denoise_session_cache.h"
#include "engine/progress_estimate.h"
#include "engine/runtime_for_tests.h"
#include "workspace/post_queue.h"

namespace lumivane {
namespace {

using testing::RuntimeLoaded;

using testing::PostQueue;

// Builds 4 x 3 pixels of three bytes each, 36 equal bytes in all. Two calls with the same value
// give separate buffers that still compare equal, so a result can be checked by its content alone.
Photo flat_photo(std::uint8_t value) {
    return Photo(4, 3, std::vector<std::uint8_t>(4 * 3 * 3, value));
}

// Blocks the worker until the job is cancelled, then ends as a cancelled job does.
Photo wait_for_cancel(const Photo&, const DenoiseContext& context) {
    // There is no timeout here: the loop ends only once the flag is set, so a test using this
    // denoiser has to cancel the job or destroy it.
    while (!context.cancel_requested.load()) {
        std::this_thread::yield();
    }
    throw DenoiseCancelled();
}

// The fixture records what the job's callbacks receive, and those callbacks run only when a test
// runs the queue. The queue is declared before the job and is therefore destroyed after it, so a
// worker still finishing during the job's destruction has a live queue to post to.
class DenoiseJobTest : public ::testing::Test {
  protected:
    // The status and finish callbacks read the fixture's job pointer, so the returned job must be
    // stored in it before the queue runs.
    std::unique_ptr<DenoiseJob> make_job(DenoiseJob::Denoiser denoise) {
        return std::make_unique<DenoiseJob>(
            queue.post_function(),
            [this](const std::string& key, const TextFields& fields) {
                // The fields are read by position, done first and total second: a status with 1
                // and 2 is recorded as "denoise_running 1/2".
                statuses.push_back(key + " " + fields.at(0).second + "/" + fields.at(1).second);
                // Sampled inside the callback, this shows that the job moves its progress target
                // as each status is delivered, not when the worker queues it.
                targets.push_back(job->progress().target());
                running_during_status.push_back(job->running());
            },
            [this](const Photo& result, std::exception_ptr failure) {
                results.push_back(result);
                failures.push_back(failure);
                running_at_finish = job->running();
            },
            std::move(denoise),
            [this](const ModelLocation& location) {
                // One entry is added per cache the job asks for, so the length of this list counts
                // caches built, not jobs run.
                session_cache_models.push_back(location);
                return std::make_shared<DenoiseSessionCache>(nullptr,
                                                             [location] { return location.expected_file; });
            });
    }

    // Run to its end: the job denoises with the model of this location.
    void run_job(const ModelLocation& location) {
        job->begin(location);
        job->launch(flat_photo(10));
        // One post is enough only for a denoiser that sends no status, because its outcome is then
        // the only post.
        ASSERT_TRUE(queue.wait_for(1));
        queue.run_all();
    }

    const ModelLocation model{"models", "models/SCUNet-GAN.onnx"};
    RuntimeLoaded runtime;
    PostQueue queue;
    std::unique_ptr<DenoiseJob> job;
    std::vector<std::string> statuses;
    std::vector<double> targets;
    std::vector<bool> running_during_status;
    std::vector<Photo> results;
    std::vector<std::exception_ptr> failures;
    // Starts as true so that a finish callback that never ran fails the check for false.
    bool running_at_finish = true;
    std::vector<ModelLocation> session_cache_models;
};

TEST_F(DenoiseJobTest, RunsOnItsOwnCopyAndHandsOnStatusesAndResultInOrder) {
    const Photo photo = flat_photo(10);
    job = make_job([&](const Photo& copy, const DenoiseContext& context) {
        EXPECT_TRUE(copy.shares_pixels_with(photo));  // photos never change, so sharing is copying
        context.queue_processing_status(DENOISE_RUNNING_KEY, 28, 1, 2);
        context.queue_processing_status(DENOISE_RUNNING_KEY, 51, 2, 2);
        return flat_photo(20);
    });
    job->begin(model);
    EXPECT_TRUE(job->running());
    // After begin and before launch the job already counts as running, with the progress at zero
    // but its target set.
    EXPECT_EQ(job->progress().value(), 0.0);
    EXPECT_EQ(job->progress().target(), PROGRESS_START_TARGET);
    job->launch(photo);

    // Two statuses and the outcome make three posts.
    ASSERT_TRUE(queue.wait_for(3));
    EXPECT_TRUE(statuses.empty()) << "nothing reaches the UI thread but through its posts";
    queue.run_all();
    EXPECT_EQ(statuses, (std::vector<std::string>{"denoise_running 1/2", "denoise_running 2/2"}));
    EXPECT_EQ(targets, (std::vector<double>{28.0, 51.0}));
    EXPECT_EQ(running_during_status, (std::vector<bool>{true, true}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], flat_photo(20));
    // A null exception pointer means success.
    EXPECT_FALSE(failures[0]);
    EXPECT_FALSE(running_at_finish);
    EXPECT_FALSE(job->running());
}

TEST_F(DenoiseJobTest, ACancelledJobEndsAsCancelledAndTheNextStartsClean) {
    job = make_job(wait_for_cancel);
    // cancel answers true only when it makes a new request: false without a job, true for a begun
    // one, false again when repeated.
    EXPECT_FALSE(job->cancel()) << "no job runs";
    job->begin(model);
    job->launch(flat_photo(10));
    EXPECT_TRUE(job->cancel());
    EXPECT_TRUE(job->cancel_requested());
    EXPECT_FALSE(job->cancel()) << "a second request changes nothing";

    ASSERT_TRUE(queue.wait_for(1));
    queue.run_all();
    ASSERT_EQ(failures.size(), 1u);
    // The exception thrown on the worker thread reaches the finish callback as a pointer and keeps
    // its type, which is how a cancel is told from a failure.
    EXPECT_THROW(std::rethrow_exception(failures[0]), DenoiseCancelled);
    EXPECT_FALSE(job->running());
    EXPECT_FALSE(job->cancel_requested());

    // A cancel before the worker starts still ends the job through the worker.
    job->begin(model);
    // launch must keep a request made after begin. If it cleared the flag, wait_for_cancel would
    // spin on and the wait below would run into its timeout.
    EXPECT_TRUE(job->cancel());
    job->launch(flat_photo(10));
    ASSERT_TRUE(queue.wait_for(1));
    queue.run_all();
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_THROW(std::rethrow_exception(failures[1]), DenoiseCancelled);
    EXPECT_EQ(session_cache_models.size(), 1u) << "later jobs reuse the first job's sessions";
}

TEST_F(DenoiseJobTest, AFailureIsTheOutcomeAndLateStatusesAreDropped) {
    job = make_job([](const Photo&, const DenoiseContext& context) -> Photo {
        context.queue_processing_status(DENOISE_RUNNING_KEY, 40, 1, 3);
        throw std::runtime_error("model broke");
    });
    job->begin(model);
    job->launch(flat_photo(10));
    ASSERT_TRUE(queue.wait_for(2));
    queue.run_all();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(failures[0]), std::runtime_error);
    // A failed job still calls the finish callback with both arguments, the photo being empty.
    EXPECT_TRUE(results[0].empty());

    // The job has ended, so this status is dropped when its turn comes: the target stays at 40
    // instead of moving to 90.
    job->post_status("denoise_running", 90, {{"done", "3"}, {"total", "3"}});
    queue.run_all();
    EXPECT_EQ(statuses.size(), 1u);
    EXPECT_EQ(job->progress().target(), 40.0);
}

TEST_F(DenoiseJobTest, ALaunchAfterTheJobEndedStartsNothing) {
    job = make_job([](const Photo& photo, const DenoiseContext&) { return photo; });
    // Without a begin there is no running job, so launch leads to neither an outcome nor a session
    // cache.
    job->launch(flat_photo(10));
    queue.run_all();
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(session_cache_models.empty());
}

TEST_F(DenoiseJobTest, AJobForAnotherModelLocationGetsSessionsOfItsOwn) {
    job = make_job([](const Photo& photo, const DenoiseContext&) { return photo; });
    const ModelLocation other{"other", "other/chosen.onnx"};
    for (const ModelLocation& location : {model, model, other, other, model}) {
        run_job(location);
    }
    // Five runs build three caches: each repeat reuses the one before it, but going back to the
    // first model builds again, as only the latest location's cache is kept.
    EXPECT_EQ(session_cache_models, (std::vector<ModelLocation>{model, other, model}));
    EXPECT_EQ(results.size(), 5u);
}

TEST_F(DenoiseJobTest, DestroyingARunningJobStopsItAndWaitsForItsThread) {
    // Atomic because the worker writes it and the test thread reads it.
    std::atomic<bool> worker_ended{false};
    job = make_job([&](const Photo& photo, const DenoiseContext& context) -> Photo {
        try {
            return wait_for_cancel(photo, context);
        } catch (...) {
            worker_ended = true;
            throw;
        }
    });
    job->begin(model);
    job->launch(flat_photo(10));
    // Destruction has to request the cancel, or the denoiser would never return, and then join the
    // thread, or the flag could still be false below.
    job.reset();
    EXPECT_TRUE(worker_ended.load());
    // Its outcome is posted to a UI thread that no longer runs it: the queue drops it here.
}

}  // namespace
}  // namespace lumivane
