#pragma once

// The log window of an instance: one per instance, found again by its label.

#include "shell/shell.hpp"
#include "support/uuid.hpp"

#include <string>

namespace orvane_desktop::log_window {

/// Brings the log window of the instance forward, or opens it showing `name` in its title.
void open_log_window(shell::Shell& shell, const orvane::Uuid& id, const std::string& name);

} // namespace orvane_desktop::log_window
