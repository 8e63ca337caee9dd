#pragma once
// The denoise job: one photo at a time on a worker thread of its own, with its cancel flag, its run
// options, the session cache it keeps for the next job and its estimated progress.
//
// Threads: every member function is called on the UI thread, except post_status (worker thread).
// The worker touches only its own copy of the photo, the run options and session cache it was given,
// the cancel flag and the post function; it reaches the UI thread only through posts, which run in
// the order they were made. The post function must drop its posts once the job is gone (the UI
// mailbox does so once its scheduler is destroyed, and the scheduler goes before the panel that owns
// the job). The destructor asks a running job to stop and waits for its thread.

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/model_choice.h"
#include "engine/tiled_denoiser.h"
#include "i18n/text_fields.h"
#include "imaging/photo.h"
#include "workspace/estimated_progress.h"
#include "workspace/post_to_ui.h"

namespace lumivane {

class DenoiseRunOptions;
class DenoiseSessionCache;

class DenoiseJob {
  public:
    // A status line of the running job: its message key and fields. Called on the UI thread, after
    // the job has raised its progress target.
    using StatusHandler = std::function<void(const std::string& key, const TextFields& fields)>;
    // The outcome: the denoised photo, or the failure (DenoiseCancelled when the job was cancelled).
    // Called on the UI thread once the job no longer runs.
    using FinishHandler = std::function<void(const Photo& result, std::exception_ptr failure)>;
    // Denoises a photo; runs on the worker thread. The tiled denoiser unless a test gives another.
    using Denoiser = std::function<Photo(const Photo& photo, const DenoiseContext& context)>;
    // Makes the session cache for a model location: the first job makes one, and later jobs reuse it
    // while they denoise with the model of the same location.
    using SessionCacheFactory =
        std::function<std::shared_ptr<DenoiseSessionCache>(const ModelLocation& model)>;

    DenoiseJob(PostToUi post, StatusHandler on_status, FinishHandler on_finish, Denoiser denoise = {},
               SessionCacheFactory make_sessions = {});
    ~DenoiseJob();
    DenoiseJob(const DenoiseJob&) = delete;
    DenoiseJob& operator=(const DenoiseJob&) = delete;

    // Marks a job running that denoises with the model of this location, with fresh run options (a
    // terminate request stays set on the old ones), a cleared cancel flag and its progress restarted.
    // Throws, and no job runs, when the run options cannot be made.
    void begin(const ModelLocation& model);
    // Starts the worker on its own copy of the photo; nothing once the job has ended. A thread that
    // cannot be started finishes the job at once with that failure.
    void launch(Photo photo);
    // From begin until the outcome has been handed on.
    bool running() const { return running_; }
    bool cancel_requested() const { return cancel_requested_.load(); }
    // Asks the running job to stop at its next check and its current model run to end. False when
    // no job runs or a stop has been asked for already.
    bool cancel();

    EstimatedProgress& progress() { return progress_; }
    const EstimatedProgress& progress() const { return progress_; }

    // Runs on the worker thread: posts a status line and a progress target. Dropped on arrival once
    // the job has ended, so a late status never overwrites its outcome.
    void post_status(std::string key, double target, TextFields fields);

  private:
    // The body of the worker thread: denoises the copy and posts the outcome.
    void run(const Photo& photo, const std::shared_ptr<DenoiseRunOptions>& run_options,
             const std::shared_ptr<DenoiseSessionCache>& sessions);
    // Back on the UI thread: waits for the thread, ends the job and hands the outcome on.
    void finish(const Photo& result, std::exception_ptr failure);
    // Asks the current model run to end; the cancel flag alone stops the job at the next tile.
    void terminate_run() noexcept;
    void join() noexcept;

    PostToUi post_;
    StatusHandler on_status_;
    FinishHandler on_finish_;
    Denoiser denoise_;
    SessionCacheFactory make_sessions_;

    bool running_ = false;
    std::atomic<bool> cancel_requested_{false};
    std::shared_ptr<DenoiseRunOptions> run_options_;
    std::shared_ptr<DenoiseSessionCache> sessions_;  // made by the first job at its model location
    ModelLocation sessions_model_;                   // that location
    EstimatedProgress progress_;
    std::thread thread_;
};

}  // namespace lumivane
