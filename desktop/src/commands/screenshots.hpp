#pragma once

#include "app/screenshots.hpp"
#include "commands/dispatcher.hpp"

#include <cstdint>
#include <string>

namespace orvane_desktop::screenshots {

/// Every instance's screenshots, in library order; an instance whose folder cannot be read is
/// named in `unavailable`.
Gallery screenshots(const Library& library);

/// Moves the screenshot to the trash, but only while it is the file the player saw: the same
/// size and modification time. A screenshot already gone counts as deleted.
void delete_screenshot(const Library& library, const orvane::Uuid& instance_id,
                       const std::string& key, std::uint64_t modified, std::uint64_t size);

} // namespace orvane_desktop::screenshots

namespace orvane_desktop {

/// `screenshots`, `delete_screenshot` and `youtube_player_base`.
void add_screenshot_commands(Commands& commands);

} // namespace orvane_desktop
