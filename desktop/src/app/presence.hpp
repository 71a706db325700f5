#pragma once

#include "launcher/launcher.hpp"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace orvane_desktop::presence {

/// The wake-up notifier of the social heartbeat: a game starting or ending, or an account
/// change, wakes it so that the backend hears of it without waiting for the next pass. It keeps
/// at most one wake: several before a pass lead to one pass.
class Presence {
public:
    void wake();
    /// Waits until woken or until `timeout` has passed; false once `stop` is requested.
    bool wait(std::chrono::milliseconds timeout, std::stop_token stop);

private:
    std::mutex mutex_;
    std::condition_variable_any woken_;
    bool pending_ = false;
};

/// The social heartbeat: a presence pass when woken, or `interval` after start-up and after the
/// end of each pass when nothing wakes it. A pass's errors are dropped: the next pass tries
/// again. It holds the core only weakly and ends when the core is gone or it is stopped.
class Heartbeat {
public:
    static constexpr std::chrono::milliseconds interval{10'000};

    Heartbeat(std::weak_ptr<orvane_core::Launcher> launcher, std::shared_ptr<Presence> presence,
              std::chrono::milliseconds every = interval);
    /// Stops the task and waits for a running pass to end: at once once the core's backend is
    /// shut down, which abandons the pass's requests.
    void stop();

private:
    std::jthread thread_;
};

} // namespace orvane_desktop::presence
