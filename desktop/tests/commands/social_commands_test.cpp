// The social commands and the heartbeat over a real core, against the makers' stand-in.

#include "app/presence.hpp"
#include "commands/dispatcher.hpp"
#include "commands/social.hpp"
#include "desktop/tests/commands/page_calls.hpp"
#include "support/task_pool.hpp"
#include "tests/standins/makers.hpp"
#include "tests/testing/temp_dir.hpp"
#include "updates/update_activity.hpp"

#include <gmock/gmock.h>

#include <future>

namespace orvane_desktop {
namespace {

using namespace std::chrono_literals;
namespace json = orvane::json;
namespace core = orvane_core;

struct SocialCommands : ::testing::Test {
    orvane::standins::StandIn services;
    orvane::standins::MakersService makers{services};
    orvane::testing::TempDir data;
    std::shared_ptr<core::Launcher> launcher = core::Launcher::open(
        data.path(), core::net::Connection{services.authority_pem(), services.proxy()});
    shell::States states;
    orvane::TaskPool pool;
    Commands commands{pool, states};
    PageCalls page{commands};

    // The commands take the launcher from `states`, so it is registered before a test calls them.
    SocialCommands() {
        states.add(launcher);
        add_social_commands(commands);
    }
};

TEST_F(SocialCommands, CountWithoutAnAccountAndRefuseAnAccountThatIsNotSelected) {
    const auto count = page.call("social_count");
    EXPECT_TRUE(count.ok);
    EXPECT_EQ(count.value, json::Value(3));

    const auto someone = orvane::to_string(orvane::random_uuid());
    const auto snapshot = page.call("social_snapshot", {{"account", someone}});
    EXPECT_FALSE(snapshot.ok);
    EXPECT_EQ(snapshot.value, json::Value("The selected account changed"));
    // The action itself is well formed, which leaves the account as the reason for the refusal.
    const auto change =
        page.call("social_change",
                  {{"account", someone}, {"action", {{"type", "block"}, {"player", someone}}}});
    EXPECT_EQ(change.value, json::Value("The selected account changed"));
    // The one logged request is the count's own; both refused calls ended before they sent
    // anything.
    EXPECT_THAT(makers.log(), ::testing::ElementsAre("GET /api/v1/online"));
}

// The first call fails on its unknown action type, before the account is looked at; the second is
// well formed and fails on the restart.
TEST_F(SocialCommands, AChangeIsRefusedInDecodingOrDuringARestartBeforeAnythingIsSent) {
    const auto someone = orvane::to_string(orvane::random_uuid());
    const auto unknown =
        page.call("social_change", {{"account", someone}, {"action", {{"type", "poke"}}}});
    EXPECT_FALSE(unknown.ok);
    EXPECT_THAT(std::string(unknown.value.as_string()),
                ::testing::HasSubstr("unknown variant `poke`"));

    // Begun only after the first call, whose refusal must come from decoding and not from the
    // restart.
    const auto restart = update_activity::restart();
    const auto refused =
        page.call("social_change",
                  {{"account", someone}, {"action", {{"type", "request"}, {"name", "Alex"}}}});
    EXPECT_EQ(refused.value, json::Value("The launcher is restarting to update."));
    EXPECT_TRUE(makers.log().empty());
}

// A wake is a flag and not a count: two wakes before a wait let one wait through early.
TEST(SocialHeartbeatTask, RunsOnePassForSeveralWakesAndStopsWhenAsked) {
    presence::Presence presence;
    presence.wake();
    presence.wake();
    std::stop_source stop;
    const auto started = std::chrono::steady_clock::now();
    // A wait returns true after a wake and after a time-out alike, so the elapsed time has to tell
    // them apart: less than 5 of the 10 seconds means a wake.
    EXPECT_TRUE(presence.wait(10s, stop.get_token()));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    // The second wake was not kept: the next wait runs to its time-out.
    EXPECT_TRUE(presence.wait(50ms, stop.get_token()));
    // False is the answer that tells the caller to stop, and it comes without waiting out the 10
    // seconds.
    stop.request_stop();
    EXPECT_FALSE(presence.wait(10s, stop.get_token()));
}

} // namespace
} // namespace orvane_desktop
