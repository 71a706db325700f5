#pragma once

#include "commands/dispatcher.hpp"

namespace orvane_desktop {

/// An instance's content: the listings, icons and membership queries, which change nothing, and
/// the changes to single files and the removals with undo, which run through the launcher's
/// instance-change checks as labelled operations.
void add_content_commands(Commands& commands);

} // namespace orvane_desktop
