#pragma once

#include "commands/dispatcher.hpp"
#include "shell/shell.hpp"

namespace orvane_desktop {

/// Saved and live game logs, and the log window of an instance.
void add_log_commands(Commands& commands, shell::Shell& shell);

} // namespace orvane_desktop
