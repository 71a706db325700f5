#pragma once

#include "commands/dispatcher.hpp"

namespace orvane_desktop {

/// Installing content into an instance: `content_versions` (a project's versions that suit the
/// instance and kind), `content_install_plan` (the dependencies an install would add),
/// `content_requirements` (the CurseForge files to download in a browser first), and the
/// labelled installs `install_content`, `install_modrinth_mod` and `install_curseforge_mod`,
/// which answer the number of files placed.
void add_content_install_commands(Commands& commands);

} // namespace orvane_desktop
