/*
 * Measures and cleans stored files without getting in the way of launches. Reports and requested
 * cleanups go through `exclusive_storage`, while the automatic pass only tries the lock and is
 * skipped if it is taken. Long walks are interrupted by exceptions from their check.
 */
#include "launcher/launcher.hpp"
#include "model/settings.hpp"
#include "support/error.hpp"

#include <algorithm>

namespace orvane_core {

using orvane::Error;

namespace {

bool any_running(const process::Processes& processes, const std::vector<model::Instance>& all) {
    return std::ranges::any_of(
        all, [&](const auto& instance) { return processes.running(instance.id); });
}

} // namespace

// The caller's check may be empty and is copied into the result, which also captures `this` and so
// must not outlive the launcher.
storage::ContinueCheck Launcher::walk_check(const storage::ContinueCheck& keep_going) const {
    return [this, keep_going] {
        check_launch_priority();
        if (connection_.closing.stop_requested()) throw Error("Launcher is closing");
        if (keep_going) keep_going();
    };
}

storage::Report Launcher::storage_report_while(const storage::ContinueCheck& keep_going) {
    const auto storage = exclusive_storage();
    return storage::refresh_report(
        {.root = root_, .instances = list(), .keep_going = walk_check(keep_going)});
}

storage::AutomaticCleanup
Launcher::cleanup_expired_downloads_while(const storage::ContinueCheck& keep_going) {
    try {
        const auto days = settings::Settings::load(root_).cache_retention_days;
        // No retention period means nothing expires: the pass counts as done with an empty result,
        // not as skipped.
        if (!days) return storage::Cleanup{};
        std::unique_lock storage(storage_lock_, std::try_to_lock);
        if (!storage) return storage::Skipped{};
        const storage::Walk walk{
            .root = root_, .instances = list(), .keep_going = walk_check(keep_going)};
        if (any_running(*processes_, walk.instances)) return storage::Skipped{};
        std::vector<std::string> expired;
        try {
            expired = storage::expired_downloads(walk, *days);
        } catch (const Error&) {
            // An error while a launch waits is taken as the walk giving way, so the pass is
            // skipped rather than reported as failed.
            if (pending_launches_.load() != 0) return storage::Skipped{};
            throw;
        }
        // The walk can take long. If the retention setting changed meanwhile, the list was built
        // for the old value and must not be deleted.
        if (settings::Settings::load(root_).cache_retention_days != days) return storage::Skipped{};
        return storage::remove_objects(root_, expired, walk.keep_going);
    } catch (const Error& error) {
        // Nothing is wrong with a pass that the closing cut short; it is simply not done.
        if (connection_.closing.stop_requested()) return storage::Skipped{};
        return error;
    }
}

storage::Cleanup Launcher::cleanup_storage(storage::CleanupKind kind,
                                           const std::vector<std::string>& candidates) {
    const auto storage = exclusive_storage();
    // Checked after exclusive access is obtained, so a preparation that held the storage lock has
    // finished and its game is seen here.
    if (any_running(*processes_, list()))
        throw Error("Close Minecraft before cleaning cached files");
    return storage::cleanup({.root = root_, .instances = list(), .keep_going = {}}, kind,
                            candidates);
}

} // namespace orvane_core
