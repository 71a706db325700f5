/*
 * Refreshes the play history against the current instance list on each read, and shares an
 * instance's log through the network client.
 */
#include "launcher/launcher.hpp"

namespace orvane_core {

std::vector<quick_play::RecentPlay> Launcher::recent_plays() const {
    return history_.with(
        [&](quick_play::History& history) { return history.refresh(root_, list()); });
}

std::string Launcher::share_log(const orvane::Uuid& id, const logs::LogSource& source) const {
    return logs::share(network_.client(), *processes_, instance(id), source);
}

} // namespace orvane_core
