/*
 * Registers the commands for instances, game and loader versions, Java runtimes and memory. Bodies
 * that change an instance go through `Launcher::mutate` and are labelled, so each counts as an
 * operation while it runs; the reading ones run unlabelled on the pool. Deleting an instance also
 * leaves a follow-up step that reports the change to the cache cleanup.
 */
#include "commands/instances.hpp"

#include "files/paths.hpp"
#include "install/java.hpp"
#include "install/loaders.hpp"
#include "install/metadata.hpp"
#include "launcher/launcher.hpp"
#include "model/content_kind.hpp"
#include "model/memory.hpp"
#include "model/settings.hpp"
#include "model/system_memory.hpp"
#include "net/addresses.hpp"
#include "updates/cache_cleanup.hpp"

#include <algorithm>
#include <utility>

namespace orvane_desktop {
namespace {

namespace fs = std::filesystem;
using orvane::Uuid;
using orvane_core::Launcher;
using orvane_core::model::Instance;
using orvane_core::store::Store;
using LauncherRef = std::shared_ptr<Launcher>;

// Searches the launcher's current list and returns a copy, since the list is local to this call.
// An unknown id throws, and the dispatcher sends that text as the answer.
Instance find_instance(const Launcher& launcher, const Uuid& id) {
    const auto instances = launcher.list();
    const auto found = std::ranges::find(instances, id, &Instance::id);
    if (found == instances.end()) throw orvane::Error("Instance no longer exists");
    return *found;
}

/// The folder `open_instance_folder` shows: the game directory as stored, or one of its content
/// folders, created on the way.
fs::path folder_to_open(const Instance& instance,
                        const std::optional<orvane_core::instance_content::Kind>& kind) {
    // Without a kind the stored directory is returned untouched: it is neither checked nor created
    // here.
    if (!kind) return instance.directory;
    const auto folder = orvane_core::store::safe_join(instance.directory,
                                                      orvane_core::instance_content::folder(*kind));
    // Creates missing parents too and accepts a folder that already exists. A failure throws a
    // standard exception, which the dispatcher also turns into a rejected reply.
    fs::create_directories(folder);
    return folder;
}

} // namespace

void add_instance_commands(Commands& commands, shell::Shell& shell) {
    commands.add("instances", [](LauncherRef app) { return app->list(); });

    commands.add("create_instance", labelled("creating an instance"), keys("name", "gameVersion"),
                 [](LauncherRef app, std::string name, std::string game_version) {
                     // There is no id to pass yet, because the store makes the instance inside
                     // this callback.
                     return app->mutate(std::nullopt, [&](Store& store) {
                         // The strings are moved out of the captured parameters, so this callback
                         // is good for one run only.
                         return store.create_version(
                             std::move(name), std::move(game_version), [&](Instance& instance) {
                                 // The settings are loaded at each creation, so a new instance
                                 // starts from the values stored at that moment.
                                 orvane_core::settings::Settings::load(app->root()).apply(instance);
                             });
                     });
                 });

    commands.add("save_instance", labelled("saving instance settings"), keys("instance"),
                 [](LauncherRef app, Instance instance) {
                     // A copy taken up front: the callback moves `instance` away, and `mutate`
                     // must not be left with a reference into a moved-from object.
                     const auto id = instance.id;
                     return app->mutate(
                         id, [&](Store& store) { return store.save(std::move(instance), false); });
                 });

    commands.add("unlink_modpack", labelled("unlinking a modpack"), keys("id"),
                 [](LauncherRef app, Uuid id) {
                     return app->mutate(id, [&](Store& store) { return store.unlink_pack(id); });
                 });

    commands.add("delete_instance", labelled("removing an instance"), keys("id"),
                 [&shell](LauncherRef app, FollowUp follow_up, Uuid id) {
                     // If this throws, the step below is never added, so a failed removal reports
                     // no cache change.
                     app->mutate(id, [&](Store& store) { store.remove(id); });
                     // Its downloads may now be unused.
                     follow_up.then([&shell] {
                         // Looked up when the step runs, after the operation has ended; if no
                         // cleanup is registered, the step does nothing.
                         if (const auto cleanup =
                                 shell.states().find<cache_cleanup::CacheCleanup>())
                             cleanup->cache_changed();
                     });
                 });

    commands.add("open_instance_folder", keys("id", "kind"),
                 [&shell](LauncherRef app, Uuid id,
                          std::optional<orvane_core::instance_content::Kind> kind) {
                     // Opened from the command's thread: looking at the folder may take long (a
                     // hung mount), and no window waits for it.
                     shell.open_path(folder_to_open(find_instance(*app, id), kind));
                 });

    commands.add("game_versions", [](LauncherRef app) {
        return orvane_core::metadata::installable_versions(
            app->network().json<orvane_core::metadata::Manifest>(
                orvane_core::net::addresses().version_manifest));
    });

    // `kind` stays plain text here and is handed on as sent, unlike the `kind` of
    // `open_instance_folder`, which is read into its type before the body runs.
    commands.add("loader_versions", keys("game", "kind"),
                 [](LauncherRef app, std::string game, std::string kind) {
                     return orvane_core::loaders::version_catalog(app->network(), game, kind);
                 });

    commands.add("java_runtimes", [] { return orvane_core::java::discover(); });

    commands.add("system_memory", [] { return orvane_core::system_memory::total_mib(); });

    // `recommendation` may be left out or null, but `modded` must be sent. With only `modded` set
    // to true, the advice is worked out from the memory total and an empty recommendation.
    commands.add("memory_advice", keys("recommendation", "modded"),
                 [](std::optional<std::uint32_t> recommendation, bool modded) {
                     return orvane_core::memory::advise(orvane_core::system_memory::total_mib(),
                                                        recommendation, modded);
                 });
}

} // namespace orvane_desktop
