#pragma once

// The settings and storage views: the disk-usage report, its saved copy, the manual cleanup of
// unused downloads, and the launcher settings. Opening the data directory is registered here
// too, though it is the shell's.

#include "commands/dispatcher.hpp"
#include "model/settings.hpp"
#include "shell/shell.hpp"
#include "storage/report.hpp"
#include "updates/update_state.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane_core {
class Launcher;
}

namespace orvane_desktop::preferences {

using LauncherRef = std::shared_ptr<orvane_core::Launcher>;

/// Deletes the requested candidates of `kind` that a fresh scan still offers.
orvane_core::storage::Cleanup cleanup_storage(LauncherRef app,
                                              orvane_core::storage::CleanupKind kind,
                                              std::vector<std::string> candidates);
/// A fresh disk-usage report. Registers no operation: a restart to update stops the walk
/// through its scan generation instead.
orvane_core::storage::Report storage_usage(LauncherRef app);
/// The last saved report of the data directory, if any.
std::optional<orvane_core::storage::Report> cached_storage_usage(LauncherRef app);
orvane_core::settings::Settings launcher_settings(LauncherRef app);
/// Saves the settings through the update state, which must see channel and download changes.
orvane_core::settings::Settings save_launcher_settings(shell::Shell& shell,
                                                       orvane_core::Launcher& launcher,
                                                       updates::Updates& updates,
                                                       orvane_core::settings::Settings settings);

} // namespace orvane_desktop::preferences

namespace orvane_desktop {

/// The commands of the settings and storage views, and `open_storage_folder`.
void add_preferences_commands(Commands& commands, shell::Shell& shell);

} // namespace orvane_desktop
