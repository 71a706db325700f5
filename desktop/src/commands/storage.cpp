/*
 * Connects the page's storage commands to the launcher core. Cleanup passes the chosen kind and
 * candidates straight to the launcher, the full report walks the disk under a scan check, and the
 * cached report needs only the launcher's root path.
 */
#include "commands/storage.hpp"

#include "launcher/launcher.hpp"
#include "updates/update_activity.hpp"

namespace orvane_desktop {
namespace {

using LauncherRef = std::shared_ptr<orvane_core::Launcher>;
namespace storage = orvane_core::storage;

} // namespace

void add_storage_commands(Commands& commands) {
    commands.add(
        "cleanup_storage", labelled("cleaning cached files"), keys("kind", "candidates"),
        [](LauncherRef app, storage::CleanupKind kind, std::vector<std::string> candidates) {
            return app->cleanup_storage(kind, candidates);
        });

    // Registers no operation: a restart to update stops the walk through its scan check.
    commands.add("storage_usage", [](LauncherRef app) {
        const auto scan = update_activity::storage_scan();
        // The callback holds its own copy of `scan`, so it does not depend on this handler's
        // local.
        return app->storage_report_while([scan] { scan.check(); });
    });

    commands.add("cached_storage_usage",
                 [](LauncherRef app) { return storage::cached_report(app->root()); });
}

} // namespace orvane_desktop
