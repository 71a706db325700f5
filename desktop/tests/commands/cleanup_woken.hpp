#pragma once

#include "support/time.hpp"
#include "updates/cache_cleanup.hpp"

#include <chrono>
#include <future>
#include <stop_token>

namespace orvane_desktop {

/// Whether the download-cache cleanup loop has been woken since it last looked. A command's
/// wake-up is already there when the command has answered, so a short patience shows its
/// absence.
inline bool cleanup_woken(cache_cleanup::CacheCleanup& cleanup,
                          std::chrono::seconds patience = std::chrono::seconds(30)) {
    orvane::ManualClock never_moves;
    std::stop_source stop;
    auto woken = std::async(std::launch::async, [&] {
        return cleanup.wait(never_moves, std::chrono::hours(1), stop.get_token());
    });
    const bool ready = woken.wait_for(patience) == std::future_status::ready;
    stop.request_stop();
    return ready && woken.get().has_value();
}

} // namespace orvane_desktop
