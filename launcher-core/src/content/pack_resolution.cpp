/*
 * Lets the mod resolver work on packs by rewriting what it sees: versions read through the
 * catalogue and the packs already installed both go through the same rewrite, so their loaders
 * compare equal. The final step leaves out versions whose ids are already installed and fetches
 * the others again from the unwrapped provider, so callers receive the provider's own records.
 */
#include "content/pack_resolution.hpp"

#include "content/instance_content.hpp"
#include "content/managed_list.hpp"
#include "files/paths.hpp"
#include "providers/resolution.hpp"
#include "support/error.hpp"

#include <algorithm>
#include <set>

namespace orvane_core::instance_content {

namespace fs = std::filesystem;
using modrinth::Version;

namespace {

Version as_pack(Version version) {
    version.loaders = {std::string(pack_loader)};
    version.environment.clear();
    return version;
}

bool from_curseforge(const std::string& id) {
    return id.starts_with("cf:");
}

/// The managed packs of the kind still on disk, from the provider of `version_id`.
std::vector<Version> installed_packs(const model::Instance& instance, Kind kind,
                                     const std::string& version_id) {
    const auto prefix = std::string(folder(kind)) + "/";
    std::vector<Version> installed;
    for (const auto& entry : modpack::shared_files(instance)) {
        if (!entry.path.starts_with(prefix)) continue;
        const auto path = store::lexical_join(instance.directory, entry.path);
        std::error_code code;
        // A failed status call yields a type that is not a regular file, so a deleted or
        // unreadable pack counts as not installed and can be brought in again.
        if (!fs::is_regular_file(fs::status(path, code)) || !entry.version) continue;
        // For a requested "cf:12" only entries with "cf:" ids stay; for an id without that prefix
        // only the others do.
        if (from_curseforge(entry.version->id) != from_curseforge(version_id)) continue;
        installed.push_back(as_pack(*entry.version));
    }
    return installed;
}

} // namespace

Version PackCatalog::version(const std::string& id) const {
    auto found = provider_.version(id);
    if (!accepts_version(kind_, found))
        throw orvane::Error("This version or a required dependency is not available as a "
                            "compatible ZIP pack; install dependencies separately");
    return as_pack(std::move(found));
}

std::vector<Version> PackCatalog::versions(const std::string& project,
                                           const std::string& game_version,
                                           const std::string&) const {
    std::vector<Version> packs;
    for (auto& version : provider_.versions(project, game_version, "")) {
        // The check has to see the provider's real loaders, so it runs before the rewrite replaces
        // them.
        if (accepts_version(kind_, version)) packs.push_back(as_pack(std::move(version)));
    }
    return packs;
}

std::vector<Version> resolve(const modrinth::Catalog& provider, const model::Instance& instance,
                             const std::string& version_id, Kind kind) {
    const auto installed = installed_packs(instance, kind, version_id);
    const PackCatalog catalog(provider, kind);
    const auto resolved = modrinth::resolve(catalog, version_id, instance.game_version,
                                            std::string(pack_loader), installed);
    std::set<std::string> present;
    for (const auto& version : installed) present.insert(version.id);
    std::vector<Version> versions;
    for (const auto& version : resolved) {
        // The resolved versions carry the pseudo-loader and an emptied environment, so each new
        // one is asked for again by id.
        if (!present.contains(version.id)) versions.push_back(provider.version(version.id));
    }
    return versions;
}

} // namespace orvane_core::instance_content
