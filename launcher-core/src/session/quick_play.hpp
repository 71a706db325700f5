#pragma once

// The recent-play history: the worlds and servers the player joined lately, gathered from the
// Quick Play log that the game writes into each instance's game directory and kept in
// "recent-play.json" of the data directory, newest first.

#include "model/instance.hpp"
#include "session/quick_play_targets.hpp"
#include "support/json.hpp"
#include "support/uuid.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_core::quick_play {

/// One recent play of an instance: a world folder or a server address it joined.
struct RecentPlay {
    Kind kind = Kind::singleplayer;
    /// Stays the same while the play is kept, so the interface can name it.
    orvane::Uuid id{};
    orvane::Uuid instance_id{};
    std::string game_version;
    std::string target;
    std::string name;
    /// ISO-8601 in UTC, ending in "Z".
    std::string last_played;

    Destination destination() const { return {kind, target}; }
    bool operator==(const RecentPlay&) const = default;
};
BOOST_DESCRIBE_STRUCT(RecentPlay, (),
                      (kind, id, instance_id, game_version, target, name, last_played))

inline constexpr std::size_t max_recent_plays = 64;

/// The Quick Play log of an instance, relative to its game directory: the launch arguments
/// name it after the instance's game version.
std::string log_path(std::string_view game_version);

/// The recent-play history. It keeps nothing in memory: each refresh starts from the file, so
/// the owner only has to keep two refreshes from running at once.
class History {
public:
    /// Reads "recent-play.json" in `data_directory`, merges the Quick Play log of each instance
    /// and writes the file back when that changed it; returns the plays, newest first.
    ///
    /// A play is the same when its instance, game version, kind and target are; it keeps its
    /// id and takes the log's name and time. Plays of instances not in `instances`, realms and
    /// targets that Quick Play would refuse are dropped, logs that cannot be read (missing or
    /// half written) are passed over, and at most `max_recent_plays` are kept. An unreadable
    /// "recent-play.json" fails and is left untouched.
    std::vector<RecentPlay> refresh(const std::filesystem::path& data_directory,
                                    const std::vector<model::Instance>& instances);
};

/// The folder of world `name` in the instance's "saves" folder. Fails with "Invalid Quick Play
/// world folder" for a name Quick Play refuses, with the path rules' errors, and with "This
/// world no longer exists" unless the folder holds a "level.dat" file.
std::filesystem::path world_path(const model::Instance& instance, std::string_view name);

/// The world's "icon.png" as a PNG data URL; nothing when the world or its icon cannot be read.
std::optional<std::string> world_icon(const model::Instance& instance, std::string_view target);

} // namespace orvane_core::quick_play
