#include "support/task_pool.hpp"

#include <gmock/gmock.h>

#include <latch>

namespace orvane {
namespace {

using namespace std::chrono_literals;

TEST(TaskPool, IsIdleOnlyOnceTheWorkRunningAndQueuedHasEnded) {
    TaskPool pool;
    EXPECT_TRUE(pool.wait_idle(0ms)) << "nothing submitted";
    std::latch release(1);
    std::latch started(2);
    for (int i = 0; i < 2; ++i) {
        pool.submit([&] {
            started.count_down();
            release.wait();
        });
    }
    started.wait();
    EXPECT_FALSE(pool.wait_idle(50ms)) << "both still run";
    release.count_down();
    EXPECT_TRUE(pool.wait_idle(60s));
    EXPECT_EQ(pool.threads(), 2u) << "idle threads stay for the next work";
}

} // namespace
} // namespace orvane
