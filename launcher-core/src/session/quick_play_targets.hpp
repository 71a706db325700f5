#pragma once

// Where Quick Play takes the game, and which targets are acceptable. The world-folder rule is
// shared by the folder lookup of a recent world and by the launch arguments.

#include "model/instance.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane_core::quick_play {

/// What a Quick Play destination opens.
enum class Kind { singleplayer, multiplayer };

/// A Quick Play destination: a world folder name inside "saves", or a server address.
struct Destination {
    Kind kind = Kind::singleplayer;
    std::string target;
};

/// A world folder name: 1 to 255 bytes, not "." or "..", not beginning with "-", without
/// control characters (U+0000-U+001F, U+007F-U+009F) and without "/", ":" or "\".
bool valid_world_folder(std::string_view name);

/// A server address: 1 to 255 bytes, not beginning with "-", without white space or control
/// characters and without "#", "/", "?", "@" or "\".
bool valid_server_address(std::string_view address);

/// The rule of the destination's kind.
bool valid_target(const Destination& destination);

/// The world folder "saves/{name}" of the instance's game directory. Fails with "Invalid Quick
/// Play world folder" for a name against the rule, with the path rules' errors, and with "This
/// world no longer exists" unless its "level.dat" is a file.
std::filesystem::path world_path(const model::Instance& instance, std::string_view name);

} // namespace orvane_core::quick_play
