/*
 * Registers the commands that start, watch and stop games, and those that list recent plays and
 * query their servers. The `prepare` command carries the main path: it notes the request time,
 * runs the preparation inside an operation, writes a timing line for a launch, then tells the
 * window lifecycle and answers with a trimmed plan. Durations within the process come from the
 * steady clock, while the click time from the page is compared with the wall clock.
 */
#include "commands/launch.hpp"

#include "app/window_lifecycle.hpp"
#include "model/settings.hpp"
#include "session/quick_play.hpp"
#include "session/server_status.hpp"
#include "updates/update_activity.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace orvane_desktop {
namespace {

using orvane::Uuid;
using orvane_core::Launcher;
using LauncherRef = std::shared_ptr<Launcher>;
using std::chrono::milliseconds;
using Steady = std::chrono::steady_clock;

// Drops the fraction, so 40.9 ms counts as 40.
milliseconds whole_milliseconds(Steady::duration elapsed) {
    return std::chrono::duration_cast<milliseconds>(elapsed);
}

/// The two settings the window lifecycle reads at each launch; nothing when they cannot be read.
std::optional<window_lifecycle::LaunchSettings> launch_settings(const Launcher& launcher) {
    // Called once the preparation has succeeded, so settings that fail to load with an
    // `orvane::Error` do not turn a started game into an error answer. Other exceptions still pass
    // through.
    try {
        const auto settings = orvane_core::settings::Settings::load(launcher.root());
        return window_lifecycle::LaunchSettings{.minimize_on_launch = settings.minimize_on_launch,
                                                .restore_on_exit = settings.restore_on_exit};
    } catch (const orvane::Error&) {
        return std::nullopt;
    }
}

/// Prepares the instance as the operation "preparing Minecraft" and, for a launch, records where
/// the time went.
orvane_core::install::Prepared prepare_timed(const LauncherRef& app, const Uuid& id, bool launch,
                                             const std::optional<Uuid>& recent,
                                             const Preparation& prepare,
                                             Steady::time_point requested,
                                             std::optional<milliseconds> play_to_request) {
    // Held until this function returns or throws, so the operation covers the preparation and the
    // log line. When it is refused, nothing has been prepared yet.
    const auto operation = update_activity::operation("preparing Minecraft");
    // Runs from `requested` to the moment the operation is held, and must be taken before
    // `prepare` starts.
    const auto queued = whole_milliseconds(Steady::now() - requested);
    auto plan = prepare(app, id, launch, recent);
    if (launch) {
        // The total less the queued part: 1240 ms since the request with 40 ms queued leaves 1200
        // ms.
        const auto native =
            std::max(whole_milliseconds(Steady::now() - requested) - queued, milliseconds::zero());
        // Reached only when `prepare` returned, so a failed launch leaves no timing line.
        app->processes()->launcher_log(id, launch_timing_line(play_to_request, queued, native));
    }
    return plan;
}

/// The plan as the page receives it: the Java runtime named by its executable alone.
orvane::json::Value plan_view(const orvane_core::install::Prepared& plan) {
    auto view = orvane::json::to_value(plan);
    // Replaces the whole `java` member with the path; the plan must serialise to an object for
    // this to work.
    view.as_object()["java"] = orvane::json::to_value(plan.java.path);
    return view;
}

// The icon stays empty for a multiplayer play and for a world whose instance is no longer in the
// list. In either case the play itself is still shown.
RecentPlayView recent_play_view(const orvane_core::quick_play::RecentPlay& play,
                                const std::vector<orvane_core::model::Instance>& instances) {
    RecentPlayView view{play, std::nullopt};
    if (play.kind == orvane_core::quick_play::Kind::singleplayer) {
        const auto instance =
            std::ranges::find(instances, play.instance_id, &orvane_core::model::Instance::id);
        if (instance != instances.end()) {
            view.icon = orvane_core::quick_play::world_icon(*instance, play.target);
        }
    }
    return view;
}

std::vector<RecentPlayView> recent_play_views(const Launcher& launcher) {
    // Listed once and shared by all the plays, so the views agree on which instances exist.
    const auto instances = launcher.list();
    std::vector<RecentPlayView> views;
    for (const auto& play : launcher.recent_plays()) {
        views.push_back(recent_play_view(play, instances));
    }
    return views;
}

/// The live status of the server of a recent multiplayer play.
orvane_core::server_status::Status recent_server_status(Launcher& launcher, const Uuid& id) {
    const auto plays = launcher.recent_plays();
    // The kind must match as well as the id: the id of a singleplayer play ends in the same error
    // as an unknown one, since its target is a world and not a server.
    const auto play = std::ranges::find_if(plays, [&](const auto& each) {
        return each.id == id && each.kind == orvane_core::quick_play::Kind::multiplayer;
    });
    if (play == plays.end()) throw orvane::Error("Recent server no longer exists");
    const auto protocol = orvane_core::server_status::protocol(launcher.root(), play->game_version);
    return launcher.server_statuses().get(play->target, protocol);
}

} // namespace

