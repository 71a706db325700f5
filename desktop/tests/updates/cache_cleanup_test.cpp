#include "updates/cache_cleanup.hpp"

#include <gmock/gmock.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace orvane_desktop::cache_cleanup {
namespace {

using namespace std::chrono_literals;
using orvane_core::storage::Cleanup;
using orvane_core::storage::Skipped;

/// Runs the loop on a manual clock with passes that answer from a script, and records when
/// each pass ran and what the loop reported.
struct Loop {
    orvane::ManualClock clock;
    CacheCleanup state;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Outcome> script;
    std::vector<std::chrono::seconds> passes; // time of each pass since the start
    int cleaned = 0;
    orvane::SteadyTime start = clock.now();
    std::jthread thread;

    explicit Loop(std::optional<std::uint32_t> retention) : state(retention) {
        thread = std::jthread([this](std::stop_token stop) {
            loop(
                state, clock, [this](std::stop_token) { return pass(); },
                [this] { note_cleaned(); }, stop);
        });
    }
    ~Loop() { thread.request_stop(); }

    Outcome pass() {
        const std::lock_guard lock(mutex);
        passes.push_back(std::chrono::duration_cast<std::chrono::seconds>(clock.now() - start));
        changed.notify_all();
        if (script.empty()) return Cleanup{};
        auto next = script.front();
        script.pop_front();
        return next;
    }
    void note_cleaned() {
        const std::lock_guard lock(mutex);
        ++cleaned;
    }
    /// Waits until the loop sleeps again after `count` passes.
    void settle(std::size_t count) {
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, 30s, [&] { return passes.size() >= count; }));
        }
        clock.wait_for_sleepers(1);
    }
    void advance(std::chrono::seconds by) { clock.advance(by); }
    std::vector<std::chrono::seconds> seen() {
        const std::lock_guard lock(mutex);
        return passes;
    }
};

TEST(CacheCleanupLoop, WaitsLongerAfterASuccessThanAfterABusyOrFailedPass) {
    Loop loop(7);
    loop.script = {Cleanup{}, Skipped{}, orvane::Error("disk gone"), Cleanup{1, 1}};
    loop.clock.wait_for_sleepers(1);
    loop.advance(10s);
    loop.settle(1);
    loop.advance(3600s);
    loop.settle(2);
    loop.advance(60s); // after the busy pass
    loop.settle(3);
    loop.advance(299s);
    loop.clock.wait_for_sleepers(1);
    EXPECT_EQ(loop.seen().size(), 3u);
    loop.advance(1s); // 300 s after the failure
    loop.settle(4);
    EXPECT_THAT(loop.seen(), testing::ElementsAre(10s, 3610s, 3670s, 3970s));
    EXPECT_EQ(loop.cleaned, 1);
}

TEST(CacheCleanupLoop, WakesAtOnceForAZeroDayRetentionAndForChangedSettingsOnly) {
    Loop loop(7);
    loop.clock.wait_for_sleepers(1);
    loop.state.cache_changed(); // a 7-day retention is not woken
    loop.state.settings_changed(7);
    loop.clock.wait_for_sleepers(1);
    EXPECT_TRUE(loop.seen().empty());

    loop.state.settings_changed(0);
    loop.settle(1);
    loop.state.cache_changed();
    loop.settle(2);
    EXPECT_THAT(loop.seen(), testing::ElementsAre(0s, 0s));

    loop.state.settings_changed(std::nullopt); // switched off: no pass, an hour's wait
    loop.clock.wait_for_sleepers(1);
    loop.advance(3600s);
    loop.clock.wait_for_sleepers(1);
    EXPECT_EQ(loop.seen().size(), 2u);
}

} // namespace
} // namespace orvane_desktop::cache_cleanup
