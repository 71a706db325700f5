#include "commands/logs.hpp"

#include "app/window_size.hpp"
#include "launcher/launcher.hpp"
#include "session/log_sharing.hpp"

#include <algorithm>

namespace orvane_desktop {
namespace {

using orvane::Uuid;
using LauncherRef = std::shared_ptr<orvane_core::Launcher>;

/// The log window's label; the shell keeps labels unique, so an instance has one log window.
std::string log_window_label(const Uuid& id) {
    return "logs-" + orvane::to_string(id);
}

std::string instance_name(const orvane_core::Launcher& launcher, const Uuid& id) {
    const auto instances = launcher.list();
    const auto found = std::ranges::find(instances, id, &orvane_core::model::Instance::id);
    if (found == instances.end()) throw orvane::Error("Instance no longer exists");
    return found->name;
}

} // namespace

void open_log_window(shell::Shell& shell, const Uuid& id, const std::string& name) {
    shell.run_on_main([&] {
        const auto label = log_window_label(id);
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
        window_size::fit_to_screen(config, window_size::primary_monitor(shell));
        shell.build(config);
    });
}

void add_log_commands(Commands& commands, shell::Shell& shell) {
    commands.add("log_files", keys("id"),
                 [](LauncherRef app, Uuid id) { return app->log_files(id); });

    commands.add(
        "read_log_file", keys("id", "name"),
        [](LauncherRef app, Uuid id, std::string name) { return app->read_log_file(id, name); });

    commands.add("live_log_page", keys("id", "session", "offset"),
                 [](LauncherRef app, Uuid id, std::uint64_t session, std::uint64_t offset) {
                     return app->processes()->live_log_page(id, session, offset);
                 });

    commands.add("share_log", labelled("uploading the game log"), keys("id", "source"),
                 [](LauncherRef app, Uuid id, orvane_core::logs::LogSource source) {
                     return app->share_log(id, source);
                 });

    commands.add("open_log_window", keys("id"), [&shell](LauncherRef app, Uuid id) {
        open_log_window(shell, id, instance_name(*app, id));
    });
}

} // namespace orvane_desktop
