#include "content/pack_resolution.hpp"

#include "content/instance_content.hpp"
#include "content/managed_list.hpp"
#include "files/paths.hpp"
#include "providers/resolution.hpp"
#include "support/error.hpp"

#include <algorithm>
#include <filesystem>

namespace orvane_core::instance_content {

namespace fs = std::filesystem;
using modrinth::Version;

namespace {

constexpr const char* pack_loader = "content";

Version as_pack(Version version) {
    version.loaders = {pack_loader};
    version.environment.clear();
    return version;
}

bool from_curseforge(const Version& version) {
    return version.id.starts_with("cf:");
}

/// The recorded versions of the kind's managed packs whose file is in the instance.
std::vector<Version> installed_packs(const model::Instance& instance, Kind kind) {
    const auto prefix = std::string(folder(kind)) + "/";
    std::vector<Version> installed;
    for (auto& file : modpack::shared_files(instance)) {
        if (!file.path.starts_with(prefix)) continue;
        const auto path = store::lexical_join(instance.directory, file.path);
        std::error_code code;
        if (fs::is_regular_file(fs::status(path, code)) && file.version)
            installed.push_back(as_pack(std::move(*file.version)));
    }
    return installed;
}

} // namespace

Version PackCatalog::version(const std::string& id) const {
    auto version = provider_.version(id);
    if (!accepts_version(kind_, version))
        throw orvane::Error("This version or a required dependency is not available as a "
                            "compatible ZIP pack; install dependencies separately");
    return as_pack(std::move(version));
}

std::vector<Version> PackCatalog::versions(const std::string& project,
                                           const std::string& game_version,
                                           const std::string&) const {
    std::vector<Version> packs;
    for (auto& version : provider_.versions(project, game_version, "")) {
        if (accepts_version(kind_, version)) packs.push_back(as_pack(std::move(version)));
    }
    return packs;
}

std::vector<Version> resolve(const modrinth::Catalog& provider, const model::Instance& instance,
                             const std::string& version_id, Kind kind) {
    auto installed = installed_packs(instance, kind);
    const bool curseforge = version_id.starts_with("cf:");
    std::erase_if(installed,
                  [&](const Version& version) { return from_curseforge(version) != curseforge; });
    const auto resolved = modrinth::resolve(PackCatalog(provider, kind), version_id,
                                            instance.game_version, pack_loader, installed);
    std::vector<Version> added;
    for (const auto& version : resolved) {
        if (std::ranges::find(installed, version.id, &Version::id) != installed.end()) continue;
        added.push_back(provider.version(version.id));
    }
    return added;
}

} // namespace orvane_core::instance_content
