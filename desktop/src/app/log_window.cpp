/*
 * Finds the log window of an instance by its label and raises it, or builds a new one. Lookup and
 * build sit in one callable given to the shell's main-thread runner. It captures the arguments by
 * reference, so it must have run before the function returns.
 */
#include "app/log_window.hpp"

#include "app/window_size.hpp"

namespace orvane_desktop::log_window {
namespace {

/// The log window's label; the shell keeps labels unique, so an instance has one log window.
std::string label_of(const orvane::Uuid& id) {
    return "logs-" + orvane::to_string(id);
}

} // namespace

void open_log_window(shell::Shell& shell, const orvane::Uuid& id, const std::string& name) {
    shell.run_on_main([&] {
        const auto label = label_of(id);
        if (auto* window = shell.find(label)) {
            window->unminimize();
            window->show();
            window->focus();
            return;
        }
        shell::WindowConfig config{.label = label,
                                   .url = "index.html?logInstance=" + orvane::to_string(id),
                                   .title = name + " — Logs · Project Orvane",
                                   .width = 1000,
                                   .height = 640,
                                   .min_width = 600,
                                   .min_height = 360};
        // The fit comes before the build, because the window is built from the size that `config`
        // holds then.
        window_size::fit_to_screen(config, window_size::primary_monitor(shell));
        shell.build(config);
    });
}

} // namespace orvane_desktop::log_window
