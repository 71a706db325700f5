#pragma once

// Which versions of a mod loader exist for a game version, and where the Forge and NeoForge
// artifacts of a game version live. Nothing is cached or written: every call asks anew.

#include "net/network.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The Maven metadata records stand beside the catalogue rather than inside it, so that the
// catalogue's own `versions` can carry that name.
namespace orvane_core::versions {

/// The part of a "maven-metadata.xml" document that lists an artifact's versions.
struct Versions {
    std::vector<std::string> version; // in document order
};
struct Versioning {
    Versions versions;
};
struct Metadata {
    Versioning versioning;
};

/// Reads Maven metadata. `versioning`, its `versions` and at least one `version` are required,
/// and neither of the first two may appear twice; other elements are ignored.
Metadata read(std::string_view xml);

} // namespace orvane_core::versions

namespace orvane_core::loaders {

/// One row of the catalogue.
struct LoaderVersion {
    std::string version;      // as the source lists it, such as 1.20.1-47.2.0
    bool latest = false;      // the first row only
    bool recommended = false; // named as recommended by the Forge promotions
};
BOOST_DESCRIBE_STRUCT(LoaderVersion, (), (version, latest, recommended))

/// Where a game version's Forge or NeoForge artifact lives.
struct InstallerSource {
    std::string repository; // base URL of the artifact in its Maven repository, no trailing "/"
    std::string artifact;   // "forge" or "neoforge"
    std::string prefix;     // every loader version of the game version begins with it
};

/// The order of loader versions: the numbers of the version after the game's "{game}-" prefix,
/// then releases above builds with a suffix (21.1.0 above 21.1.0-beta).
struct SortKey {
    std::vector<std::uint32_t> numbers;
    bool release = false;
    auto operator<=>(const SortKey&) const = default;
};
SortKey sort_key(std::string_view version, std::string_view game);

/// The Forge (kind "forge") or NeoForge (any other kind) artifact of a game version. Fails with
/// "NeoForge requires a release Minecraft version" or "NeoForge does not support Minecraft {}".
InstallerSource installer_source(std::string_view game, std::string_view kind);

/// The loader versions of a Fabric meta answer, in the service's order.
std::vector<std::string> fabric_versions(const orvane::json::Value& answer);

/// The versions of Maven metadata that belong to the game version, highest first, without
/// snapshots and repeats.
std::vector<std::string> game_versions(const versions::Metadata& metadata, std::string_view game,
                                       std::string_view prefix);

/// The raw loader versions for a game version and kind ("vanilla", "fabric", "forge",
/// "neoforge"). Fails with "Invalid version identifier" or "Unknown loader" before any request.
std::vector<std::string> versions(const net::Network& network, std::string_view game,
                                  std::string_view kind);

/// Rows for the versions; `promotions` (null when there are none) flags the recommended one.
std::vector<LoaderVersion> annotate_versions(const std::vector<std::string>& versions,
                                             std::string_view game,
                                             const orvane::json::Value* promotions);

/// The catalogue of a loader for a game version, with Forge's recommended version flagged when
/// its promotions can be read.
std::vector<LoaderVersion> version_catalog(const net::Network& network, std::string_view game,
                                           std::string_view kind);

} // namespace orvane_core::loaders
