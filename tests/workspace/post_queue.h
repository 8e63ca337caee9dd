#pragma once
// A queue standing in for the UI thread in the tests of the jobs: the worker posts, the test runs
// the posts in order.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "workspace/post_to_ui.h"

namespace lumivane::testing {

// Long enough for a thread on a busy machine; the wait ends as soon as the posts are there.
constexpr auto POST_TIMEOUT = std::chrono::seconds(60);

class PostQueue {
  public:
    PostToUi post_function() {
        return [this](std::function<void()> task, std::string) {
            const std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
            arrived_.notify_all();
        };
    }
    // Waits until `count` posts are waiting; false when they never come.
    bool wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, POST_TIMEOUT, [&] { return tasks_.size() >= count; });
    }
    void run_all() {
        std::deque<std::function<void()>> tasks;
        {
            const std::lock_guard lock(mutex_);
            tasks.swap(tasks_);
        }
        for (auto& task : tasks) {
            task();
        }
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace lumivane::testing
