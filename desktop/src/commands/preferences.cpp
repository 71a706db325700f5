/*
 * Serves the settings and storage views by connecting their commands to the launcher, the saved
 * settings and the update state. Reads go straight to the launcher or its data directory. Saving
 * goes through updates::save_preferences, which receives the rest of the application as a set of
 * callbacks built for that one call.
 */
#include "commands/preferences.hpp"

#include "launcher/launcher.hpp"
#include "updates/cache_cleanup.hpp"
#include "updates/preferences.hpp"
#include "updates/update_activity.hpp"

namespace orvane_desktop::preferences {
namespace {

namespace storage = orvane_core::storage;
using orvane_core::settings::Settings;

/// What saving the settings reaches beside the update state.
updates::PreferenceServices preference_services(shell::Shell& shell,
                                                orvane_core::Launcher& launcher) {
    // The callbacks hold the shell and the launcher by reference, so the returned services must
    // not outlive either.
    return {
        .data_directory = launcher.root(),
        .development_session = [&launcher] { return launcher.development_session().has_value(); },
        .retention_saved =
            [&shell](std::optional<std::uint32_t> retention) {
                // The cleanup service is looked up when the callback runs, not when it is built;
                // if none is registered, the new retention is simply not passed on.
                if (const auto cleanup = shell.states().find<cache_cleanup::CacheCleanup>())
                    cleanup->settings_changed(retention);
            },
        .publish = updates::emit_to_windows(shell)};
}

} // namespace

storage::Cleanup cleanup_storage(LauncherRef app, storage::CleanupKind kind,
                                 std::vector<std::string> candidates) {
    return app->cleanup_storage(kind, candidates);
}

storage::Report storage_usage(LauncherRef app) {
    // Taken before the walk begins and copied into the callback, so each check compares against
    // the state at the start of this scan.
    const auto scan = update_activity::storage_scan();
    return app->storage_report_while([scan] { scan.check(); });
}

// Needs only the data directory and starts no new walk, unlike `storage_usage`.
std::optional<storage::Report> cached_storage_usage(LauncherRef app) {
    return storage::cached_report(app->root());
}

// Loads from the data directory on every call, so no copy is held here that could go stale.
Settings launcher_settings(LauncherRef app) {
    return Settings::load(app->root());
}

Settings save_launcher_settings(shell::Shell& shell, orvane_core::Launcher& launcher,
                                updates::Updates& updates, Settings settings) {
    return updates::save_preferences(updates, preference_services(shell, launcher),
                                     std::move(settings));
}

} // namespace orvane_desktop::preferences

namespace orvane_desktop {

void add_preferences_commands(Commands& commands, shell::Shell& shell) {
    using preferences::LauncherRef;
    // Opened from the command's thread, as the instance folders are.
    commands.add("open_storage_folder",
                 [&shell](LauncherRef app) { shell.open_path(app->root()); });
    commands.add("cleanup_storage", labelled("cleaning cached files"), keys("kind", "candidates"),
                 preferences::cleanup_storage);
    commands.add("storage_usage", preferences::storage_usage);
    commands.add("cached_storage_usage", preferences::cached_storage_usage);
    commands.add("launcher_settings", preferences::launcher_settings);
    commands.add("save_launcher_settings", labelled("saving launcher settings"), keys("settings"),
                 [&shell](LauncherRef app, std::shared_ptr<updates::Updates> updates,
                          orvane_core::settings::Settings settings) {
                     // The lambda's shared pointers keep the launcher and the update state alive
                     // while the save uses plain references to them.
                     return preferences::save_launcher_settings(shell, *app, *updates,
                                                                std::move(settings));
                 });
}

} // namespace orvane_desktop