std::string launch_timing_line(std::optional<milliseconds> play_to_request, milliseconds queued,
                               milliseconds native) {
    const auto click = play_to_request
                           ? fmt::format("{} ms from Play to request, ", play_to_request->count())
                           : std::string();
    // With 35, 40 and 1200 the brackets hold "35 ms from Play to request, 40 ms queued, 1200 ms in
    // native preparation and spawn"; without a click time they begin at "40 ms queued".
    return fmt::format(
        "Minecraft process started ({}{} ms queued, {} ms in native preparation and spawn).", click,
        queued.count(), native.count());
}

std::optional<milliseconds> play_to_request(std::optional<std::uint64_t> clicked_at,
                                            std::chrono::system_clock::time_point now) {
    if (!clicked_at) return std::nullopt;
    const auto since_epoch =
        std::chrono::duration_cast<milliseconds>(now.time_since_epoch()).count();
    // The sign is tested first, because a negative time cast to unsigned would become huge and
    // pass the comparison. A click at 1000 seen at 1035 gives 35 ms, one at 1035 gives zero, and
    // one at 1036 gives nothing. The subtraction below therefore cannot wrap.
    if (since_epoch < 0 || static_cast<std::uint64_t>(since_epoch) < *clicked_at) {
        return std::nullopt;
    }
    return milliseconds(static_cast<std::uint64_t>(since_epoch) - *clicked_at);
}

void add_launch_commands(Commands& commands, Preparation prepare) {
    // An empty function is the header's default and selects the launcher's own pipeline. It must
    // be replaced before the body captures it, as calling an empty `std::function` throws.
    if (!prepare) {
        prepare = [](const LauncherRef& app, const Uuid& id, bool launch,
                     const std::optional<Uuid>& recent) {
            return Launcher::prepare_with_recent(app, id, launch, recent);
        };
    }
    // Runs unlabelled: the operation covers the preparation and its timing line, while telling
    // the window lifecycle and answering follow outside it.
    commands.add(
        "prepare", keys("id", "launch", "recent", "clickedAt"),
        [prepare = std::move(prepare)](
            LauncherRef app, std::shared_ptr<window_lifecycle::Lifecycle> lifecycle, Uuid id,
            bool launch, std::optional<Uuid> recent, std::optional<std::uint64_t> clicked_at) {
            // Taken before any other work in the body, since both the queued time and the
            // lifecycle count from it.
            const auto requested = Steady::now();
            const auto click = play_to_request(clicked_at, std::chrono::system_clock::now());
            auto plan = prepare_timed(app, id, launch, recent, prepare, requested, click);
            // Comes after `prepare_timed`, so the lifecycle hears only of launches whose
            // preparation succeeded.
            if (launch) lifecycle->launched(id, requested, launch_settings(*app));
            return plan_view(plan);
        });

    commands.add("status", keys("id"),
                 [](LauncherRef app, Uuid id) { return app->processes()->status(id); });

    commands.add("stop", labelled("stopping Minecraft"), keys("id"),
                 [](LauncherRef app, Uuid id) { app->processes()->stop(id); });

    commands.add("recent_plays", [](LauncherRef app) { return recent_play_views(*app); });

    commands.add("server_status", keys("id"),
                 [](LauncherRef app, Uuid id) { return recent_server_status(*app, id); });

    commands.add("instance_last_played", synchronous,
                 [](LauncherRef app) { return app->processes()->last_played(); });
}

} // namespace orvane_desktop
