/*
 * Registers the commands that list, read, page through and share game logs, and the one that opens
 * a log window. All but the last hand their arguments straight to the launcher or its processes;
 * only sharing is labelled as an operation.
 */
#include "commands/logs.hpp"

#include "app/log_window.hpp"
#include "launcher/launcher.hpp"
#include "session/log_sharing.hpp"

#include <algorithm>

namespace orvane_desktop {
namespace {

using orvane::Uuid;
using LauncherRef = std::shared_ptr<orvane_core::Launcher>;

// Returns a copy of the name, as the list it was found in ends with this call.
std::string instance_name(const orvane_core::Launcher& launcher, const Uuid& id) {
    const auto instances = launcher.list();
    const auto found = std::ranges::find(instances, id, &orvane_core::model::Instance::id);
    if (found == instances.end()) throw orvane::Error("Instance no longer exists");
    return found->name;
}

} // namespace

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

    // `source` is read before the operation begins, so an unreadable one starts no upload.
    commands.add("share_log", labelled("uploading the game log"), keys("id", "source"),
                 [](LauncherRef app, Uuid id, orvane_core::logs::LogSource source) {
                     return app->share_log(id, source);
                 });

    commands.add("open_log_window", keys("id"), [&shell](LauncherRef app, Uuid id) {
        // The name is looked up before the window call is made, so an unknown id throws and opens
        // no window.
        log_window::open_log_window(shell, id, instance_name(*app, id));
    });
}

} // namespace orvane_desktop
