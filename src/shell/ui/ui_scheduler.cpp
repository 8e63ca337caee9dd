#include "shell/ui/ui_scheduler.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include "shell/ui/callback_guard.h"

namespace lumivane {

bool UiMailbox::post(std::function<void()> fn, std::string name) {
    const std::lock_guard lock(mutex_);
    if (scheduler_ == nullptr) {
        return false;
    }
    scheduler_->post(std::move(fn), std::move(name));
    return true;
}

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
    // Queued invocations on one receiver are delivered in the order they were made.
    QPointer<UiScheduler> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, fn = std::move(fn), name = std::move(name)] {
            if (self && !self->closed_) {
                run_guarded(name, fn);
            }
        },
        Qt::QueuedConnection);
}

}  // namespace lumivane
