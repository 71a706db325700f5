#pragma once

#include "commands/dispatcher.hpp"

namespace orvane_desktop {

/// Reviewing, previewing and applying updates of an instance's mods.
void add_mod_update_commands(Commands& commands);

} // namespace orvane_desktop
