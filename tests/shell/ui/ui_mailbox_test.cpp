// The mailbox by which worker threads reach the UI thread: posts arrive in order, and a mailbox
// whose scheduler is gone drops its posts instead of reaching a destroyed object.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <thread>
#include <vector>

#include "shell/ui/ui_scheduler.h"

namespace lumivane {
namespace {

constexpr int WAIT_MS = 10000;

TEST(UiMailbox, PostsFromAWorkerThreadRunOnTheUiThreadInOrder) {
    UiScheduler scheduler;
    const auto mailbox = scheduler.mailbox();
    const auto ui_thread = std::this_thread::get_id();
    std::vector<int> seen;
    bool all_on_ui_thread = true;
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) {
            EXPECT_TRUE(mailbox->post([&, i] {
                seen.push_back(i);
                all_on_ui_thread = all_on_ui_thread && std::this_thread::get_id() == ui_thread;
            }));
        }
    });
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 50; }, WAIT_MS));
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(seen[i], i);
    }
    EXPECT_TRUE(all_on_ui_thread);
    EXPECT_EQ(scheduler.mailbox(), mailbox) << "one mailbox for the scheduler's whole life";
}

TEST(UiMailbox, OutlivesItsSchedulerAndThenDropsEveryPost) {
    auto scheduler = std::make_unique<UiScheduler>();
    const auto mailbox = scheduler->mailbox();
    bool ran = false;
    // A post queued before the scheduler goes is dropped with it, one made afterwards is refused.
    EXPECT_TRUE(mailbox->post([&] { ran = true; }));
    scheduler.reset();
    bool refused = false;
    std::thread worker([&] { refused = !mailbox->post([&] { ran = true; }); });
    worker.join();
    // A marker posted last, so that everything posted before it has been delivered.
    bool delivered = false;
    UiScheduler open;
    open.post([&] { delivered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }, WAIT_MS));
    EXPECT_TRUE(refused);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace lumivane
