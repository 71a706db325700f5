#pragma once

#include "commands/dispatcher.hpp"
#include "shell/shell.hpp"

namespace orvane_desktop {

/// The account catalogue and signing in through the Microsoft sign-in window.
void add_account_commands(Commands& commands, shell::Shell& shell);

} // namespace orvane_desktop
