#pragma once

#include "commands/dispatcher.hpp"
#include "shell/shell.hpp"
#include "support/uuid.hpp"

namespace orvane_desktop {

/// Saved and live game logs, and the log window of an instance.
void add_log_commands(Commands& commands, shell::Shell& shell);

/// Brings the log window of the instance forward, or opens it showing `name` in its title.
void open_log_window(shell::Shell& shell, const orvane::Uuid& id, const std::string& name);

} // namespace orvane_desktop
