/*
 * Swaps the launcher's main window for a tray icon while a game runs, and back again. `launched`
 * posts `background`, which sets up the tray, records the state and destroys the window; `reopen`
 * builds it anew. A monitor thread saves settled window sizes and posts `reopen` once the awaited
 * game has ended. `state_` is shared between the threads and goes from `Visible` through
 * `Backgrounded` and `Reopening` back to `Visible`.
 */
#include "app/window_lifecycle.hpp"

#include <cstdio>

namespace orvane_desktop::window_lifecycle {
namespace {

long long whole_milliseconds(std::chrono::steady_clock::duration elapsed) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

} // namespace

Lifecycle::Lifecycle(shell::Shell& shell, std::shared_ptr<Games> games,
                     std::shared_ptr<window_size::WindowSize> sizes, BuildMain build_main)
    : shell_(shell), games_(std::move(games)), sizes_(std::move(sizes)),
      build_main_(std::move(build_main)) {}

Lifecycle::~Lifecycle() {
    // The monitor thread uses the members, so it is joined before they are destroyed.
    stop_monitor();
}

bool Lifecycle::backgrounded() const {
    return !std::holds_alternative<Visible>(*state_.lock());
}

void Lifecycle::launched(const orvane::Uuid& instance,
                         std::chrono::steady_clock::time_point requested,
                         const std::optional<LaunchSettings>& settings) {
    if (!settings || !settings->minimize_on_launch) return;
    shell_.post([this, instance, requested, restore = settings->restore_on_exit] {
        background(instance, requested, restore);
    });
}

void Lifecycle::background(const orvane::Uuid& instance,
                           std::chrono::steady_clock::time_point requested, bool restore_on_exit) {
    if (!games_ || !games_->running(instance)) return; // the game has ended already
    auto* main = shell_.find("main");
    if (!main) return;
    // The tray comes first: if it fails, the window stays open and the state is untouched.
    try {
        install_reopen_tray();
    } catch (const orvane::Error& error) {
        std::fprintf(stderr, "Could not create launcher tray icon: %s\n", error.text().c_str());
        return;
    }
    const auto released = std::chrono::steady_clock::now();
    main->on_event([games = games_, instance, requested, released](shell::WindowEvent event) {
        if (event != shell::WindowEvent::destroyed) return;
        const auto now = std::chrono::steady_clock::now();
        char line[160];
        std::snprintf(line, sizeof line,
                      "Launcher backgrounded %lld ms after launch request (%lld ms to release "
                      "webview).",
                      whole_milliseconds(now - requested), whole_milliseconds(now - released));
        games->launcher_log(instance, line);
    });
    std::optional<orvane::Uuid> restore;
    // A window that was already minimized is not brought back by the game's end, even with the
    // setting on; the tray entry remains the way back.
    if (restore_on_exit && !main->minimized()) restore = instance;
    *state_.lock() = Backgrounded{restore};
    // Destroyed, not hidden: the web view and its memory go with the window.
    main->destroy();
}

void Lifecycle::install_reopen_tray() {
    shell_.install_tray(
        tray_id, "Project Orvane",
        {{"reopen-launcher", "Open Project Orvane"}, {"", ""}, {"quit-launcher", "Quit"}});
}

void Lifecycle::window_destroyed() {
    // Linux has no Dock icon to hide: the tray icon is all that stays while backgrounded.
}

void Lifecycle::reopen() {
    {
        // The check and the change to `Reopening` share one lock, so when a tray click and the
        // monitor both ask, the second call finds another state and returns.
        auto state = state_.lock();
        if (shell_.find("main")) return;
        if (!std::holds_alternative<Backgrounded>(*state)) return;
        *state = Reopening{};
    }
    shell_.post([this] {
        try {
            build_main_();
        } catch (const std::exception& error) {
            // The state returns to `Backgrounded` without an instance: the monitor does not try
            // again every 750 ms, while the tray icon stays for another attempt.
            std::fprintf(stderr, "Could not reopen launcher window: %s\n", error.what());
            *state_.lock() = Backgrounded{};
            return;
        }
        finish_reopen();
    });
}

void Lifecycle::finish_reopen() {
    *state_.lock() = Visible{};
    shell_.remove_tray(tray_id);
    if (auto* main = shell_.find("main")) main->focus();
}

void Lifecycle::start_monitor() {
    monitor_ = std::jthread([this](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        while (true) {
            std::unique_lock lock(mutex);
            // The mutex and condition only provide a sleep that a stop request can cut short. The
            // predicate is constantly false, so the call returns false after a timeout and after a
            // stop alike; the next line tells them apart.
            if (wake.wait_for(lock, stop, monitor_interval, [] { return false; })) break;
            if (stop.stop_requested()) break;
            monitor_pass();
        }
    });
}

void Lifecycle::stop_monitor() {
    monitor_.request_stop();
    // Not joinable when the monitor never started or was joined before, so repeated calls do no
    // harm.
    if (monitor_.joinable()) monitor_.join();
}

void Lifecycle::monitor_pass() {
    if (sizes_) sizes_->flush(false);
    // Works on a copy, so the lock is not held during the calls to the games and the shell.
    const auto state = *state_.lock();
    const auto* backgrounded = std::get_if<Backgrounded>(&state);
    if (!backgrounded || !backgrounded->restore) return;
    if (games_ && games_->running(*backgrounded->restore)) return;
    // A refused post ends the monitoring. It only requests the stop, since this runs on the
    // monitor thread, which cannot join itself.
    if (!shell_.post([this] { reopen(); })) monitor_.request_stop();
}

} // namespace orvane_desktop::window_lifecycle
