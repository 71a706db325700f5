#pragma once

#include "commands/dispatcher.hpp"
#include "shell/shell.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane_desktop {

/// The file name a skin called `name` is first offered under: at most its first 64 characters,
/// with control and reserved characters as underscores and no blanks or full stops at either
/// end, then ".png"; "skin.png" when nothing is left.
std::string skin_file_name(std::string_view name);

/// The path of a "file:" URL; fails with "URL is not a valid path" for any other location.
std::filesystem::path path_of_file_url(std::string_view url);

/// Players' public skins and profiles, skin pictures, saving a skin's PNG where the player
/// chooses (through the save dialog of the calling window), and the signed-in account's skin and
/// cape.
void add_skin_commands(Commands& commands, shell::Shell& shell);

} // namespace orvane_desktop
