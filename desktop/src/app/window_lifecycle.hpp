#pragma once

#include "app/window_size.hpp"
#include "shell/shell.hpp"
#include "support/guarded.hpp"
#include "support/uuid.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace orvane_desktop::window_lifecycle {

/// What the lifecycle needs to know of running games.
class Games {
public:
    virtual ~Games() = default;
    /// True while a game of the instance runs.
    virtual bool running(const orvane::Uuid& instance) const = 0;
    /// Appends a line of the launcher's own to the instance's game log.
    virtual void launcher_log(const orvane::Uuid& instance, const std::string& line) = 0;
};

/// The two launcher settings read at each launch.
struct LaunchSettings {
    bool minimize_on_launch = false;
    bool restore_on_exit = false;
};

struct Visible {};
/// In the tray; `restore` names the instance whose game's end brings the window back.
struct Backgrounded {
    std::optional<orvane::Uuid> restore;
};
struct Reopening {};
using WindowState = std::variant<Visible, Backgrounded, Reopening>;

/// Builds the launcher window "main" again (with its saved size and size watch).
using BuildMain = std::function<void()>;

/// Whether the launcher is out of the way while a game runs: the main window released, a tray
/// icon in its place.
class Lifecycle {
public:
    static constexpr auto monitor_interval = std::chrono::milliseconds(750);
    static constexpr const char* tray_id = "running-game";

    Lifecycle(shell::Shell& shell, std::shared_ptr<Games> games,
              std::shared_ptr<window_size::WindowSize> sizes, BuildMain build_main);

    /// After a successful launch: goes to the tray when the settings ask for it. Any thread.
    void launched(const orvane::Uuid& instance, std::chrono::steady_clock::time_point requested,
                  const std::optional<LaunchSettings>& settings);
    /// True in every state but `Visible`.
    bool backgrounded() const;
    WindowState state() const { return *state_.lock(); }

    /// A window was destroyed (main thread).
    void window_destroyed();
    /// Brings the launcher window back (main thread).
    void reopen();
    /// Runs every 750 ms until the event loop ends: saves a settled window size and reopens
    /// the window once the awaited game has ended. Starts its own thread.
    void start_monitor();
    void stop_monitor();

    ~Lifecycle();

private:
    void background(const orvane::Uuid& instance, std::chrono::steady_clock::time_point requested,
                    bool restore_on_exit);
    void install_reopen_tray();
    void finish_reopen();
    void monitor_pass();

    shell::Shell& shell_;
    std::shared_ptr<Games> games_;
    std::shared_ptr<window_size::WindowSize> sizes_;
    BuildMain build_main_;
    orvane::Guarded<WindowState> state_{Visible{}};
    std::jthread monitor_;
};

} // namespace orvane_desktop::window_lifecycle
