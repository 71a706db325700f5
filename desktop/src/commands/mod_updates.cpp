/*
 * Registers the commands that check, preview and apply mod updates for an instance. The first
 * three return the launcher's result directly; applying is the only labelled one, and it reports
 * to the cache cleanup once its operation has ended.
 */
#include "commands/mod_updates.hpp"

#include "launcher/launcher.hpp"
#include "updates/cache_cleanup.hpp"

namespace orvane_desktop {
namespace {

using orvane::Uuid;
using orvane_core::mod_updates::Selection;
using LauncherRef = std::shared_ptr<orvane_core::Launcher>;

} // namespace

void add_mod_update_commands(Commands& commands) {
    commands.add("check_mod_updates", keys("id"),
                 [](LauncherRef app, Uuid id) { return app->check_mod_updates(id); });

    commands.add("installed_mod_versions", keys("id", "filename"),
                 [](LauncherRef app, Uuid id, std::string filename) {
                     return app->installed_mod_versions(id, filename);
                 });

    commands.add("preview_mod_updates", keys("id", "selected"),
                 [](LauncherRef app, Uuid id, std::vector<Selection> selected) {
                     return app->preview_mod_updates(id, selected);
                 });

    // `dependencies` is not optional, so a call without any must still send an empty list; a
    // missing key is answered as invalid arguments.
    commands.add("apply_mod_updates", labelled("updating installed mods"),
                 keys("id", "selected", "dependencies"),
                 [](LauncherRef app, std::shared_ptr<cache_cleanup::CacheCleanup> cleanup,
                    FollowUp follow_up, Uuid id, std::vector<Selection> selected,
                    std::vector<std::string> dependencies) {
                     app->apply_mod_updates(id, selected, dependencies);
                     // Added only after the update succeeded. The step holds its own reference to
                     // the cleanup, because the body's parameters are gone when it runs.
                     follow_up.then([cleanup] { cleanup->cache_changed(); });
                 });
}

} // namespace orvane_desktop
