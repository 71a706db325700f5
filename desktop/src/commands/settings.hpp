#pragma once

#include "commands/dispatcher.hpp"
#include "shell/shell.hpp"

namespace orvane_desktop {

/// The launcher settings and the data directory.
void add_settings_commands(Commands& commands, shell::Shell& shell);

} // namespace orvane_desktop
