#pragma once

#include "shell/shell.hpp"
#include "support/guarded.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace orvane_desktop::window_size {

/// The main window's inner size in logical pixels.
struct Size {
    double width = 0;
    double height = 0;
};
BOOST_DESCRIBE_STRUCT(Size, (), (width, height))

/// The primary monitor's size in logical pixels, when there is one.
using Monitor = std::function<std::optional<Size>()>;
/// Writes a whole file so that it is never seen half-written.
using Writer = std::function<void(const std::filesystem::path&, std::string_view)>;

/// The remembered size of the main window, saved in "window-size.json" once it has stayed the
/// same for a while, when the window closes and at exit.
class WindowSize {
public:
    using Clock = std::chrono::steady_clock;
    /// How long a size must stay unchanged before it is written.
    static constexpr auto settle = std::chrono::milliseconds(750);

    /// Reads the saved size; a missing or unusable file means none.
    WindowSize(const std::filesystem::path& data_directory, Writer write);

    /// Remembers the window's size when it is a normal one (not minimised, maximised or full
    /// screen).
    void capture(const shell::Window& window);
    /// Remembers a size measured at `now`.
    void capture(Size size, Clock::time_point now = Clock::now());
    /// Writes the pending size: at once with `force`, otherwise only once it has settled.
    void flush(bool force, Clock::time_point now = Clock::now());
    /// Applies the saved size, kept between the window's minimum and the monitor, to `config`.
    void restore(shell::WindowConfig& config, const Monitor& monitor) const;

    std::optional<Size> current() const;

private:
    struct State {
        std::optional<Size> size;
        std::optional<Clock::time_point> pending_since;
    };

    std::filesystem::path file_;
    Writer write_;
    orvane::Guarded<State> state_;
};

/// The shell's primary monitor, as the window sizes see it.
Monitor primary_monitor(shell::Shell& shell);

/// Shrinks the window's size, and its minimum with it, to what fits on the monitor with room for
/// the window's frame: a window must never open larger than the screen it opens on.
void fit_to_screen(shell::WindowConfig& config, const Monitor& monitor);

/// Reads the file's content; nothing when it holds no usable size.
std::optional<Size> parse(std::string_view text);

/// Follows the window's size: captures it now, on each resize and scale change, and on a close
/// request captures and writes it at once.
void watch(const std::shared_ptr<WindowSize>& sizes, shell::Window& window);

} // namespace orvane_desktop::window_size
