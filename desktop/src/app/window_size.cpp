/*
 * Remembers the main window's size across runs and fits window configurations to the screen.
 * `watch` feeds window events into `capture`, which marks a changed size as pending, and `flush`
 * writes it once settled or when forced. `restore` applies the saved size to a configuration
 * before the window is built. The size and its pending time sit behind one lock, and a pending
 * time implies that a size is present.
 */
#include "app/window_size.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace orvane_desktop::window_size {
namespace {

constexpr double monitor_margin_width = 32;
constexpr double monitor_margin_height = 48;

// `isfinite` rejects NaN and infinity, which could otherwise reach the window configuration.
bool valid(const Size& size) {
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 &&
           size.height > 0;
}

std::optional<std::string> read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::optional<Size> parse(std::string_view text) {
    try {
        const auto size = orvane::json::parse<Size>(text);
        if (valid(size)) return size;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

WindowSize::WindowSize(const std::filesystem::path& data_directory, Writer write)
    : file_(data_directory / "window-size.json"), write_(std::move(write)) {
    // The loaded size is not marked pending, so starting up alone never rewrites the file.
    if (const auto text = read_text(file_)) state_.lock()->size = parse(*text);
}

void WindowSize::capture(const shell::Window& window) {
    // The last normal size stays remembered, so a window closed while maximized reopens at that
    // size.
    if (window.minimized() || window.maximized() || window.fullscreen()) return;
    const auto [width, height] = window.inner_size();
    capture(Size{width, height});
}

void WindowSize::capture(Size size, Clock::time_point now) {
    if (!valid(size)) return;
    auto state = state_.lock();
    if (state->size && state->size->width == size.width && state->size->height == size.height) {
        return; // unchanged: the write keeps waiting for the size to settle
    }
    state->size = size;
    // Each change restarts the wait: changes at 0 ms and 500 ms are written by the first unforced
    // flush from 1250 ms on.
    state->pending_since = now;
}

void WindowSize::flush(bool force, Clock::time_point now) {
    auto state = state_.lock();
    if (!state->pending_since) return;
    if (!force && now - *state->pending_since < settle) return;
    try {
        write_(file_, orvane::json::write(*state->size));
        // Reset only after the writer returns, so a failed write stays pending and the next flush
        // tries again.
        state->pending_since.reset();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Could not save launcher window size: %s\n", error.what());
    }
}

void WindowSize::restore(shell::WindowConfig& config, const Monitor& monitor) const {
    const auto saved = current();
    if (!saved) return;
    const double min_width = config.min_width.value_or(1);
    const double min_height = config.min_height.value_or(1);
    double width = std::max(saved->width, min_width);
    double height = std::max(saved->height, min_height);
    if (const auto screen = monitor ? monitor() : std::nullopt) {
        // The minimum wins over the monitor. With a minimum of 500, a saved width of 1920 becomes
        // 1334 on a 1366-wide screen, but stays at 500 on a 400-wide one.
        width = std::min(width, std::max(screen->width - monitor_margin_width, min_width));
        height = std::min(height, std::max(screen->height - monitor_margin_height, min_height));
    }
    config.width = width;
    config.height = height;
    config.center = true;
}

Monitor primary_monitor(shell::Shell& shell) {
    // Holds the shell by reference, so the shell must outlive the callback; the monitor is queried
    // anew on each call.
    return [&shell]() -> std::optional<Size> {
        const auto size = shell.primary_monitor();
        if (!size) return std::nullopt;
        return Size{size->first, size->second};
    };
}

void fit_to_screen(shell::WindowConfig& config, const Monitor& monitor) {
    const auto screen = monitor ? monitor() : std::nullopt;
    if (!screen) return;
    const auto fit = [](double& size, std::optional<double>& minimum, double room) {
        if (room < 1) return;
        size = std::min(size, room);
        // Unlike `restore`, this lowers the minimum too: at a screen height of 480 there is room
        // for 432, and a minimum of 500 drops to 432. Otherwise the minimum would exceed the size.
        if (minimum) minimum = std::min(*minimum, room);
    };
    fit(config.width, config.min_width, screen->width - monitor_margin_width);
    fit(config.height, config.min_height, screen->height - monitor_margin_height);
}

std::optional<Size> WindowSize::current() const {
    return state_.lock()->size;
}

void watch(const std::shared_ptr<WindowSize>& sizes, shell::Window& window) {
    sizes->capture(window);
    window.on_event([sizes, &window](shell::WindowEvent event) {
        switch (event) {
        case shell::WindowEvent::resized:
        case shell::WindowEvent::scale_changed: sizes->capture(window); break;
        case shell::WindowEvent::close_requested:
            sizes->capture(window);
            // Forced, because the window may be gone before the settling time has passed.
            sizes->flush(true);
            break;
        case shell::WindowEvent::destroyed: break;
        }
    });
}

} // namespace orvane_desktop::window_size
