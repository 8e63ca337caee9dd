#include "shell/ui/ui_scheduler.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include "shell/ui/callback_guard.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace lumivane {

bool UiMailbox::post(std::function<void()> fn, std::string name) {
    const std::lock_guard lock(mutex_);
    if (scheduler_ == nullptr) {
        return false;
    }
    scheduler_->post(std::move(fn), std::move(name));
    return true;
}

namespace {

// A call posted from any thread: an event to the scheduler, which runs it on the UI thread.
class PostedCall : public QEvent {
  public:
    PostedCall(std::function<void()> call, std::string call_name)
        : QEvent(type()), fn(std::move(call)), name(std::move(call_name)) {}

    static QEvent::Type type() {
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }

    std::function<void()> fn;
    std::string name;
};

// Qt hands the event over under its own lock, which ThreadSanitizer cannot see (Qt is not built
// with it); these two calls tell it that everything the posting thread wrote before the post
// happens before the call runs. Nothing in other builds.
void hand_over(const QEvent* call) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<QEvent*>(call));
#else
    (void)call;
#endif
}

void take_over(const QEvent* call) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<QEvent*>(call));
#else
    (void)call;
#endif
}

}  // namespace

UiScheduler::UiScheduler(QObject* parent) : QObject(parent), mailbox_(std::make_shared<UiMailbox>()) {
    mailbox_->scheduler_ = this;
}

UiScheduler::~UiScheduler() {
    {
        // A worker thread posting at this moment finishes first; later posts are dropped.
        const std::lock_guard lock(mailbox_->mutex_);
        mailbox_->scheduler_ = nullptr;
    }
    cancel_all();
}

UiTimerId UiScheduler::arm(int delay_ms, std::function<void()> fn, std::string name) {
    const UiTimerId id = next_id_++;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id, timer, fn = std::move(fn), name = std::move(name)] {
        pending_.erase(id);
        timer->deleteLater();
        run_guarded(name, fn);
    });
    pending_.emplace(id, timer);
    timer->start(delay_ms);
    return id;
}

UiTimerId UiScheduler::after(int delay_ms, std::function<void()> fn, std::string name) {
    return arm(delay_ms, std::move(fn), std::move(name));
}

UiTimerId UiScheduler::after_idle(std::function<void()> fn, std::string name) {
    return arm(0, std::move(fn), std::move(name));
}

void UiScheduler::cancel(UiTimerId id) {
    auto it = pending_.find(id);
    if (it == pending_.end()) {
        return;
    }
    it->second->stop();
    it->second->deleteLater();
    pending_.erase(it);
}

void UiScheduler::shut_down() {
    closed_ = true;
    cancel_all();
}

void UiScheduler::cancel_all() {
    for (auto& [id, timer] : pending_) {
        timer->stop();
        timer->deleteLater();
    }
    pending_.clear();
}

void UiScheduler::post(std::function<void()> fn, std::string name) {
    // Events posted to one receiver are delivered in the order they were posted; Qt drops those
    // still pending when the receiver is destroyed.
    auto* call = new PostedCall(std::move(fn), std::move(name));
    hand_over(call);
    QCoreApplication::postEvent(this, call);
}

bool UiScheduler::event(QEvent* event) {
    take_over(event);  // before the event is read at all; a no-op for events nobody handed over
    if (event->type() != PostedCall::type()) {
        return QObject::event(event);
    }
    const auto* call = static_cast<PostedCall*>(event);
    if (!closed_) {
        run_guarded(call->name, call->fn);
    }
    return true;
}

}  // namespace lumivane
