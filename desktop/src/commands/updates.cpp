/*
 * Binds the page's update commands to the functions in `updates`, which work on one `Updates`
 * object handed to each handler. Check, download, install and development access build a new
 * `Environment` per call, from the launcher, the facility and a publisher that emits to the
 * shell's windows. The status command passes on what `status()` returns and builds none.
 */
#include "commands/updates.hpp"

#include "updates/self_update.hpp"

namespace orvane_desktop {

namespace {

using LauncherRef = std::shared_ptr<orvane_core::Launcher>;
using UpdatesRef = std::shared_ptr<updates::Updates>;
using FacilityRef = std::shared_ptr<updates::Facility>;

updates::Environment environment(shell::Shell& shell, LauncherRef app, FacilityRef facility) {
    return {.launcher = std::move(app),
            .facility = std::move(facility),
            .publish = updates::emit_to_windows(shell)};
}

} // namespace

// The handlers capture `shell` by reference, so it must outlive the commands registered here.
void add_update_commands(Commands& commands, shell::Shell& shell) {
    commands.add("launcher_update_status", synchronous,
                 [](UpdatesRef updates) { return updates->status(); });
    commands.add("check_launcher_update", keys("force"),
                 [&shell](LauncherRef app, UpdatesRef updates, FacilityRef facility, bool force) {
                     // No check starts without a self-updater: the phase stays "disabled".
                     updates::check(*updates, environment(shell, app, facility), force, false);
                 });
    commands.add("download_launcher_update",
                 [&shell](LauncherRef app, UpdatesRef updates, FacilityRef facility) {
                     updates::download_launcher_update(*updates, environment(shell, app, facility));
                 });
    commands.add("install_launcher_update",
                 [&shell](LauncherRef app, UpdatesRef updates, FacilityRef facility) {
                     updates::install(*updates, environment(shell, app, facility));
                 });
    // Unlike check, download and install, this handler returns a result to its caller.
    commands.add(
        "development_access", [&shell](LauncherRef app, UpdatesRef updates, FacilityRef facility) {
            return updates::development_access(*updates, environment(shell, app, facility));
        });
}

} // namespace orvane_desktop
