#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orvane::testing {

/// Holds a thread inside some work until the test lets it go.
class Gate {
public:
    /// Called by the held thread.
    void pass() {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return opened_; });
    }
    /// Waits until a thread is held; the limit only keeps a broken build from hanging.
    void wait_entered() {
        std::unique_lock lock(mutex_);
        ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(60), [&] { return entered_; }));
    }
    void open() {
        std::lock_guard lock(mutex_);
        opened_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool opened_ = false;
};

} // namespace orvane::testing
