#pragma once
// UI timers, idle callbacks and posts from other threads, all run guarded on the UI thread.

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class QTimer;

namespace lumivane {

using UiTimerId = int;

class UiScheduler;

// The way a worker thread reaches the UI thread. A thread keeps this (shared) mailbox instead of the
// scheduler or the window, so it never holds an object that may go before it: once the scheduler
// is destroyed, the mailbox stays valid and drops every post.
class UiMailbox {
  public:
    // Safe from any thread: runs fn on the UI thread, in order with the scheduler's other posts.
    // False when the post was dropped because the scheduler is gone.
    bool post(std::function<void()> fn, std::string name = "post");

  private:
    friend class UiScheduler;
    std::mutex mutex_;
    UiScheduler* scheduler_ = nullptr;  // cleared by the scheduler's destructor, under the mutex
};

class UiScheduler : public QObject {
  public:
    explicit UiScheduler(QObject* parent = nullptr);
    ~UiScheduler() override;

    // Runs fn once, delay_ms milliseconds from now, on the UI thread. Called on the UI thread.
    UiTimerId after(int delay_ms, std::function<void()> fn, std::string name = "after");
    // Runs fn once when the event loop is next idle. Called on the UI thread.
    UiTimerId after_idle(std::function<void()> fn, std::string name = "after_idle");
    // Cancels one pending timer; an id that already ran or was cancelled is ignored.
    void cancel(UiTimerId id);
    // Cancels every pending timer and idle callback.
    void cancel_all();
    // For the end of the program: cancels everything and drops every post that arrives later.
    void shut_down();
    bool is_pending(UiTimerId id) const { return pending_.contains(id); }
    std::size_t pending_count() const { return pending_.size(); }

    // Safe from any thread: runs fn on the UI thread. Posts run in the order they were made and
    // after everything posted before them; they are dropped once shut_down has run.
    void post(std::function<void()> fn, std::string name = "post");

    // The mailbox for worker threads; the same one for the scheduler's whole life.
    std::shared_ptr<UiMailbox> mailbox() const { return mailbox_; }

  protected:
    // Runs the calls posted with post().
    bool event(QEvent* event) override;

  private:
    UiTimerId arm(int delay_ms, std::function<void()> fn, std::string name);

    UiTimerId next_id_ = 1;
    std::map<UiTimerId, QTimer*> pending_;
    bool closed_ = false;
    std::shared_ptr<UiMailbox> mailbox_;
};

}  // namespace lumivane
