#pragma once

#include "commands/dispatcher.hpp"

namespace orvane_desktop {

/// The players online, the selected account's friends and its friends actions.
void add_social_commands(Commands& commands);

} // namespace orvane_desktop
