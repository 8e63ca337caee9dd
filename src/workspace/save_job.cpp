#include "workspace/save_job.h"

#include <utility>

#include "imaging/image_io.h"

namespace lumivane {

SaveJob::SaveJob(PostToUi post, Writer write)
    : post_(std::move(post)),
      write_(write ? std::move(write) : Writer([](const Photo& photo, const std::filesystem::path& target) {
          return save_photo(photo, target);
      })) {}

SaveJob::~SaveJob() {
    join();
}

void SaveJob::start(Photo photo, std::filesystem::path target, FinishHandler on_finish) {
    if (saving_) {
        return;
    }
    saving_ = true;
    // The thread of an earlier save has posted its outcome already; it is joined before the next.
    join();
    try {
        thread_ = std::thread([this, photo = std::move(photo), target = std::move(target), on_finish] {
            std::exception_ptr failure;
            LeftOut left_out;
            try {
                // Atomic: a temporary file beside the target replaces it only once complete, and
                // every failure removes the temporary file.
                left_out = write_(photo, target);
            } catch (...) {
                failure = std::current_exception();
            }
            try {
                post_([this, failure, left_out = std::move(left_out),
                       on_finish] { finish(failure, left_out, on_finish); },
                      "_finish_save");
            } catch (...) {
                // Posting is best-effort; a window that is gone drops the post. Nothing may leave
                // the thread's body (that would end the program).
            }
        });
    } catch (...) {
        finish(std::current_exception(), {}, on_finish);
    }
}

void SaveJob::finish(std::exception_ptr failure, const LeftOut& left_out, const FinishHandler& on_finish) {
    // The thread has posted this as its last step.
    join();
    saving_ = false;
    on_finish(failure, left_out);
}

void SaveJob::join() noexcept {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        thread_.join();
    }
}

}  // namespace lumivane
