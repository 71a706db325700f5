#pragma once

// Where Quick Play takes the game, and which targets are acceptable. The world-folder rule is
// shared by the folder lookup of a recent world and by the launch arguments.

#include <boost/describe/enum.hpp>

#include <string>
#include <string_view>

namespace orvane_core::quick_play {

/// What a Quick Play destination opens.
enum class Kind { singleplayer, multiplayer };
BOOST_DESCRIBE_ENUM(Kind, singleplayer, multiplayer)

/// A Quick Play destination: a world folder name inside "saves", or a server address.
struct Destination {
    Kind kind = Kind::singleplayer;
    std::string target;
};

// Neither kind of target may hold "${": the launch fills such placeholders with the player's
// name and sign-in token, which a crafted world or server name would then carry to a server.

/// A world folder name: 1 to 255 bytes, not "." or "..", not beginning with "-", without
/// control characters (U+0000-U+001F, U+007F-U+009F), without "/", ":" or "\" and without "${".
bool valid_world_folder(std::string_view name);

/// A server address: 1 to 255 bytes, not beginning with "-", without white space or control
/// characters, without "#", "/", "?", "@" or "\" and without "${".
bool valid_server_address(std::string_view address);

/// The rule of the destination's kind.
bool valid_target(const Destination& destination);

} // namespace orvane_core::quick_play
