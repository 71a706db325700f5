#pragma once

#include "commands/dispatcher.hpp"

namespace orvane_desktop {

/// The CurseForge catalogue: `curseforge_available`, which answers at once, and
/// `curseforge_search`, `curseforge_categories`, `curseforge_versions`,
/// `curseforge_version_downloads`, `curseforge_project_description` and
/// `curseforge_project_metadata`, which build a client for each call over the shared
/// `Launcher`'s network client and change nothing. Without an API key every one of them but
/// `curseforge_available` fails before it sends a request.
void add_curseforge_commands(Commands& commands);

} // namespace orvane_desktop
