#pragma once

#include "commands/dispatcher.hpp"
#include "shell/shell.hpp"

namespace orvane_desktop {

/// Instances, game and loader versions, Java runtimes and memory.
void add_instance_commands(Commands& commands, shell::Shell& shell);

} // namespace orvane_desktop
