#pragma once

// Turning the game's own version profile into the profile of the instance's mod loader: Fabric
// from its meta service, Forge and NeoForge by running their official installers once.

#include "install/java.hpp"
#include "model/instance.hpp"
#include "net/network.hpp"
#include "session/process.hpp"
#include "support/json.hpp"
#include "support/uuid.hpp"

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace orvane_core::loaders {

/// How long an official installer may run before it is stopped.
inline constexpr std::chrono::seconds installer_limit{900};

/// The launch profile of `loader` over the game's version profile `base`: `base` itself for
/// the vanilla game, the merged Fabric profile, or the result of `official_installer`.
orvane::json::Value install(const net::Network& network, const model::Loader& loader,
                            orvane::json::Value base, const std::filesystem::path& game_root,
                            const java::Java& java, process::Processes& processes,
                            const orvane::Uuid& instance);

/// Installs Forge (`kind` "forge") or NeoForge ("neoforge") `version` by running its official
/// installer with `java` against `game_root`, unless the receipt of an earlier run still holds,
/// and returns the loader's profile merged over `base`.
orvane::json::Value official_installer(const net::Network& network, std::string_view kind,
                                       std::string_view version, orvane::json::Value base,
                                       const std::filesystem::path& game_root,
                                       const java::Java& java, process::Processes& processes,
                                       const orvane::Uuid& instance);

/// The library paths, relative to "libraries", that a run of the installer must leave behind:
/// the loader profile's artifacts without a download address, "PATCHED" of the install
/// profile's `data`, and its other bracketed coordinates whose files exist.
std::set<std::string> generated_artifacts(const std::filesystem::path& game_root,
                                          const orvane::json::Value& install_profile,
                                          const orvane::json::Value& loader_profile);

} // namespace orvane_core::loaders
