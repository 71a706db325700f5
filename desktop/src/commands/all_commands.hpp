#pragma once

#include "commands/dispatcher.hpp"
#include "shell/shell.hpp"

namespace orvane_desktop {

/// Registers every command of the interface: the whole set that the page may call.
void add_all_commands(Commands& commands, shell::Shell& shell);

} // namespace orvane_desktop
