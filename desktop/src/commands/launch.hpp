#pragma once

#include "commands/dispatcher.hpp"
#include "launcher/launcher.hpp"
#include "session/quick_play.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvane_desktop {

/// How Play prepares an instance: the core's own account catalogue and install pipeline, unless
/// a test stands in for them.
using Preparation = std::function<orvane_core::install::Prepared(
    const std::shared_ptr<orvane_core::Launcher>& launcher, const orvane::Uuid& id, bool launch,
    const std::optional<orvane::Uuid>& recent)>;

/// A recent play as the home view shows it: the play and its world's icon.
struct RecentPlayView : orvane_core::quick_play::RecentPlay {
    /// A PNG data URL, for a world of an instance that still exists.
    std::optional<std::string> icon;
};
BOOST_DESCRIBE_STRUCT(RecentPlayView, (orvane_core::quick_play::RecentPlay), (icon))

/// Starting games and watching them.
void add_launch_commands(Commands& commands, Preparation prepare = {});

/// The line a launch leaves in the game's log: where the time from the Play click to the game's
/// start went. The click's part is left out when the page's clock could not give it.
std::string launch_timing_line(std::optional<std::chrono::milliseconds> play_to_request,
                               std::chrono::milliseconds queued, std::chrono::milliseconds native);

/// The time from the Play click, as the page's wall clock gives it in Unix milliseconds, to
/// `now`; nothing when the click lies after `now` (a clock set back).
std::optional<std::chrono::milliseconds> play_to_request(std::optional<std::uint64_t> clicked_at,
                                                         std::chrono::system_clock::time_point now);

} // namespace orvane_desktop
