#pragma once

// The game's assets: the asset index the profile names, every object of it in the shared,
// content-addressed object folder, and the named copies that old game versions read.

#include "model/instance.hpp"
#include "net/network.hpp"
#include "support/json.hpp"

#include <filesystem>
#include <string>

namespace orvane_core::install {

/// Most worker threads of one asset phase.
inline constexpr std::size_t asset_workers = 8;

/// Installs the assets of `profile` below "assets" of `game_root` and returns the asset index
/// id. Objects are fetched on up to eight workers, each with a contiguous chunk, through a copy
/// of `network` whose sinks are silent; `network`'s progress sink hears every 25th object and
/// the last. The first failing chunk, in chunk order, gives the error.
std::string install_assets(const net::Network& network, const orvane::json::Value& profile,
                           const std::filesystem::path& game_root, const model::Instance& instance);

/// Makes the named copy `destination` of the object `source`. An existing copy is kept when it
/// has `hash` and refused with "Existing resource differs; refusing to overwrite {}" otherwise.
void copy_asset(const net::Network& network, const std::filesystem::path& source,
                const std::filesystem::path& destination, const std::string& hash);

} // namespace orvane_core::install
