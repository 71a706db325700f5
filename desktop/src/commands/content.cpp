/*
 * Maps the page's content commands onto launcher calls, in four groups: listings, membership
 * queries, changes and removals. A command gives a name, a label if it is an operation that
 * changes something, the keys of its arguments and a handler. Most handlers only forward their
 * arguments; edits to installed files go through `Launcher::mutate`, which hands the work a
 * `Store`, while imports and the end of a removal are calls on the launcher itself.
 */
#include "commands/content.hpp"

#include "launcher/launcher.hpp"
#include "updates/cache_cleanup.hpp"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orvane_desktop {
namespace {

namespace fs = std::filesystem;
using orvane::Uuid;
using orvane_core::Launcher;
using orvane_core::instance_content::Kind;
using orvane_core::store::Store;
using LauncherRef = std::shared_ptr<Launcher>;
using Names = std::vector<std::string>;

// The keys stand in the same order as the handler's parameters after the launcher, here and in the
// other groups, so reordering one side means reordering the other. These commands carry no label
// because they change nothing.
void add_listing_commands(Commands& commands) {
    commands.add("mods", keys("id"), [](LauncherRef app, Uuid id) { return app->mods(id); });
    commands.add("mod_icons", keys("id", "filenames"),
                 [](LauncherRef app, Uuid id, Names names) { return app->mod_icons(id, names); });
    commands.add("content_files", keys("id", "kind"),
                 [](LauncherRef app, Uuid id, Kind kind) { return app->content_files(id, kind); });
    commands.add("content_count", keys("id"),
                 [](LauncherRef app, Uuid id) { return app->content_count(id); });
    // `bundled` is optional and is passed on as such, so the launcher can tell a missing value
    // from false.
    commands.add("content_listing", keys("id", "kind", "bundled"),
                 [](LauncherRef app, Uuid id, Kind kind, std::optional<bool> bundled) {
                     return app->content_listing(id, kind, bundled);
                 });
    commands.add("content_icons", keys("id", "kind", "filenames"),
                 [](LauncherRef app, Uuid id, Kind kind, Names names) {
                     // The launcher takes the names before the kind, the reverse of the order of
                     // the keys.
                     return app->content_icons(id, names, kind);
                 });
}

void add_membership_commands(Commands& commands) {
    commands.add("content_membership_stamp", keys("id", "kind"),
                 [](LauncherRef app, Uuid id, Kind kind) {
                     return app->content_membership_stamp(id, kind);
                 });
    commands.add("content_membership", keys("id", "kind"), [](LauncherRef app, Uuid id, Kind kind) {
        return app->content_membership(id, kind);
    });
    // Works from file hashes alone, so unlike its neighbours it needs no instance id.
    commands.add("identify_modrinth_projects", keys("hashes"), [](LauncherRef app, Names hashes) {
        return app->identify_modrinth_projects(hashes);
    });
    // The file names are optional: a missing list reaches the launcher as no value, which is
    // distinct from an empty list.
    commands.add("content_identity_files", keys("id", "kind", "filenames"),
                 [](LauncherRef app, Uuid id, Kind kind, std::optional<Names> names) {
                     return app->content_identity_files_for(id, kind, names);
                 });
    commands.add("indexed_project_matches", keys("kind", "projects"),
                 [](LauncherRef app, Kind kind, Names projects) {
                     // The ids become text so that they can serve as the keys of the answer. The
                     // map sorts them by that text, and `emplace` keeps the first entry if an id
                     // came up twice.
                     std::map<std::string, bool> answer;
                     for (const auto& [id, holds] : app->indexed_project_matches(kind, projects))
                         answer.emplace(orvane::to_string(id), holds);
                     return answer;
                 });
    commands.add("check_project_membership", keys("id", "kind", "projects"),
                 [](LauncherRef app, Uuid id, Kind kind, Names projects) {
                     return app->check_project_membership(id, kind, projects);
                 });
}

void add_change_commands(Commands& commands) {
    commands.add("import_content", labelled("importing content"), keys("id", "kind", "path"),
                 [](LauncherRef app, Uuid id, Kind kind, fs::path path) {
                     app->import_content(id, kind, path);
                 });
    // The same import as `import_content` with the kind fixed to mods, so a change to the
    // launcher's import affects both commands.
    commands.add(
        "import_mod", labelled("importing a mod"), keys("id", "path"),
        [](LauncherRef app, Uuid id, fs::path path) { app->import_content(id, Kind::Mod, path); });
    // The action travels as plain text and is not checked here; giving it a meaning is left to the
    // store.
    commands.add("change_content", labelled("updating installed content"),
                 keys("id", "kind", "filename", "action"),
                 [](LauncherRef app, Uuid id, Kind kind, std::string name, std::string action) {
                     // The work captures the handler's arguments by reference, so it must have run
                     // by the time the handler returns. The same holds for the other `mutate`
                     // calls.
                     app->mutate(
                         id, [&](Store& store) { store.change_content(id, kind, name, action); });
                 });
    commands.add("change_mod", labelled("updating an installed mod"),
                 keys("id", "filename", "action"),
                 [](LauncherRef app, Uuid id, std::string name, std::string action) {
                     app->mutate(id, [&](Store& store) { store.change_mod(id, name, action); });
                 });
    commands.add("set_content_managed", labelled("saving content settings"),
                 keys("id", "kind", "filename", "managed"),
                 [](LauncherRef app, Uuid id, Kind kind, std::string name, bool managed) {
                     app->mutate(id, [&](Store& store) {
                         store.set_content_managed(id, kind, name, managed);
                     });
                 });
}

void add_removal_commands(Commands& commands) {
    // `cleanupDependencies` is a list of names, although it reads like a flag; `includeDependents`
    // is the flag.
    commands.add("remove_content", labelled("removing content"),
                 keys("id", "kind", "filename", "includeDependents", "expectedDependents",
                      "cleanupDependencies"),
                 [](LauncherRef app, Uuid id, Kind kind, std::string name, bool include_dependents,
                    Names expected_dependents, Names cleanup) {
                     // Both lists are moved out of the handler's parameters, so this work is good
                     // for one run: a second would find them emptied. The store's result is
                     // returned as the command's answer.
                     return app->mutate(id, [&](Store& store) {
                         return store.remove_content(id, kind, name, include_dependents,
                                                     std::move(expected_dependents),
                                                     std::move(cleanup));
                     });
                 });
    // The batch id, not a file name, selects what to restore.
    commands.add("undo_content_removal", labelled("restoring removed content"),
                 keys("id", "kind", "batch"), [](LauncherRef app, Uuid id, Kind kind, Uuid batch) {
                     return app->mutate(id, [&](Store& store) {
                         return store.undo_content_removal(id, kind, batch);
                     });
                 });
    // A finished removal may leave downloads unused: the cleanup loop looks again.
    commands.add("finish_mod_removal", labelled("finishing a mod removal"), keys("id", "batch"),
                 [](LauncherRef app, std::shared_ptr<cache_cleanup::CacheCleanup> cleanup,
                    FollowUp follow_up, Uuid id, Uuid batch) {
                     // This comes first so that a failure throws before the follow-up is
                     // registered, and the cleanup loop is not told of a removal that did not
                     // finish.
                     app->finish_mod_removal(id, batch);
                     // The callback holds its own `shared_ptr`, which keeps the cleanup object
                     // alive however late it runs.
                     follow_up.then([cleanup] { cleanup->cache_changed(); });
                 });
}

} // namespace

// A new command belongs in the group that fits it; a new group is registered only once it is
// called here.
void add_content_commands(Commands& commands) {
    add_listing_commands(commands);
    add_membership_commands(commands);
    add_change_commands(commands);
    add_removal_commands(commands);
}

} // namespace orvane_desktop
