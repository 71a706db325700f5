#pragma once

#include "commands/dispatcher.hpp"
#include "shell/shell.hpp"

namespace orvane_desktop {

/// The launcher's self-update: status, check, download, development access and restart.
void add_update_commands(Commands& commands, shell::Shell& shell);

} // namespace orvane_desktop
