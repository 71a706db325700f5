#pragma once

// Resource, data and shader packs go through the same dependency resolution as mods, over a
// catalogue that offers only ZIP packs of one kind and hides loaders: every pack version carries
// the one pseudo-loader "content", so only the game version decides.

#include "model/content_kind.hpp"
#include "model/instance.hpp"
#include "providers/modrinth_records.hpp"

#include <string>
#include <vector>

namespace orvane_core::instance_content {

/// The loader text that pack resolution asks for.
inline constexpr std::string_view pack_loader = "content";

/// A provider's catalogue restricted to ZIP packs of one kind.
class PackCatalog : public modrinth::Catalog {
public:
    PackCatalog(const modrinth::Catalog& provider, Kind kind) : provider_(provider), kind_(kind) {}

    /// Fails with "This version or a required dependency is not available as a compatible ZIP
    /// pack; install dependencies separately" for a version that is no pack of the kind.
    modrinth::Version version(const std::string& id) const override;
    /// The project's packs of the kind for the game version; the loader is ignored.
    std::vector<modrinth::Version> versions(const std::string& project,
                                            const std::string& game_version,
                                            const std::string& loader) const override;

private:
    const modrinth::Catalog& provider_;
    Kind kind_;
};

/// The versions that installing the pack version `version_id` brings into the instance: itself
/// and the required packs that it lacks, as the provider describes them. Only managed packs of
/// the kind from the same provider that are still on disk count as installed.
std::vector<modrinth::Version> resolve(const modrinth::Catalog& provider,
                                       const model::Instance& instance,
                                       const std::string& version_id, Kind kind);

} // namespace orvane_core::instance_content
