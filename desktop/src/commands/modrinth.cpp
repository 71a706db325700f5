/*
 * Answers the page's catalogue queries by building a short-lived provider client on the launcher's
 * network for each call. Searches and version lists first turn an optional instance id into an
 * InstanceFilter, so that results can be narrowed to one game version and loader. Icons and
 * changelogs choose between CurseForge and Modrinth by the project's prefix; the other commands
 * always ask Modrinth. No state is kept between calls.
 */
#include "commands/modrinth.hpp"

#include "model/instance.hpp"
#include "providers/curseforge.hpp"
#include "providers/modrinth.hpp"
#include "providers/version_rules.hpp"

#include <algorithm>
#include <memory>
#include <vector>

namespace orvane_desktop {

namespace modrinth = orvane_core::modrinth;
namespace curseforge = orvane_core::curseforge;
using orvane_core::Launcher;
using LauncherRef = std::shared_ptr<Launcher>;

// `found` points into the local copy of the list, so the filter must take its strings before that
// copy goes. An absent id returns early without listing the instances.
std::optional<InstanceFilter> instance_filter(const Launcher& launcher,
                                              const std::optional<orvane::Uuid>& id) {
    if (!id) return std::nullopt;
    const auto instances = launcher.list();
    const auto found = std::ranges::find(instances, *id, &orvane_core::model::Instance::id);
    if (found == instances.end()) throw orvane::Error("Instance not found");
    return InstanceFilter{found->game_version, modrinth::loader(*found)};
}

// Turns the throwing check into a yes or no. Only orvane::Error counts as "does not fit"; any
// other exception passes through to the caller.
bool fits(const modrinth::Version& version, const InstanceFilter& filter) {
    try {
        modrinth::compatible(version, filter.game_version, filter.loader);
        return true;
    } catch (const orvane::Error&) {
        return false;
    }
}

// Only the start is compared, so "cf:123" matches and "123" does not. Nothing checks what follows
// the prefix.
bool curseforge_project(std::string_view project) {
    return project.starts_with(curseforge::id_prefix);
}

namespace {

/// The project's versions, newest first; with a filter only those that the instance can use.
std::vector<modrinth::Version> versions(const Launcher& launcher, const std::string& project,
                                        const std::optional<InstanceFilter>& filter) {
    // Without a filter, the game version and loader go to the provider as empty strings.
    const auto wanted = filter.value_or(InstanceFilter{});
    auto listed = modrinth::Modrinth(launcher.network())
                      .versions(project, wanted.game_version, wanted.loader);
    // The local check must be skipped here: `wanted` is empty, so there is no instance to compare
    // the versions with.
    if (!filter) return listed;
    // A version the instance cannot use is left out, never reported.
    std::erase_if(listed, [&](const modrinth::Version& version) { return !fits(version, wanted); });
    return listed;
}

// The whole identifier is passed on, with its prefix still in place for CurseForge.
std::optional<std::string> project_icon(const Launcher& launcher, const std::string& project) {
    if (curseforge_project(project))
        return curseforge::CurseForge(launcher.network()).project_icon(project);
    return modrinth::Modrinth(launcher.network()).project_icon(project);
}

/// A Modrinth version is found by its own identifier; a CurseForge file only within its project.
std::string version_changelog(const Launcher& launcher, const std::string& project,
                              const std::string& version) {
    // The project is needed on this branch only; the Modrinth call below drops it.
    if (curseforge_project(project))
        return curseforge::CurseForge(launcher.network()).version_changelog(project, version);
    return modrinth::Modrinth(launcher.network()).version_changelog(version);
}

} // namespace

void add_modrinth_commands(Commands& commands) {
    commands.add(
        "modrinth_search", keys("query", "kind", "id", "offset", "options"),
        [](LauncherRef app, std::string query, std::string kind, std::optional<orvane::Uuid> id,
           std::uint64_t offset, std::optional<modrinth::SearchOptions> options) {
            // The filter is resolved before the search, so an unknown instance id fails without
            // any search being sent.
            const auto filter = instance_filter(*app, id);
            // The game version and loader are either both given or both absent, because they come
            // from the same filter. Missing search options become a default-constructed set.
            return modrinth::Modrinth(app->network())
                .search_filtered(query, kind,
                                 filter ? std::optional(filter->game_version) : std::nullopt,
                                 filter ? std::optional(filter->loader) : std::nullopt, offset,
                                 options.value_or(modrinth::SearchOptions{}));
        });
    commands.add("modrinth_categories",
                 [](LauncherRef app) { return modrinth::Modrinth(app->network()).categories(); });
    commands.add("modrinth_versions", keys("project", "id"),
                 [](LauncherRef app, std::string project, std::optional<orvane::Uuid> id) {
                     // Without an id the page gets the unfiltered list, and with one only the
                     // versions that pass `fits`.
                     const auto filter = instance_filter(*app, id);
                     return versions(*app, project, filter);
                 });
    commands.add("modrinth_discovery_details", keys("ids"),
                 [](LauncherRef app, std::vector<std::string> ids) {
                     return modrinth::Modrinth(app->network()).discovery_details(ids);
                 });
    commands.add("modrinth_project_members", keys("project"),
                 [](LauncherRef app, std::string project) {
                     return modrinth::Modrinth(app->network()).project_members(project);
                 });
    commands.add("provider_project_icon", keys("project"),
                 [](LauncherRef app, std::string project) { return project_icon(*app, project); });
    commands.add("project_version_changelog", keys("project", "version"),
                 [](LauncherRef app, std::string project, std::string version) {
                     return version_changelog(*app, project, version);
                 });
}

} // namespace orvane_desktop
