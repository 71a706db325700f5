#pragma once

// Stand-in catalogues: a small Modrinth and a small CurseForge, answering their APIs' routes
// with records in the services' own form (further keys included), so that suites and the
// interface's tests can search, list versions, resolve dependencies and download files.
//
//     StandIn services;
//     serve_modrinth(services, {.api_base = modrinth_api, .cdn_host = modrinth_cdn});
//
// Addresses come from the caller, which takes them from the program's table of hosts.

#include "tests/standins/standin.hpp"

#include <string>
#include <string_view>

namespace orvane::standins {

/// What the stand-in Modrinth holds.
namespace modrinth_catalogue {
inline constexpr std::string_view lumen = "LuMenAPI"; // fabric library; a newer beta
inline constexpr std::string_view lumen_release = "LmR1rel01";
inline constexpr std::string_view lumen_beta = "LmB2beta1";
inline constexpr std::string_view lumen_forge = "LmF1forge"; // 1.20.1, forge
inline constexpr std::string_view glowvine = "GlowVine";     // requires Lumen, refuses Dusk
inline constexpr std::string_view glowvine_release = "GvR1rel01";
inline constexpr std::string_view dusk = "DuskLeaf";
inline constexpr std::string_view dusk_release = "DkR1rel01";
inline constexpr std::string_view pebble = "PebbLeRP"; // resource pack
inline constexpr std::string_view pebble_release = "PbR1rel01";
/// A Fabric modpack of Lumen API and Pebble Pack, on the stand-in Fabric loader.
inline constexpr std::string_view lanterns = "LanTernPk";
inline constexpr std::string_view lanterns_release = "LtR1rel01";
inline constexpr std::string_view game_version = "1.21.1";
} // namespace modrinth_catalogue

/// What the stand-in CurseForge holds.
namespace curseforge_catalogue {
inline constexpr std::uint64_t ember = 310001; // a library: a newer beta, an older release
inline constexpr std::uint64_t ember_release = 4100001;
inline constexpr std::uint64_t ember_beta = 4100002;
inline constexpr std::uint64_t hearth = 310002; // requires Ember
inline constexpr std::uint64_t hearth_release = 4100010;
inline constexpr std::uint64_t hearth_manual = 4100012; // served without a download address
inline constexpr std::uint64_t cinder = 310003;         // resource pack
inline constexpr std::uint64_t cinder_release = 4100020;
inline constexpr std::uint64_t technology_category = 412;
inline constexpr std::string_view game_version = "1.20.1";
inline constexpr std::string_view description = "<p>Ember Core lights the forge.</p>";
} // namespace curseforge_catalogue

struct ModrinthHosts {
    std::string api_base; // "https://{host}/v2"
    std::string cdn_host;
};

struct CurseForgeHosts {
    std::string api_base; // "https://{host}/v1"
    std::string website_host;
    std::string file_host;
    std::string image_host; // logos and screenshots
    /// Every API request must carry it in "x-api-key", or it is refused with 403.
    std::string api_key;
};

/// The bytes of a catalogue file, which its hashes and sizes describe.
std::string catalogue_file(std::string_view filename);

void serve_modrinth(StandIn& services, const ModrinthHosts& hosts);
void serve_curseforge(StandIn& services, const CurseForgeHosts& hosts);

} // namespace orvane::standins
