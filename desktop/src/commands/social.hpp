#pragma once

#include "backend-protocol/records.hpp"
#include "commands/dispatcher.hpp"
#include "support/uuid.hpp"

#include <cstdint>
#include <memory>

namespace orvane_core {
class Launcher;
}

namespace orvane_desktop {

/// The players online; answers with no account signed in.
std::int64_t social_count(std::shared_ptr<orvane_core::Launcher> app);
/// The friends state of the selected account, whose profile id `account` must be.
orvane_backend_protocol::Snapshot social_snapshot(std::shared_ptr<orvane_core::Launcher> app,
                                                  orvane::Uuid account);
/// Sends one friends action on behalf of the selected account.
void social_change(std::shared_ptr<orvane_core::Launcher> app, orvane::Uuid account,
                   orvane_backend_protocol::Action action);

/// The players online, the selected account's friends and its friends actions.
void add_social_commands(Commands& commands);

} // namespace orvane_desktop
