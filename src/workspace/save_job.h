#pragma once
// Saving a result: the photo is encoded and written on a worker thread of its own while the window
// keeps drawing. A save runs to its end once begun, even when the window closes.
//
// Threads: every member function is called on the UI thread. The worker touches only its own copy
// of the photo and the target, and reaches the UI thread only through the post function, which must
// drop its posts once the job is gone. The destructor waits for a save to its end, so its file is
// complete.

#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "imaging/photo.h"
#include "workspace/post_to_ui.h"

namespace lumivane {

class SaveJob {
  public:
    // What of the photo's metadata the written file left out, one sentence each (save_photo's
    // warnings).
    using LeftOut = std::vector<std::string>;
    // Writes a photo to a file and says what it left out; runs on the worker thread. save_photo
    // unless a test gives another.
    using Writer = std::function<LeftOut(const Photo& photo, const std::filesystem::path& target)>;
    // The outcome of one save: no failure and what the file left out, or what stopped it (and
    // nothing left out). Called on the UI thread once the job no longer saves.
    using FinishHandler = std::function<void(std::exception_ptr failure, const LeftOut& left_out)>;

    explicit SaveJob(PostToUi post, Writer write = {});
    ~SaveJob();
    SaveJob(const SaveJob&) = delete;
    SaveJob& operator=(const SaveJob&) = delete;

    // Starts writing the photo to the target; on_finish receives the outcome. A thread that cannot
    // be started finishes the save at once with that failure. Nothing while a save runs.
    void start(Photo photo, std::filesystem::path target, FinishHandler on_finish);
    // From start until the outcome has been handed on.
    bool saving() const { return saving_; }

  private:
    // Back on the UI thread: waits for the thread, ends the save and hands the outcome on.
    void finish(std::exception_ptr failure, const LeftOut& left_out, const FinishHandler& on_finish);
    void join() noexcept;

    PostToUi post_;
    Writer write_;
    bool saving_ = false;
    std::thread thread_;
};

}  // namespace lumivane
