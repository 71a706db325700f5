#pragma once

// Resource, data and shader packs are resolved like mods, over either catalogue, but only ZIP
// packs of the kind may be chosen and the mod loader plays no part: every pack version is given
// the one loader "content" and no environment, so that it is matched on the game version alone.

#include "model/content_kind.hpp"
#include "model/instance.hpp"
#include "providers/modrinth_records.hpp"

#include <string>
#include <vector>

namespace orvane_core::instance_content {

/// A catalogue (Modrinth's or CurseForge's) seen through one pack kind: it hands out only the
/// versions that carry a ZIP pack of that kind, under the loader "content".
class PackCatalog : public modrinth::Catalog {
public:
    PackCatalog(const modrinth::Catalog& provider, Kind kind) : provider_(provider), kind_(kind) {}

    /// Fails with "This version or a required dependency is not available as a compatible ZIP
    /// pack; install dependencies separately" for a version that is no pack of the kind.
    modrinth::Version version(const std::string& id) const override;
    /// The project's pack versions for the game version, newest first; `loader` is ignored.
    std::vector<modrinth::Version> versions(const std::string& project,
                                            const std::string& game_version,
                                            const std::string& loader) const override;

private:
    const modrinth::Catalog& provider_;
    Kind kind_;
};

/// The versions a pack install of `version_id` adds to the instance: the selected one and the
/// dependencies it still needs, as the provider describes them. Installed packs of the kind count
/// only when their file is there and they come from the same provider.
std::vector<modrinth::Version> resolve(const modrinth::Catalog& provider,
                                       const model::Instance& instance,
                                       const std::string& version_id, Kind kind);

} // namespace orvane_core::instance_content
