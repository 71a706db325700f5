#pragma once

// Quick Play as the version profile offers it: whether a version can open a world or a server
// directly, and the game arguments that do so.

#include "install/rules.hpp"
#include "session/quick_play_targets.hpp"
#include "support/json.hpp"

#include <optional>
#include <string>
#include <vector>

namespace orvane_core::quick_play {

/// Whether `version` can open a destination of `kind`: it has no legacy `minecraftArguments`
/// text and advertises "has_quick_plays_support" with "--quickPlayPath" and the kind's own
/// feature with its argument.
bool supports_target(const orvane::json::Value& version, Kind kind);

/// The game arguments of `profile` (its `arguments.game`) with the Quick Play features set.
/// With a destination, the profile must support it ("This Minecraft version does not support
/// this Quick Play destination") and its target must be valid ("Invalid Quick Play
/// destination"); the target is then given to the game through its own variable.
std::vector<std::string> game_arguments(const orvane::json::Value& profile,
                                        const metadata::Platform& platform,
                                        const metadata::Variables& variables,
                                        const std::optional<Destination>& destination);

} // namespace orvane_core::quick_play
