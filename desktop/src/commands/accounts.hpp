#pragma once

#include "commands/dispatcher.hpp"
#include "shell/shell.hpp"

namespace orvane_desktop {

/// The account catalogue, signing in through the Microsoft sign-in window, and skins.
void add_account_commands(Commands& commands, shell::Shell& shell);

} // namespace orvane_desktop
