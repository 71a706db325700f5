#pragma once

#include "commands/dispatcher.hpp"
#include "shell/shell.hpp"

namespace orvane_desktop {

/// The modpack commands: the one-call installs `preview_pack`, `install_modrinth_pack`,
/// `install_curseforge_pack` and `import_modrinth_pack`; and the resumable install with its
/// progress channel, `install_pack`, with `pending_pack_installs`, `pause_pack_install`,
/// `dismiss_pack_install` and `curseforge_requirements`.
void add_modpack_commands(Commands& commands, shell::Shell& shell);

} // namespace orvane_desktop
