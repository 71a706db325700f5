/*
 * Answers which versions of a project an instance can take, and forwards requirement checks,
 * install plans and installs to the launcher. Only the version listing has logic of its own: it
 * looks up the instance, asks CurseForge or Modrinth according to the `curseforge` flag, and drops
 * what does not suit. Both providers answer in the Modrinth version type, so a single filter
 * serves them.
 */
#include "commands/content_install.hpp"

#include "commands/modrinth.hpp"
#include "content/instance_content.hpp"
#include "launcher/launcher.hpp"
#include "providers/curseforge.hpp"
#include "providers/modrinth.hpp"
#include "providers/version_rules.hpp"
#include "support/error.hpp"
#include "support/uuid.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane_desktop {

namespace {

namespace core = orvane_core;
namespace modrinth = orvane_core::modrinth;
using core::instance_content::Kind;
using LauncherRef = std::shared_ptr<core::Launcher>;

/// Whether a listed version can go into the instance as content of the kind. `loader` is empty
/// for packs, which no loader restricts.
bool suits(const modrinth::Version& version, Kind kind, const std::string& game_version,
           const std::string& loader) {
    // The kind is tested first and applies to packs and mods alike.
    if (!core::instance_content::accepts_version(kind, version)) return false;
    // Game versions are compared as whole strings: an instance on "1.20" is not served by a
    // version that lists only "1.20.1".
    if (std::ranges::find(version.game_versions, game_version) == version.game_versions.end())
        return false;
    // With an empty loader the two checks above have already decided, and `fits` is not consulted.
    return loader.empty() || fits(version, {game_version, loader});
}

/// The project's versions that suit the instance and kind, newest first.
std::vector<modrinth::Version> content_versions(const core::Launcher& launcher,
                                                const orvane::Uuid& id, Kind kind,
                                                const std::string& project, bool curseforge) {
    // This local list must live to the end of the function, since `instance` and `game_version`
    // below point into it.
    const auto instances = launcher.list();
    const auto instance = std::ranges::find(instances, id, &core::model::Instance::id);
    // An unknown id is an error, so the page can tell it from an instance for which no version
    // suits.
    if (instance == instances.end()) throw orvane::Error("Instance not found");
    // Only mods depend on a loader. For any other kind the empty string goes both to the
    // provider's query and to `suits`.
    const auto loader = kind == Kind::Mod ? modrinth::loader(*instance) : std::string();
    const auto& game_version = instance->game_version;
    auto versions =
        curseforge ? core::curseforge::CurseForge(launcher.network())
                         .project_versions(project, game_version, loader)
                   : modrinth::Modrinth(launcher.network()).versions(project, game_version, loader);
    // The providers were already given the game version and loader, but not the kind, so the
    // answer is filtered here as well. `erase_if` keeps the order of what remains, so the sequence
    // is the provider's own.
    std::erase_if(versions, [&](const modrinth::Version& version) {
        return !suits(version, kind, game_version, loader);
    });
    return versions;
}

} // namespace

// The launcher's calls take the version before the kind, while the keys and handler parameters
// have the kind first; keep that in mind when adding an argument.
void add_content_install_commands(Commands& commands) {
    commands.add(
        "content_versions", keys("id", "kind", "project", "curseforge"),
        [](LauncherRef app, orvane::Uuid id, Kind kind, std::string project, bool curseforge) {
            return content_versions(*app, id, kind, project, curseforge);
        });
    // There is no `curseforge` flag here, unlike in the plan and install commands.
    commands.add("content_requirements", keys("id", "kind", "version"),
                 [](LauncherRef app, orvane::Uuid id, Kind kind, std::string version) {
                     return app->content_requirements(id, version, kind);
                 });
    commands.add(
        "content_install_plan", keys("id", "kind", "version", "curseforge"),
        [](LauncherRef app, orvane::Uuid id, Kind kind, std::string version, bool curseforge) {
            return app->content_install_plan(id, version, curseforge, kind);
        });
    // A missing project list is turned into an empty one, so the launcher sees no difference
    // between the two.
    commands.add("install_content", labelled("installing content"),
                 keys("id", "kind", "version", "curseforge", "projects"),
                 [](LauncherRef app, orvane::Uuid id, Kind kind, std::string version,
                    bool curseforge, std::optional<std::vector<std::string>> projects) {
                     return app->install_checked_content(
                         id, version, curseforge, kind,
                         projects.value_or(std::vector<std::string>{}));
                 });
    // This command and the next name their provider themselves and take neither a kind nor a
    // project list.
    commands.add("install_modrinth_mod", labelled("installing a mod"), keys("id", "version"),
                 [](LauncherRef app, orvane::Uuid id, std::string version) {
                     return app->modrinth_install(id, version);
                 });
    commands.add("install_curseforge_mod", labelled("installing a mod"), keys("id", "version"),
                 [](LauncherRef app, orvane::Uuid id, std::string version) {
                     return app->curseforge_install(id, version);
                 });
}

} // namespace orvane_desktop
