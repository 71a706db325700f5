/*
 * Registers the commands that query the CurseForge catalogue. Each body except
 * `curseforge_available` takes the shared launcher, builds a temporary client through `client` and
 * returns what one client method gives, which the dispatcher turns into JSON. Those bodies carry
 * no label, so they run on the command pool and hold no operation while they wait for the network.
 * No client is kept between calls.
 */
#include "commands/curseforge.hpp"

#include "commands/modrinth.hpp"
#include "launcher/launcher.hpp"
#include "providers/curseforge.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace orvane_desktop {

namespace {

namespace modrinth = orvane_core::modrinth;
using orvane_core::curseforge::CurseForge;
using LauncherRef = std::shared_ptr<orvane_core::Launcher>;

/// A client for one call; building it fails when no usable API key is configured.
CurseForge client(const orvane_core::Launcher& launcher) {
    // The client is built over the launcher's own network object. In every body the `app`
    // parameter holds the launcher until the temporary client is gone.
    return CurseForge(launcher.network());
}

} // namespace

void add_curseforge_commands(Commands& commands) {
    // Takes no launcher and builds no client, so it can answer even when building one would fail.
    commands.add("curseforge_available", synchronous,
                 [] { return orvane_core::curseforge::configured(); });
    commands.add("curseforge_search", keys("query", "kind", "offset", "options"),
                 [](LauncherRef app, std::string query, std::string kind, std::uint64_t offset,
                    modrinth::SearchOptions options) {
                     return client(*app).search(query, kind, offset, options);
                 });
    commands.add("curseforge_categories", keys("kind"),
                 [](LauncherRef app, std::string kind) { return client(*app).categories(kind); });
    commands.add("curseforge_versions", keys("project", "id"),
                 [](LauncherRef app, std::string project, std::optional<orvane::Uuid> id) {
                     // `id` may be absent or null. If `instance_filter` yields nothing, a default
                     // filter stands in, so the call below always has both fields to pass.
                     const auto filter = instance_filter(*app, id).value_or(InstanceFilter{});
                     return client(*app).project_versions(project, filter.game_version,
                                                          filter.loader);
                 });
    commands.add("curseforge_version_downloads", keys("project", "page"),
                 [](LauncherRef app, std::string project, std::uint32_t page) {
                     return client(*app).version_downloads(project, page);
                 });
    commands.add("curseforge_project_description", keys("project"),
                 [](LauncherRef app, std::string project) {
                     return client(*app).project_description(project);
                 });
    commands.add("curseforge_project_metadata", keys("project"),
                 [](LauncherRef app, std::string project) {
                     return client(*app).project_metadata(project);
                 });
}

} // namespace orvane_desktop
