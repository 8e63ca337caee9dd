#include "workspace/denoise_job.h"

#include <utility>

#include "engine/denoise_run_options.h"
#include "engine/denoise_session_cache.h"
#include "engine/tiled_denoiser.h"

namespace lumivane {
namespace {

// ONNX Runtime's sessions for the model at this location, chosen again when the session is made.
std::shared_ptr<DenoiseSessionCache> onnx_sessions_for(const ModelLocation& model) {
    return std::make_shared<DenoiseSessionCache>(nullptr,
                                                 [model] { return _resolve_denoise_model_path(model); });
}

}  // namespace

DenoiseJob::DenoiseJob(PostToUi post, StatusHandler on_status, FinishHandler on_finish, Denoiser denoise,
                       SessionCacheFactory make_sessions)
    : post_(std::move(post)),
      on_status_(std::move(on_status)),
      on_finish_(std::move(on_finish)),
      denoise_(denoise ? std::move(denoise) : Denoiser(_run_denoise)),
      make_sessions_(make_sessions ? std::move(make_sessions) : SessionCacheFactory(onnx_sessions_for)) {}

DenoiseJob::~DenoiseJob() {
    // A running job stops at its next check or through the terminate request.
    cancel_requested_.store(true);
    terminate_run();
    join();
}

void DenoiseJob::begin(const ModelLocation& model) {
    auto run_options = std::make_shared<DenoiseRunOptions>();
    if (!sessions_ || sessions_model_ != model) {
        sessions_ = make_sessions_(model);
        sessions_model_ = model;
    }
    running_ = true;
    cancel_requested_.store(false);
    run_options_ = std::move(run_options);
    progress_.restart();
}

void DenoiseJob::launch(Photo photo) {
    if (!running_) {
        return;
    }
    // The thread of an earlier job has posted its outcome already; it is joined before the next.
    join();
    try {
        thread_ = std::thread([this, photo = std::move(photo), run_options = run_options_,
                               sessions = sessions_] { run(photo, run_options, sessions); });
    } catch (...) {
        // No thread to be had: the job fails at once instead of running forever.
        finish(Photo(), std::current_exception());
    }
}

bool DenoiseJob::cancel() {
    if (!running_ || cancel_requested_.load()) {
        return false;
    }
    cancel_requested_.store(true);
    terminate_run();
    return true;
}

void DenoiseJob::post_status(std::string key, double target, TextFields fields) {
    try {
        post_(
            [this, key = std::move(key), target, fields = std::move(fields)] {
                if (!running_) {
                    return;  // the job has ended; a late status must not overwrite its outcome
                }
                progress_.raise_target(target);
                on_status_(key, fields);
            },
            "_queue_processing_status");
    } catch (...) {
        // Posting is best-effort: a lost status only delays the progress display, while a throw
        // here would end the denoising that reports it.
    }
}

void DenoiseJob::run(const Photo& photo, const std::shared_ptr<DenoiseRunOptions>& run_options,
                     const std::shared_ptr<DenoiseSessionCache>& sessions) {
    Photo result;
    std::exception_ptr failure;
    try {
        const DenoiseContext context{
            [&sessions]() -> VrelSafeSession& { return sessions->_get_denoise_session(); },
            cancel_requested_,
            run_options->get(),
            [this](std::string_view key, int target, std::int64_t done, std::int64_t total) {
                post_status(std::string(key), target,
                            {{"done", std::to_string(done)}, {"total", std::to_string(total)}});
            },
        };
        result = denoise_(photo, context);
    } catch (...) {
        // Every failure, DenoiseCancelled included, is the job's outcome; nothing may end the thread.
        failure = std::current_exception();
    }
    try {
        // Dropped when the window is gone: the outcome then has no one to go to.
        post_([this, result, failure] { finish(result, failure); }, "_finish_denoise");
    } catch (...) {
        // Posting is best-effort, and nothing may leave the thread's body (that would end the
        // program).
    }
}

void DenoiseJob::finish(const Photo& result, std::exception_ptr failure) {
    // The worker has posted this as its last step.
    join();
    running_ = false;
    if (is_cancellation(failure)) {
        cancel_requested_.store(false);
    }
    on_finish_(result, failure);
}

void DenoiseJob::terminate_run() noexcept {
    if (run_options_) {
        run_options_->terminate();
    }
}

void DenoiseJob::join() noexcept {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        thread_.join();
    }
}

}  // namespace lumivane
