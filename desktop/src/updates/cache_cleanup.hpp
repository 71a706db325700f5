#pragma once

// The background loop that removes shared downloads unused for longer than the retention
// setting: a first pass 10 s after the windows open, then hourly, sooner after a pass that
// found the storage busy or failed. Commands wake it when they may have left downloads unused.

#include "launcher/launcher.hpp"
#include "support/time.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace orvane_desktop::shell {
class Shell;
}

namespace orvane_desktop::cache_cleanup {

/// How long a stop waits for the loop to end. A pass sees the stop between two files, so only
/// a step that does not come back, such as a read from a disk that stopped answering, lasts
/// that long.
inline constexpr auto stop_wait = std::chrono::seconds(2);

/// The retention the loop watches, and its wake-ups. Shared application state.
class CacheCleanup {
public:
    explicit CacheCleanup(std::optional<std::uint32_t> retention) : retention_(retention) {}
    ~CacheCleanup();

    /// Wakes the loop when the retention is 0 days: the downloads just left unused go at once.
    void cache_changed();
    /// Stores a new retention and wakes the loop; an equal one changes nothing.
    void settings_changed(std::optional<std::uint32_t> retention);

    /// Waits until `delay` has passed on `clock`, a change or wake-up arrives, or `stop`.
    /// Returns the retention, marked seen, or nothing once stopped.
    std::optional<std::optional<std::uint32_t>>
    wait(orvane::Clock& clock, std::chrono::nanoseconds delay, std::stop_token stop);

    /// Runs `loop` on a thread of its own until it is stopped or this state is destroyed.
    void run(std::function<void(std::stop_token)> loop);
    /// Asks the loop, and a pass under way, to end; returns at once.
    void request_stop();
    /// Ends the loop and waits for it at most `limit`; whether it ended. A loop that has not
    /// ended by then is left to end by itself: once stopped, it touches nothing of this state.
    /// A later call waits for it again, and is false as long as it runs.
    bool stop(std::chrono::milliseconds limit = stop_wait);

private:
    std::mutex mutex_;
    std::condition_variable_any signalled_;
    std::optional<std::uint32_t> retention_;
    bool woken_ = false;
    std::jthread thread_;
    std::future<void> ended_;
};

/// What one pass of the loop gave.
using Outcome = orvane_core::storage::AutomaticCleanup;

/// The loop: waits, runs `pass` while a retention is set, tells `cleaned` when files were
/// removed and writes failures to standard error. Ends when `stop` is requested, which `pass`
/// is given so that it ends too.
void loop(CacheCleanup& state, orvane::Clock& clock,
          const std::function<Outcome(std::stop_token)>& pass, const std::function<void()>& cleaned,
          std::stop_token stop);

/// Registers the state with the retention from the settings and starts the loop over the
/// launcher, admitted as a storage scan; a pass that removed files emits
/// "download-cache-cleaned".
void start(shell::Shell& shell, std::optional<std::uint32_t> retention);

} // namespace orvane_desktop::cache_cleanup
