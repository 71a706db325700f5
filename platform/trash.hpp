#pragma once

#include <filesystem>

namespace orvane::platform {

/// Moves the entry at `path` (a link itself, not its target) to the user's trash through the
/// desktop's trash facility. Fails with the facility's own error text.
void move_to_trash(const std::filesystem::path& path);

} // namespace orvane::platform
