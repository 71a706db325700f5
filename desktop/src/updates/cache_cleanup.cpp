/*
 * Runs a timed loop on its own thread and lets other threads wake or end it. start() builds the
 * state and the pass, run() launches the thread, and loop() alternates between wait() and a pass,
 * whose outcome sets the next delay. retention_ and woken_ are shared under mutex_; woken_ stays
 * set until wait() takes it, so a change made during a pass is acted on right after it. A stop
 * travels through the thread's stop token, and ended_ tells when the loop has returned.
 */
#include "updates/cache_cleanup.hpp"

#include "shell/shell.hpp"
#include "updates/update_activity.hpp"

#include <cstdio>

namespace orvane_desktop::cache_cleanup {

using namespace std::chrono_literals;

namespace {

constexpr auto first_delay = 10s;
constexpr auto idle_delay = 3600s;
constexpr auto busy_delay = 60s;
constexpr auto failed_delay = 300s;

void report_failure(const std::string& text) {
    std::fprintf(stderr, "Automatic cache cleanup failed: %s\n", text.c_str());
}

} // namespace

CacheCleanup::~CacheCleanup() {
    stop();
}

void CacheCleanup::request_stop() {
    thread_.request_stop();
}

bool CacheCleanup::stop(std::chrono::milliseconds limit) {
    if (!ended_.valid()) return true; // it never ran
    request_stop();
    // A loop left running by an earlier stop is still running until it says it has ended.
    if (ended_.wait_for(limit) != std::future_status::ready) {
        // Without the detach, the jthread destructor would join and block for as long as the pass
        // hangs.
        if (thread_.joinable()) thread_.detach();
        return false;
    }
    if (thread_.joinable()) thread_.join();
    return true;
}

void CacheCleanup::cache_changed() {
    const std::lock_guard lock(mutex_);
    // An unset retention also differs from 0, so it returns here too, as does 30: downloads just
    // left unused have not expired yet.
    if (retention_ != 0u) return;
    woken_ = true;
    signalled_.notify_all();
}

void CacheCleanup::settings_changed(std::optional<std::uint32_t> retention) {
    const std::lock_guard lock(mutex_);
    if (retention_ == retention) return;
    retention_ = retention;
    woken_ = true;
    signalled_.notify_all();
}

std::optional<std::optional<std::uint32_t>>
CacheCleanup::wait(orvane::Clock& clock, std::chrono::nanoseconds delay, std::stop_token stop) {
    // The clock's own sleep ends the wait at the deadline; a wake-up or a stop ends it sooner.
    std::stop_source sleeping;
    std::jthread timer([&] {
        if (clock.sleep_until(clock.now() + delay, sleeping.get_token())) {
            const std::lock_guard lock(mutex_);
            // A wait that already ended must not wake the next one.
            if (sleeping.stop_requested()) return;
            woken_ = true;
            signalled_.notify_all();
        }
    });
    // Declared after `timer` so that it is destroyed first: the mutex is released before the timer
    // thread is joined, and that thread may need the mutex to finish.
    std::unique_lock lock(mutex_);
    // This gives the predicate's value, so a wake-up already pending when the stop arrives still
    // returns a retention; loop() then ends at its check after the pass or at its next wait.
    const bool woken = signalled_.wait(lock, stop, [&] { return woken_; });
    sleeping.request_stop();
    if (!woken) return std::nullopt;
    woken_ = false;
    return retention_;
}

void CacheCleanup::run(std::function<void(std::stop_token)> loop) {
    std::promise<void> ended;
    ended_ = ended.get_future();
    thread_ = std::jthread(
        [loop = std::move(loop), ended = std::move(ended)](std::stop_token stop) mutable {
            loop(std::move(stop));
            // Set last, so a ready ended_ means the loop has returned and the join in stop() is
            // brief.
            ended.set_value();
        });
}

void loop(CacheCleanup& state, orvane::Clock& clock,
          const std::function<Outcome(std::stop_token)>& pass, const std::function<void()>& cleaned,
          std::stop_token stop) {
    std::chrono::nanoseconds delay = first_delay;
    for (;;) {
        const auto retention = state.wait(clock, delay, stop);
        if (!retention) return;
        // The default for a pass that cleaned, even if it removed nothing. A skipped pass lowers
        // it to 60 s and a failed one to 300 s; with no retention set, the loop just waits again.
        delay = idle_delay;
        if (!*retention) continue;
        Outcome outcome = orvane_core::storage::Skipped{};
        try {
            outcome = pass(stop);
        } catch (...) {
            // An exception leaving the thread's function would terminate the process, so it
            // becomes an outcome.
            outcome = orvane::current_error();
        }
        if (stop.stop_requested()) return; // nothing waits any more for what the pass did
        if (const auto* removed = std::get_if<orvane_core::storage::Cleanup>(&outcome)) {
            if (removed->removed_files > 0) cleaned();
        } else if (std::holds_alternative<orvane_core::storage::Skipped>(outcome)) {
            delay = busy_delay;
        } else {
            report_failure(std::get<orvane::Error>(outcome).text());
            delay = failed_delay;
        }
    }
}

void start(shell::Shell& shell, std::optional<std::uint32_t> retention) {
    if (shell.states().find<CacheCleanup>()) return; // the windows opened once before
    auto state = std::make_shared<CacheCleanup>(retention);
    shell.states().add(state);
    // A weak pointer keeps the loop from prolonging the launcher's life between passes; the lock
    // holds it during one.
    const std::weak_ptr<orvane_core::Launcher> launcher =
        shell.states().get<orvane_core::Launcher>();
    const auto pass = [launcher](std::stop_token stop) -> Outcome {
        const auto strong = launcher.lock();
        if (!strong) return orvane_core::storage::Skipped{};
        const auto scan = update_activity::storage_scan();
        return strong->cleanup_expired_downloads_while([scan, stop] {
            // Unwinds the cleanup midway. loop() sees the stop before it looks at the outcome, so
            // this message is not printed.
            if (stop.stop_requested()) throw orvane::Error("The launcher is closing");
            scan.check();
        });
    };
    const auto cleaned = [&shell] { shell.emit("download-cache-cleaned", nullptr); };
    // Captured by reference because a shared pointer held by the state's own thread would keep the
    // state alive, and its destructor could not end the loop.
    state->run([&state = *state, pass, cleaned](std::stop_token stop) {
        loop(state, orvane::system_clock(), pass, cleaned, std::move(stop));
    });
}

} // namespace orvane_desktop::cache_cleanup
