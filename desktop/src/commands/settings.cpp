/*
 * Connects the settings commands to the data directory and to the update state. Loading reads the
 * saved settings directly, while saving passes through updates::save_preferences with callbacks
 * that reach the launcher, the cleanup service and the windows.
 */
#include "commands/settings.hpp"

#include "launcher/launcher.hpp"
#include "model/settings.hpp"
#include "updates/cache_cleanup.hpp"
#include "updates/preferences.hpp"

namespace orvane_desktop {
namespace {

using orvane_core::settings::Settings;
using LauncherRef = std::shared_ptr<orvane_core::Launcher>;

/// What saving the settings reaches beside the update state.
updates::PreferenceServices preference_services(shell::Shell& shell,
                                                orvane_core::Launcher& launcher) {
    // The lambdas refer to the launcher and the shell without owning them, so both must live as
    // long as these services are used.
    return {
        .data_directory = launcher.root(),
        .development_session = [&launcher] { return launcher.development_session().has_value(); },
        .retention_saved =
            [&shell](std::optional<std::uint32_t> retention) {
                // `find` may yield nothing, in which case the retention change has no one to tell
                // and is skipped.
                if (const auto cleanup = shell.states().find<cache_cleanup::CacheCleanup>())
                    cleanup->settings_changed(retention);
            },
        .publish = updates::emit_to_windows(shell)};
}

} // namespace

void add_settings_commands(Commands& commands, shell::Shell& shell) {
    commands.add("open_storage_folder", [&shell](LauncherRef app) {
        shell.run_on_main([&] { shell.open_path(app->root()); });
    });

    commands.add("launcher_settings", [](LauncherRef app) { return Settings::load(app->root()); });

    commands.add(
        "save_launcher_settings", labelled("saving launcher settings"), keys("settings"),
        [&shell](LauncherRef app, std::shared_ptr<updates::Updates> updates, Settings settings) {
            // The services are built afresh for each save, and the settings are moved in, so
            // `settings` must not be read afterwards.
            return updates::save_preferences(*updates, preference_services(shell, *app),
                                             std::move(settings));
        });
}

} // namespace orvane_desktop
