// Posts from other threads: they run on the UI thread, in order, and see what was written before.
#include "shell/ui/ui_scheduler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <memory>
#include <thread>
#include <vector>

namespace lumivane {
namespace {

constexpr int POSTS = 200;
constexpr int WAIT_MS = 10000;

TEST(UiSchedulerPost, CallsFromAWorkerRunOnTheUiThreadInOrderWithTheWorkersData) {
    UiScheduler scheduler;
    std::vector<int> seen;
    bool all_on_ui_thread = true;
    std::thread worker([&] {
        for (int i = 0; i < POSTS; ++i) {
            // Written by the worker just before the post, read by the UI thread when the call runs.
            auto payload = std::make_shared<std::vector<int>>(64, i);
            scheduler.post([&, payload] {
                all_on_ui_thread = all_on_ui_thread && QThread::currentThread() == qApp->thread();
                seen.push_back(payload->back());
            });
        }
    });
    worker.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() == POSTS; }, WAIT_MS));
    EXPECT_TRUE(all_on_ui_thread);
    for (int i = 0; i < static_cast<int>(seen.size()); ++i) {
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
    }
}

TEST(UiSchedulerPost, NothingRunsAfterShutDownNorAfterTheSchedulerIsGone) {
    int runs = 0;
    {
        UiScheduler closed;
        closed.post([&] { ++runs; });
        closed.shut_down();
        auto gone = std::make_unique<UiScheduler>();
        gone->post([&] { ++runs; });
        gone.reset();
        QCoreApplication::processEvents();
        // A marker posted last, so that everything posted before it has been delivered.
        bool delivered = false;
        UiScheduler open;
        open.post([&] { delivered = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return delivered; }, WAIT_MS));
    }
    EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace lumivane
