#pragma once

// One installable version of each mod loader for one game version, on the loaders' real
// addresses: the Fabric meta service's list, launch profile and library; the Forge and NeoForge
// Maven metadata with an official installer that is the stand-in installer; Forge's promotions.
// Each loader's launch profile keeps the main class it is given, so that the stand-in game
// still plays under a loader.

#include "tests/standins/standin.hpp"

#include <string>
#include <string_view>

namespace orvane::standins {

struct LoaderHosts {
    std::string fabric_meta;
    std::string forge_maven;
    std::string forge_promotions;
    std::string neoforge_maven;
};

/// The versions served for the game version "{game}".
struct LoaderCatalogue {
    static constexpr std::string_view fabric = "0.16.10";
    /// Forge's version is "{game}-{forge_build}"; NeoForge's is derived from the game version.
    static constexpr std::string_view forge_build = "52.0.1";
    static constexpr std::string_view neoforge_build = "77";
};

/// Serves the loaders of game version `game` (a release such as 1.21.1). `main_class` is the
/// launch profiles' main class.
void serve_loader_catalogues(StandIn& services, const LoaderHosts& hosts, std::string_view game,
                             std::string_view main_class);

} // namespace orvane::standins
