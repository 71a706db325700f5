#pragma once

#include "commands/dispatcher.hpp"

namespace orvane_desktop {

/// The disk-usage report, its saved copy, and the manual cleanup of unused downloads.
void add_storage_commands(Commands& commands);

} // namespace orvane_desktop
